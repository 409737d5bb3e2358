#pragma once

#include <cstdint>
#include <vector>

// Sound for the audio tests, made in memory.

// Interleaved 16-bit PCM: a sine of `hz` at `amplitude`, the same on every
// channel.
std::vector<uint8_t> Tone(int32_t channels, int32_t rate, int64_t frames, double hz, double amplitude);

// Sign changes of one channel: twice the frequency times the duration, so a
// silent, swapped or wrongly resampled channel shows.
int ZeroCrossings(const std::vector<float>& plane);
