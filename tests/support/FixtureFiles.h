#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Media a test file makes for itself, each once per test process, in one temporary
// directory that goes with the process: the suites that edit real files byte by byte
// (damaged headers, lying lengths, jumping stamps) share these steps.
namespace FixtureFiles {

// The directory the fixtures live in.
const std::string& Directory();
// `name` in that directory, made by the ffmpeg tool from `arguments` (its inputs,
// filters and codecs; the output path goes last) unless it is already there. A failed
// command fails the test and names the command and what it printed.
std::string Make(const std::string& name, const std::string& arguments);
// `name`, a copy of the file `from` with `edit` applied to its bytes, unless already made.
std::string Edited(const std::string& from, const std::string& name,
                   const std::function<void(std::vector<uint8_t>&)>& edit);

}  // namespace FixtureFiles
