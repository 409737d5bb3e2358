/*
 * Checks how the engine handles files that are being written. The first test puts the engine in
 * named, locked mode with a journal and plants names that match the temporary pattern and names
 * that do not. It keeps two output streams open as a running copy and checks that the crash
 * cleanup removes only matching files nobody holds, from the folder and from the journal. The
 * second test checks that fresh names are unique, sit in the given folder and are recognised, and
 * it checks the mode and errno of a created file.
 */
#include "engine/streams/TemporaryFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/streams/aeFileOutputStream.h"
#include "tests/engine/TemporaryFileMode.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Splits text into its non-empty lines, so blank lines and a missing final newline compare the
// same; the empty line that ends the journal written below is dropped here.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

TEST(TemporaryFilesTest, CleanUpRemovesOnlyOurUnheldFilesFromTheFolderAndTheJournal) {
  TestTempDir tmp, out, data;
  const std::string journal = data.file("state/unfinished-files");
  // false selects named, locked files, so both streams below come out as Storage::kNamed and are
  // entered in the journal.
  TemporaryFileMode mode(false, journal);
  EXPECT_TRUE(fs::is_directory(data.file("state"))) << "the journal's folder is made when it is set";

  struct Entry {
    std::string path;
    bool removed;
  };
  const Entry inFolder[] = {
      {tmp.file("fwtmp-AbC123"), true},             // a content file of a dead run
      {tmp.file(".movie.fwf.fwtmp-x1Y2z3"), true},  // a media file written beside its final name
      {tmp.file("fwtmp-abc"), false},               // too short to be ours
      {tmp.file("fwtmp-AbC1234"), false},           // too long
      {tmp.file("fwtmp-ab_123"), false},
      {tmp.file(".fwtmp-abc123"), false},
      {tmp.file("x.fwtmp-abc123"), false},
      {tmp.file("notes.txt"), false},
  };
  for (const Entry& e : inFolder) WriteFileText(e.path, "leftover");
  // A directory and a symlink with matching names are expected to survive, and so is the link's
  // target outside the folder.
  fs::create_directory(tmp.file("fwtmp-dir123"));
  fs::create_symlink(out.file("target.txt"), tmp.file("fwtmp-lnk123"));
  WriteFileText(out.file("target.txt"), "not ours");

  // Only the journal says where these are.
  WriteFileText(out.file(".clip.fwf.fwtmp-Q9q9Q9"), "leftover");
  WriteFileText(out.file("important.fwf"), "the user's");
  {
    // The three recorded names are a leftover, a finished file without the temporary suffix and a
    // name already gone; the closing empty line puts a blank entry in the journal.
    std::string lines = out.file(".clip.fwf.fwtmp-Q9q9Q9") + "\n" + out.file("important.fwf") + "\n" +
                        out.file(".gone.fwf.fwtmp-aaaaaa") + "\n\n";
    WriteFileText(journal, lines);
  }

  // Files of a running copy: locked while they are written.
  aeFileOutputStream runningContent(tmp.path(), true);
  aeFileOutputStream runningMedia(out.file("running.fwf"), aeFileOutputStream::Publish::kOnCommit);
  ASSERT_EQ(runningContent.storage(), aeFileOutputStream::Storage::kNamed);
  ASSERT_EQ(runningMedia.storage(), aeFileOutputStream::Storage::kNamed);
  const std::vector<std::string> journalBefore = Lines(ReadFileText(journal));
  // The three planted lines plus the two running files; entries 3 and 4 belong to the running copy
  // and must be all that is left afterwards.
  ASSERT_EQ(journalBefore.size(), 5u) << "both running files are recorded";

  // Three removals: the two matching leftovers in the folder plus the journal's .clip leftover.
  // The held files and the entry whose file is already gone add nothing.
  EXPECT_EQ(TemporaryFiles::cleanCrashLeftovers(tmp.path()), 3);
  for (const Entry& e : inFolder) EXPECT_EQ(FileExists(e.path), !e.removed) << e.path;
  EXPECT_TRUE(fs::is_directory(tmp.file("fwtmp-dir123")));
  EXPECT_TRUE(fs::is_symlink(tmp.file("fwtmp-lnk123")));
  EXPECT_EQ(ReadFileText(out.file("target.txt")), "not ours");
  EXPECT_FALSE(FileExists(out.file(".clip.fwf.fwtmp-Q9q9Q9")));
  EXPECT_EQ(ReadFileText(out.file("important.fwf")), "the user's");
  EXPECT_TRUE(FileExists(runningContent.path()));
  // The write still succeeds, so the cleanup left the held file open and in place.
  EXPECT_TRUE(runningContent.write("abc", 3).ok()) << "the running copy goes on";
  EXPECT_EQ(Lines(ReadFileText(journal)), (std::vector<std::string>{journalBefore[3], journalBefore[4]}))
      << "only the files still held stay in the journal";

  // Once the running copy has gone, its names go at the next start.
  runningContent.removeFile();
  runningMedia.removeFile();
  // With no folder given, the count is expected to be 0, yet the journal is emptied of the two
  // entries whose files are now gone.
  EXPECT_EQ(TemporaryFiles::cleanCrashLeftovers(""), 0);
  EXPECT_EQ(ReadFileText(journal), "");
}

TEST(TemporaryFilesTest, NamesAreFreshAndRecognised) {
  TestTempDir dir;
  const std::string first = TemporaryFiles::freshName(dir.path(), ".clip.fwf.");
  // A trailing slash and an empty prefix must still give a name directly inside the folder.
  const std::string second = TemporaryFiles::freshName(dir.path() + "/", "");
  EXPECT_NE(first, TemporaryFiles::freshName(dir.path(), ".clip.fwf."));
  EXPECT_EQ(fs::path(first).parent_path(), fs::path(dir.path()));
  EXPECT_EQ(fs::path(second).parent_path(), fs::path(dir.path()));
  EXPECT_TRUE(TemporaryFiles::isTemporaryName(fs::path(first).filename().string()));
  EXPECT_TRUE(TemporaryFiles::isTemporaryName(fs::path(second).filename().string()));

  std::string path;
  const int fd = TemporaryFiles::createNamed(dir.path(), "", 0600, &path);
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  // The mask keeps only the permission bits of the mode that fstat reports for the returned
  // descriptor.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ::close(fd);
  // A missing folder gives -1 and leaves errno at ENOENT for the caller.
  EXPECT_EQ(TemporaryFiles::createNamed(dir.file("missing"), "", 0600, &path), -1);
  EXPECT_EQ(errno, ENOENT);
}
