/*
 * Checks that textFileWriter saves a textLineList as CRLF-ended lines, replaces an existing file
 * whole, and leaves no temporary file behind. New files must be readable by others, and every
 * failure must leave the previous file unchanged. Each test works in a fresh temporary folder, and
 * the folder's entries are listed to catch stray files.
 */
#include "security/textFileWriter.h"

#include "security/textLineList.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <filesystem>

namespace {

class textFileWriterTest : public ::testing::Test {
 protected:
  // The comment is written with a leading "#", the blank line as an empty line, and the host as
  // its raw UTF-8 bytes.
  static textLineList Lines() {
    textLineList lines;
    lines.addComment(" a comment");
    lines.addBlankLine();
    lines.addLine("h\xC3\xA9te.example.com");
    return lines;
  }
  // Paths are converted from UTF-8, so names with non-ASCII characters survive.
  static wxString Path(const std::string& path) { return wxString::FromUTF8(path.c_str()); }

  TestTempDir m_dir;
};

}  // namespace

TEST_F(textFileWriterTest, WritesEveryLineByteForByteWithCrLfAndNothingElse) {
  const std::string path = m_dir.file("security.txt");
  // The old file's 1000 bytes are more than the new content, so writing in place would leave
  // trailing x's behind.
  WriteFileText(path, std::string(1000, 'x'));  // a longer old file is replaced, not overwritten in part
  ASSERT_TRUE(textFileWriter().save(textFileWriter::kPlainLines, Path(path), Lines()));
  EXPECT_EQ(ReadFileText(path), "# a comment\r\n\r\nh\xC3\xA9te.example.com\r\n");
  EXPECT_EQ(m_dir.entries(), std::vector<std::string>{"security.txt"}) << "no temporary file left behind";
}

TEST_F(textFileWriterTest, NewFileMayBeReadByTheWebServer) {
  const std::string path = m_dir.file("auth.txt");
  // Under umask 022, a mode of 0644 on the new file means the writer asked for read access for
  // everyone; the old umask is restored at once.
  const mode_t old = umask(022);
  const bool saved = textFileWriter::saveLinesToFile(Path(path), Lines());
  umask(old);
  ASSERT_TRUE(saved);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(textFileWriterTest, FailedWriteSaysSoAndLeavesTheOldFileAsItWas) {
  const std::string old = m_dir.file("security.txt");
  WriteFileText(old, "old content\r\n");
  WriteFileText(m_dir.file("file"), "a regular file");
  std::filesystem::create_directories(m_dir.file("folder"));

  const std::string refused[] = {
      m_dir.file("file/security.txt"),     // the parent is a regular file
      m_dir.file("missing/security.txt"),  // the parent does not exist
      m_dir.file("folder"),                // a folder is in the way
      "",
  };
  for (const std::string& path : refused) {
    EXPECT_FALSE(textFileWriter::saveLinesToFile(Path(path), Lines())) << path;
  }
  // A save of kind 1 is expected to write nothing.
  EXPECT_FALSE(textFileWriter().save(1, Path(old), Lines())) << "an unknown kind writes nothing";
  EXPECT_EQ(ReadFileText(old), "old content\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(m_dir.file("folder")));
}

TEST_F(textFileWriterTest, WriteThatFailsHalfwayLeavesTheOldFileAndNoTemporaryFile) {
  const std::string path = m_dir.file("security.txt");
  WriteFileText(path, "old content\r\n");
  textLineList big;
  // 100 lines of 100 bytes plus line ends come to over 10000 bytes, far past the 1000-byte limit
  // set below.
  for (int i = 0; i < 100; ++i) big.addLine(std::string(100, 'h'));

  // Files of this process may grow to 1000 bytes only: the write stops halfway with an
  // error, as on a full disk.
  rlimit kept{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
  // process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = kept;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = textFileWriter::saveLinesToFile(Path(path), big);
  // Limits and handler are restored before any check, so a failing check cannot leave them in
  // force for later tests.
  setrlimit(RLIMIT_FSIZE, &kept);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadFileText(path), "old content\r\n");
  EXPECT_EQ(m_dir.entries(), std::vector<std::string>{"security.txt"});
}
