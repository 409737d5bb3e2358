/*
 * Makes fixture media at most once per process inside one shared temporary directory, either by
 * running ffmpeg or by copying another file and editing its bytes. Both steps key on the file name
 * alone, so a later call with the same name returns the earlier file whatever its arguments or
 * edit.
 */
#include "tests/support/FixtureFiles.h"

#include <gtest/gtest.h>

#include "tests/support/FfmpegTools.h"
#include "tests/support/TestFiles.h"

namespace FixtureFiles {

const std::string& Directory() {
  static const TestTempDir dir;
  return dir.path();
}

std::string Make(const std::string& name, const std::string& arguments) {
  const std::string path = Directory() + "/" + name;
  if (!FileExists(path)) {
    // Standard error is folded into the captured output, so a failing command's own message
    // appears in the test failure.
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments + " '" + path + "' 2>&1";
    std::string output;
    EXPECT_EQ(RunCommand(command, &output), 0) << command << "\n" << output;
  }
  return path;
}

std::string Edited(const std::string& from, const std::string& name,
                   const std::function<void(std::vector<uint8_t>&)>& edit) {
  const std::string path = Directory() + "/" + name;
  if (!FileExists(path)) {
    std::vector<uint8_t> bytes = ReadFileBytes(from);
    edit(bytes);
    WriteFileBytes(path, bytes);
  }
  return path;
}

}  // namespace FixtureFiles
