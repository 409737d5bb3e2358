#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Random bytes for per-file and per-content keys, drawn from the operating
// system, so keys made in quick succession are independent of each other.
// Thread-safe. Without a random source (a kernel older than getrandom) no key
// can be made safely, and the process ends.
std::vector<std::uint8_t> randomBytes(std::size_t n);
// Eight random bytes, the first one lowest.
std::uint64_t randomBytes8();
// How many draws the two routines above have made in this process: each adds
// one before it draws. The system's source needs no seed, so two draws in the
// same clock tick differ anyway; the count shows how many keys a job made.
int randomReseedCount();
