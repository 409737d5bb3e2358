#include "engine/aeFileOutputStream.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/aeByteCountOutputStream.h"
#include "tests/support/TestFiles.h"

TEST(aeFileOutputStreamTest, PadsToSizePlusHalfAMebibyteInWholeZeroBlocks) {
  struct Case { std::size_t written; std::int64_t size; std::size_t blocks; };
  const Case cases[] = {
      {0, 1000, 513},          // r = 1000 + 524288
      {524288, 0, 0},          // r = 0
      {524287, 0, 1},          // r = 1
      {100000 + 300, 300, 415},  // contents of 100000 behind a 300-byte header
      {600300, 300, 0},
  };
  TestTempDir dir;
  for (const Case& c : cases) {
    aeFileOutputStream out(dir.file("pad"));
    std::vector<std::uint8_t> payload(c.written, 0x5A);
    ASSERT_TRUE(out.write(payload.data(), payload.size()).ok());
    ASSERT_TRUE(out.padTo(c.size).ok());
    EXPECT_EQ(out.bytesWritten(), static_cast<std::int64_t>(c.written + 1024 * c.blocks));
    ASSERT_TRUE(out.close().ok());
    std::vector<std::uint8_t> bytes = ReadFileBytes(dir.file("pad"));
    ASSERT_EQ(bytes.size(), c.written + 1024 * c.blocks) << c.written;
    EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(c.written), bytes.end(),
                            [](std::uint8_t b) { return b == 0; }));
  }
}

TEST(aeFileOutputStreamTest, FailuresAreReportedAndCountOnlyWhatWasWritten) {
  aeFileOutputStream missing("/nonexistent-dir/sub/out.fwf");
  EXPECT_FALSE(missing.isOpen());
  EXPECT_TRUE(missing.status().failed());
  EXPECT_NE(missing.status().message().find("/nonexistent-dir/sub/out.fwf"), std::string::npos);
  EXPECT_TRUE(missing.write("abc", 3).failed());
  EXPECT_EQ(missing.bytesWritten(), 0);
  EXPECT_TRUE(missing.close().failed());
  EXPECT_TRUE(missing.isClosed());  // waiters still wake

  aeFileOutputStream full("/dev/full");
  ASSERT_TRUE(full.isOpen());
  Status s = full.write("abc", 3);
  EXPECT_TRUE(s.failed());
  EXPECT_NE(s.message().find("No space left"), std::string::npos) << s.message();
  EXPECT_EQ(full.bytesWritten(), 0);
  EXPECT_TRUE(full.padTo(10).failed());
  EXPECT_TRUE(full.close().failed());

  aeFileOutputStream temp("/nonexistent-dir", true);
  EXPECT_TRUE(temp.status().failed());
}

TEST(aeFileOutputStreamTest, TemporaryFilesAreDistinctAndRemovable) {
  TestTempDir dir;
  aeFileOutputStream first(dir.path(), true);
  aeFileOutputStream second(dir.path() + "/", true);
  ASSERT_TRUE(first.isOpen());
  ASSERT_TRUE(second.isOpen());
  EXPECT_NE(first.path(), second.path());
  EXPECT_EQ(first.path().rfind(dir.path() + "/", 0), 0u);
  EXPECT_EQ(dir.entries().size(), 2u);
  first.removeFile();
  second.removeFile();
  EXPECT_TRUE(dir.entries().empty());
}

TEST(aeFileOutputStreamTest, TruncatesAnExistingFileAndClosesOnDestruction) {
  TestTempDir dir;
  WriteFileBytes(dir.file("old"), std::vector<std::uint8_t>(100, 1));
  {
    aeFileOutputStream out(dir.file("old"));
    ASSERT_TRUE(out.write("xy", 2).ok());
  }
  EXPECT_EQ(ReadFileBytes(dir.file("old")), (std::vector<std::uint8_t>{'x', 'y'}));
}

TEST(aeFileOutputStreamTest, ByteCounterCountsAndClosesEveryTime) {
  aeByteCountOutputStream counter;
  ASSERT_TRUE(counter.write(nullptr, 1000).ok());
  ASSERT_TRUE(counter.padTo(1 << 20).ok());
  EXPECT_EQ(counter.bytesWritten(), 1000);
  EXPECT_TRUE(counter.close().ok());
  EXPECT_TRUE(counter.close().ok());
  EXPECT_TRUE(counter.waitUntilClosedFor(0));
}
