/*
 * Tests aeFileOutputStream, which writes to a file and reports each failure as a Status whose
 * message names the path or the system error, and aeByteCountOutputStream, which only counts
 * bytes. Besides plain writing, the stream can pad to a size, keep unnamed or named temporary
 * files that are read back through a rewound descriptor, and in kOnCommit mode replace the target
 * only when commit succeeds. The parameterised suite runs the temporary-file and commit tests once
 * with unnamed temporary files and once with named ones, chosen through TemporaryFileMode.
 */
#include "engine/streams/aeFileOutputStream.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <tuple>

#include "engine/streams/aeByteCountOutputStream.h"
#include "tests/engine/TemporaryFileMode.h"
#include "tests/support/TestFiles.h"

// padTo(size) appends zeroed 1024-byte blocks until the stream reaches at least size + 524288
// bytes; a stream already at or past that gets none.
TEST(aeFileOutputStreamTest, PadsToSizePlusHalfAMebibyteInWholeZeroBlocks) {
  struct Case {
    std::size_t written;
    std::int64_t size;
    std::size_t blocks;
  };
  // Worked cases: 1000 + 524288 = 525288 bytes needed from 0 is 512.98 blocks, rounded up to 513;
  // 524287 written is 1 byte short, which takes one whole block; 100300 written against 524588 is
  // 424288 short, or 414.3 blocks, which becomes 415.
  const Case cases[] = {
      {0, 1000, 513},            // r = 1000 + 524288
      {524288, 0, 0},            // r = 0
      {524287, 0, 1},            // r = 1
      {100000 + 300, 300, 415},  // contents of 100000 behind a 300-byte header
      {600300, 300, 0},
  };
  TestTempDir dir;
  for (const Case& c : cases) {
    aeFileOutputStream out(dir.file("pad"));
    std::vector<std::uint8_t> payload(c.written, 0x5A);
    ASSERT_TRUE(out.write(payload.data(), payload.size()).ok());
    ASSERT_TRUE(out.padTo(c.size).ok());
    // bytesWritten includes the padding, so the counter and the file size on disk must agree.
    EXPECT_EQ(out.bytesWritten(), static_cast<std::int64_t>(c.written + 1024 * c.blocks));
    ASSERT_TRUE(out.close().ok());
    std::vector<std::uint8_t> bytes = ReadFileBytes(dir.file("pad"));
    ASSERT_EQ(bytes.size(), c.written + 1024 * c.blocks) << c.written;
    // Everything after the payload must be the zero padding.
    EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(c.written), bytes.end(),
                            [](std::uint8_t b) { return b == 0; }));
  }
}

TEST(aeFileOutputStreamTest, FailuresAreReportedAndCountOnlyWhatWasWritten) {
  aeFileOutputStream missing("/nonexistent-dir/sub/out.fwf");
  // A path that cannot be opened still yields a stream, which reports the failure through its
  // status.
  EXPECT_FALSE(missing.isOpen());
  EXPECT_TRUE(missing.status().failed());
  EXPECT_NE(missing.status().message().find("/nonexistent-dir/sub/out.fwf"), std::string::npos);
  EXPECT_TRUE(missing.write("abc", 3).failed());
  EXPECT_EQ(missing.bytesWritten(), 0);
  // close reports the earlier failure but still marks the stream closed, so anyone waiting for the
  // close is released.
  EXPECT_TRUE(missing.close().failed());
  EXPECT_TRUE(missing.isClosed());  // waiters still wake

  // /dev/full opens normally, but every write fails with ENOSPC, whose text is checked below.
  aeFileOutputStream full("/dev/full");
  ASSERT_TRUE(full.isOpen());
  Status s = full.write("abc", 3);
  EXPECT_TRUE(s.failed());
  EXPECT_NE(s.message().find("No space left"), std::string::npos) << s.message();
  // A failed write adds nothing to the count.
  EXPECT_EQ(full.bytesWritten(), 0);
  EXPECT_TRUE(full.padTo(10).failed());
  EXPECT_TRUE(full.close().failed());

  // In temporary mode the path is a directory; the error names that directory.
  aeFileOutputStream temp("/nonexistent-dir", true);
  EXPECT_TRUE(temp.status().failed());
  EXPECT_NE(temp.status().message().find("/nonexistent-dir"), std::string::npos) << temp.status().message();

  // The kOnCommit mode reports the unusable target at construction, and commit then fails as well.
  aeFileOutputStream missingOnCommit("/nonexistent-dir/sub/out.fwf", aeFileOutputStream::Publish::kOnCommit);
  EXPECT_NE(missingOnCommit.status().message().find("/nonexistent-dir/sub/out.fwf"), std::string::npos);
  EXPECT_TRUE(missingOnCommit.commit().failed());
}

// A media file is a regular file: anything else under its name could never
// hold it, and is refused at once and left as it was. A pipe without a reader
// would block the open for ever.
TEST(aeFileOutputStreamTest, ANameThatIsNotARegularFileIsRefusedAtOnceAndLeftAsItIs) {
  TestTempDir dir;
  const std::string pipe = dir.file("pipe.fwf");
  // The FIFO has no reader, so a plain open for writing would block.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(pipe.c_str(), dir.file("link.fwf").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.file("folder.fwf").c_str(), 0700), 0);
  // Each of these is refused: a device, a FIFO, a link resolving to the FIFO, and a directory.
  for (const std::string& target : {std::string("/dev/full"), pipe, dir.file("link.fwf"), dir.file("folder.fwf")}) {
    SCOPED_TRACE(target);
    // The stream is built on another thread so that a blocking open shows up as a timeout instead
    // of hanging the whole test.
    auto opened = std::async(std::launch::async, [&] {
      aeFileOutputStream out(target, aeFileOutputStream::Publish::kOnCommit);
      const bool wrote = out.write("abc", 3).ok();
      return std::make_tuple(out.isOpen(), wrote, out.commit());
    });
    if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the open blocked";
      // A reader lets the blocked open go, so that the test itself ends.
      const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
      opened.wait();
      if (reader >= 0) ::close(reader);
    }
    const auto [open, wrote, committed] = opened.get();
    EXPECT_FALSE(open);
    EXPECT_FALSE(wrote);
    EXPECT_NE(committed.message().find("is not a regular file"), std::string::npos) << committed.message();
    // checkTarget runs the same check without building a stream and must give the identical
    // message.
    EXPECT_EQ(aeFileOutputStream::checkTarget(target).message(), committed.message());
  }
  // Only the three entries made above remain, so no staging file was left behind and nothing was
  // replaced.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"folder.fwf", "link.fwf", "pipe.fwf"}));
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  // A name that does not exist yet is accepted, since commit will create it.
  EXPECT_TRUE(aeFileOutputStream::checkTarget(dir.file("new.fwf")).ok());
}

// Both forms a file system may leave us: unnamed files, or named and locked ones.
class aeFileOutputStreamFormsTest : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter selects unnamed temporary files when true and named ones when false.
  bool unnamed() const { return GetParam(); }
  std::string target() const { return m_out.file("movie.fwf"); }

  TestTempDir m_out;
  TestTempDir m_data;
  // Declared after m_data, so the journal directory exists before TemporaryFileMode is built with
  // a path inside it, because members are initialised in declaration order.
  TemporaryFileMode m_mode{GetParam(), m_data.file("journal")};
};

TEST_P(aeFileOutputStreamFormsTest, TemporaryFilesAreDistinctReadableAfterCloseAndRemovable) {
  TestTempDir dir;
  aeFileOutputStream first(dir.path(), true);
  // The same directory with a trailing slash must still give a second, distinct file.
  aeFileOutputStream second(dir.path() + "/", true);
  ASSERT_TRUE(first.isOpen());
  ASSERT_TRUE(second.isOpen());
  ASSERT_TRUE(first.write("first", 5).ok());
  ASSERT_TRUE(second.write("second", 6).ok());
  ASSERT_TRUE(first.close().ok());
  // After close, writes fail, yet the data stays readable below.
  EXPECT_TRUE(first.write("x", 1).failed()) << "nothing is written after the close";
  if (unnamed()) {
    EXPECT_NE(first.storage(), aeFileOutputStream::Storage::kNamed);
    // Unnamed files leave no directory entry at all.
    EXPECT_TRUE(dir.entries().empty()) << "no name a killed process could leave";
  } else {
    EXPECT_EQ(first.storage(), aeFileOutputStream::Storage::kNamed);
    EXPECT_NE(first.path(), second.path());
    // rfind at position 0 checks that the named file lies directly under the directory.
    EXPECT_EQ(first.path().rfind(dir.path() + "/", 0), 0u);
    EXPECT_EQ(dir.entries().size(), 2u);
  }
  for (int round = 0; round < 2; ++round) {  // rewound every time
    char bytes[16] = {};
    // Each call returns a descriptor positioned at the start, so both rounds read the same five
    // bytes.
    int fd = first.rewoundDescriptor();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::read(fd, bytes, sizeof bytes), 5);
    EXPECT_EQ(std::string(bytes, 5), "first");
  }
  first.removeFile();
  second.removeFile();
  // After removeFile no descriptor is left to read through.
  EXPECT_EQ(first.rewoundDescriptor(), -1);
  EXPECT_TRUE(dir.entries().empty());
}

TEST_P(aeFileOutputStreamFormsTest, AFileOnCommitReplacesThePreviousOneOnlyWhenCommitted) {
  const std::vector<std::uint8_t> previous(3000, 7);
  WriteFileBytes(target(), previous);
  // The mode 0640 is set on the old file so the replacement can be checked for keeping it.
  ASSERT_EQ(::chmod(target().c_str(), 0640), 0);
  const std::vector<std::string> alone = {"movie.fwf"};
  {
    SCOPED_TRACE("destroyed without a commit");
    aeFileOutputStream out(target(), aeFileOutputStream::Publish::kOnCommit);
    ASSERT_TRUE(out.write("new", 3).ok());
    ASSERT_TRUE(out.close().ok());
    EXPECT_EQ(ReadFileBytes(target()), previous);
    // While writing, the named form keeps its staging file next to the target, which gives two
    // entries; the unnamed form adds none.
    EXPECT_EQ(m_out.entries().size(), unnamed() ? 1u : 2u);
  }
  EXPECT_EQ(ReadFileBytes(target()), previous);
  // Destroying a stream without commit discards its data and removes its staging name.
  EXPECT_EQ(m_out.entries(), alone);
  {
    SCOPED_TRACE("a failed stream");
    aeFileOutputStream out(target(), aeFileOutputStream::Publish::kOnCommit);
    // Closing without data and then writing puts the stream into a failed state, and commit
    // refuses it.
    ASSERT_TRUE(out.close().ok());
    EXPECT_TRUE(out.write("late", 4).failed());
    EXPECT_TRUE(out.commit().failed());
  }
  EXPECT_EQ(ReadFileBytes(target()), previous);
  EXPECT_EQ(m_out.entries(), alone);
  {
    SCOPED_TRACE("committed");
    aeFileOutputStream out(target(), aeFileOutputStream::Publish::kOnCommit);
    ASSERT_TRUE(out.write("new", 3).ok());
    ASSERT_TRUE(out.close().ok());
    ASSERT_TRUE(out.commit().ok()) << out.status().message();
    // Repeating a successful commit succeeds again without touching the file.
    EXPECT_TRUE(out.commit().ok()) << "a second commit changes nothing";
    EXPECT_TRUE(out.isClosed());
  }
  EXPECT_EQ(ReadFileText(target()), "new");
  EXPECT_EQ(m_out.entries(), alone);
  struct stat st {};
  ASSERT_EQ(::stat(target().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replacement keeps the permissions";
}

TEST_P(aeFileOutputStreamFormsTest, AFileOnCommitCreatesANewFileAndReplacesThroughALink) {
  {
    aeFileOutputStream out(target(), aeFileOutputStream::Publish::kOnCommit);
    ASSERT_TRUE(out.write("fresh", 5).ok());
    // Until commit the target does not exist at all.
    EXPECT_FALSE(FileExists(target()));
    ASSERT_TRUE(out.commit().ok()) << out.status().message();
  }
  EXPECT_EQ(ReadFileText(target()), "fresh");

  TestTempDir elsewhere;
  WriteFileText(elsewhere.file("real.fwf"), "old");
  std::filesystem::create_symlink(elsewhere.file("real.fwf"), m_out.file("link.fwf"));
  {
    aeFileOutputStream out(m_out.file("link.fwf"), aeFileOutputStream::Publish::kOnCommit);
    ASSERT_TRUE(out.write("through", 7).ok());
    // Committing through a symbolic link replaces the file it points to and keeps the link itself.
    ASSERT_TRUE(out.commit().ok()) << out.status().message();
  }
  EXPECT_TRUE(std::filesystem::is_symlink(m_out.file("link.fwf")));
  EXPECT_EQ(ReadFileText(elsewhere.file("real.fwf")), "through");
  // No staging or leftover file appears beside the real file.
  EXPECT_EQ(elsewhere.entries(), std::vector<std::string>{"real.fwf"});
}

// Names each instance "Unnamed" or "Named" after its parameter.
INSTANTIATE_TEST_SUITE_P(Forms, aeFileOutputStreamFormsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Unnamed" : "Named"; });

TEST(aeFileOutputStreamTest, TruncatesAnExistingFileAndClosesOnDestruction) {
  TestTempDir dir;
  WriteFileBytes(dir.file("old"), std::vector<std::uint8_t>(100, 1));
  {
    // Opening an existing file without kOnCommit truncates it at once, and the destructor closes
    // it.
    aeFileOutputStream out(dir.file("old"));
    ASSERT_TRUE(out.write("xy", 2).ok());
  }
  EXPECT_EQ(ReadFileBytes(dir.file("old")), (std::vector<std::uint8_t>{'x', 'y'}));
}

TEST(aeFileOutputStreamTest, ByteCounterCountsAndClosesEveryTime) {
  aeByteCountOutputStream counter;
  // The counter accepts a null buffer because it only counts the length.
  ASSERT_TRUE(counter.write(nullptr, 1000).ok());
  ASSERT_TRUE(counter.padTo(1 << 20).ok());
  // padTo does not change the count here, which stays at the 1000 bytes written.
  EXPECT_EQ(counter.bytesWritten(), 1000);
  EXPECT_TRUE(counter.close().ok());
  // A second close also succeeds, and the closed state is then visible without waiting.
  EXPECT_TRUE(counter.close().ok());
  EXPECT_TRUE(counter.waitUntilClosedFor(0));
}
