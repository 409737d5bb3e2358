// What a job leaves on disk when it ends in any way other than success: the
// previous output file exactly as it was, no partial media file and no
// temporary content file, also when the process is killed.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "engine/container/HFrameOutput.h"
#include "engine/streams/TemporaryFiles.h"
#include "engine/streams/aeFileOutputStream.h"
#include "tests/engine/ScriptedAVEncoder.h"
#include "tests/engine/TemporaryFileMode.h"
#include "tests/support/HFrameTestReader.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr std::int64_t kFinishWithinMs = 20000;

std::vector<std::uint8_t> ScriptBytes(const std::vector<ScriptedPage>& script, std::size_t pages = SIZE_MAX) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < script.size() && i < pages; ++i)
    bytes.insert(bytes.end(), script[i].bytes.begin(), script[i].bytes.end());
  return bytes;
}

// Runs `body` in a child process that reports through the pipe it is given.
// Returns the child's pid and the pipe's reading end.
std::pair<pid_t, int> StartChild(const std::function<void(int)>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return {-1, -1};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    body(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  return {pid, fds[0]};
}

std::string ReadUntilEnd(int fd) {
  std::string text;
  char buffer[256];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return text;
}

void Report(int fd, const std::string& text) { (void)!::write(fd, text.data(), text.size()); }

class HFrameOutputReplaceTest : public ::testing::TestWithParam<bool> {
 protected:
  bool unnamed() const { return GetParam(); }
  std::string outPath() const { return m_out.file("movie.fwf"); }

  void SetUp() override { WriteFileBytes(outPath(), m_previous); }

  // The previous file as it was, nothing beside it, no temporary file left.
  void ExpectNothingChanged(const std::string& what) const {
    EXPECT_EQ(ReadFileBytes(outPath()), m_previous) << what;
    EXPECT_EQ(m_out.entries(), std::vector<std::string>{"movie.fwf"}) << what;
    EXPECT_TRUE(m_tmp.entries().empty()) << what;
  }

  // In the child: a job whose first profile is complete and whose second one is
  // held halfway; reports once both have written what they will before the
  // hold.
  void RunHeldJob(int notify) {
    ScriptedAVEncoder done(MakeTwoStreamOggScript(5, 500, 2));
    ScriptedAVEncoder busy(MakeTwoStreamOggScript(50, 3000, 2));
    busy.holdBeforePage(10);
    const auto doneBytes = static_cast<std::int64_t>(ScriptBytes(done.script()).size());
    const auto busyBytes = static_cast<std::int64_t>(ScriptBytes(busy.script(), 10).size());
    HFrameOutput output(nullptr, outPath());
    output.addContent(&done, m_tmp.path());
    output.addContent(&busy, m_tmp.path());
    output.start();
    while (done.bytesWritten() < doneBytes || busy.bytesWritten() < busyBytes) std::this_thread::yield();
    Report(notify, "held");
    for (;;) ::pause();
  }

  const std::vector<std::uint8_t> m_previous = std::vector<std::uint8_t>(5000, 0xA5);
  TestTempDir m_tmp;
  TestTempDir m_out;
  TestTempDir m_data;
  TemporaryFileMode m_mode{GetParam(), m_data.file("journal")};
};

}  // namespace

TEST_P(HFrameOutputReplaceTest, FailedAndCancelledJobsLeaveThePreviousFileAsItWas) {
  enum class Fault { kCancelBeforeStart, kCancelWhileEncoding, kTemporaryFolderMissing, kTemporaryFolderIsAFile };
  struct Case {
    const char* what;
    Fault fault;
  };
  const Case cases[] = {
      {"cancelled before the start", Fault::kCancelBeforeStart},
      {"cancelled while a profile still encodes", Fault::kCancelWhileEncoding},
      {"temporary folder missing", Fault::kTemporaryFolderMissing},
      {"temporary folder that cannot be written", Fault::kTemporaryFolderIsAFile},
  };
  WriteFileText(m_data.file("not-a-folder"), "");
  for (const Case& c : cases) {
    ScriptedAVEncoder done(MakeTwoStreamOggScript(5, 500, 2));
    ScriptedAVEncoder busy(MakeTwoStreamOggScript(50, 500, 2));
    busy.holdBeforePage(10);
    std::string tmp = m_tmp.path();
    if (c.fault == Fault::kTemporaryFolderMissing) tmp = m_tmp.file("gone");
    if (c.fault == Fault::kTemporaryFolderIsAFile) tmp = m_data.file("not-a-folder");
    {
      HFrameOutput output(nullptr, outPath());
      output.addContent(&done, tmp);
      output.addContent(&busy, tmp);
      if (c.fault == Fault::kCancelBeforeStart) output.setCancelled(true);
      output.start();
      if (c.fault == Fault::kCancelWhileEncoding) {
        while (!busy.started()) std::this_thread::yield();
        output.setCancelled(true);
      }
      ASSERT_TRUE(output.outputFinishedEvent().waitFor(kFinishWithinMs)) << c.what;
      const Status result = output.result();
      EXPECT_FALSE(result.ok()) << c.what;
      if (c.fault == Fault::kTemporaryFolderIsAFile || c.fault == Fault::kTemporaryFolderMissing) {
        EXPECT_NE(result.message().find(tmp), std::string::npos) << result.message();
      }
      EXPECT_EQ(ReadFileBytes(outPath()), m_previous) << c.what << ": while the job still exists";
    }
    ExpectNothingChanged(c.what);
  }
}

TEST_P(HFrameOutputReplaceTest, AFinishedJobReplacesThePreviousFile) {
  ScriptedAVEncoder encoder(MakeTwoStreamOggScript(30, 2000, 4));
  {
    HFrameOutput output(nullptr, outPath());
    output.addMetadata("vendor", "Maker");
    output.addContent(&encoder, m_tmp.path());
    output.start();
    ASSERT_TRUE(output.outputFinishedEvent().waitFor(kFinishWithinMs));
    ASSERT_TRUE(output.result().ok()) << output.result().message();
  }
  EXPECT_EQ(m_out.entries(), std::vector<std::string>{"movie.fwf"});
  EXPECT_TRUE(m_tmp.entries().empty());
  HFrameTestFile file;
  ASSERT_EQ(ReadHFrameFile(outPath(), &file), "");
  EXPECT_EQ(MetaValue(file.meta, "vendor"), "Maker");
  ASSERT_EQ(file.contents.size(), 2u);
  const HFrameTestContent& av = *file.byId(0);
  EXPECT_EQ(DecryptCrx(file.data(av), av.value("encryption-key")), ScriptBytes(encoder.script()));
}

TEST_P(HFrameOutputReplaceTest, ADiskThatFillsUpLeavesThePreviousFile) {
  // The size limit stands for the disk: the content file fills it first with
  // the smaller one, the media file with the larger one.
  for (rlim_t limit : {rlim_t{64 * 1024}, rlim_t{256 * 1024}}) {
    auto [pid, pipe] = StartChild([&](int report) {
      ::signal(SIGXFSZ,
               SIG_IGN);  // a write past the limit then fails with EFBIG
      const rlimit rl{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &rl);
      ScriptedAVEncoder encoder(MakeTwoStreamOggScript(40, 3000, 5));
      HFrameOutput output(nullptr, outPath());
      output.addContent(&encoder, m_tmp.path());
      output.start();
      if (!output.outputFinishedEvent().waitFor(kFinishWithinMs)) return Report(report, "no end");
      Report(report, output.result().ok() ? "finished" : output.result().message());
    });
    ASSERT_GT(pid, 0);
    const std::string message = ReadUntilEnd(pipe);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(message.find("File too large"), std::string::npos) << limit << ": " << message;
    ExpectNothingChanged("limit " + std::to_string(limit));
  }
}

TEST_P(HFrameOutputReplaceTest, AKilledJobLeavesNothingOnceCleanedAndSparesARunningCopy) {
  auto [pid, pipe] = StartChild([&](int report) { RunHeldJob(report); });
  ASSERT_GT(pid, 0);
  char byte = 0;
  ASSERT_EQ(::read(pipe, &byte, 1), 1) << "the child's job reached the middle";
  ::close(pipe);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));

  if (unnamed()) {
    // Nothing ever had a name: there is nothing to clean.
    ExpectNothingChanged("after the kill");
    return;
  }
  // Named files outlive the killed process: two content files, one media file.
  ASSERT_EQ(m_tmp.entries().size(), 2u);
  ASSERT_EQ(m_out.entries().size(), 2u);
  for (const std::string& name : m_tmp.entries()) EXPECT_TRUE(TemporaryFiles::isTemporaryName(name)) << name;

  // A copy of the program still running holds its own files.
  aeFileOutputStream runningContent(m_tmp.path(), true);
  aeFileOutputStream runningMedia(m_out.file("other.fwf"), aeFileOutputStream::Publish::kOnCommit);
  EXPECT_EQ(TemporaryFiles::cleanCrashLeftovers(m_tmp.path()), 3);
  EXPECT_EQ(m_tmp.entries().size(), 1u);
  EXPECT_TRUE(FileExists(runningContent.path()));
  EXPECT_EQ(m_out.entries().size(), 2u) << "the running copy's media file stays";
  EXPECT_EQ(ReadFileBytes(outPath()), m_previous);

  runningContent.removeFile();
  runningMedia.removeFile();
  ExpectNothingChanged("after the clean-up");
}

INSTANTIATE_TEST_SUITE_P(Forms, HFrameOutputReplaceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Unnamed" : "Named"; });
