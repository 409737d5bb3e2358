#include "frameWellCommon/SystemErrorText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Case {
  int error;
  const char* words;
};

// The errors a file can meet, and a number the system has no words for.
const Case kCases[] = {
    {ENOENT, "No such file or directory"}, {EACCES, "Permission denied"}, {ENOSPC, "No space left on device"},
    {EROFS, "Read-only file system"},      {EISDIR, "Is a directory"},    {EIO, "Input/output error"},
    {99999, "Unknown error 99999"},        {-1, "Unknown error -1"},
};

}  // namespace

TEST(SystemErrorTextTest, GivesTheSystemsOwnWordsForEveryError) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(c.words, SystemErrorText(c.error));
    // The same words the messages carried before they were made on any thread.
    EXPECT_EQ(std::string(std::strerror(c.error)), SystemErrorText(c.error));
  }
}

TEST(SystemErrorTextTest, ThreadsAskingAtOnceEachGetTheirOwnWords) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (const Case& c : kCases) {
    threads.emplace_back([&wrong, c] {
      for (int i = 0; i < 2000; ++i) {
        if (SystemErrorText(c.error) != c.words) wrong.fetch_add(1);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(0, wrong.load());
}
