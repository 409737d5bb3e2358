// How a whole job ends when something goes wrong: one clear Status with the
// first cause, every thread joined, nothing temporary left, and the input
// untouched. Real media, real encoders and real files throughout.
#include "engine/EncodeJob.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/aeEngineFactory.h"
#include "engine/sources/aeAVFileSource.h"
#include "platform/capture/CaptureDeviceBackend.h"
#include "platform/capture/VirtualCaptureDeviceBackend.h"
#include "tests/support/Eventually.h"
#include "tests/support/FfmpegTools.h"
#include "tests/support/HFrameProfiles.h"
#include "tests/support/HFrameTestReader.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMedia.h"

namespace {

constexpr std::int64_t kJobLimitMs = 120000;

// The job's own threads, which all carry names of their own; unnamed ones
// (the sanitizer's, the test runner's) share the program's name and are not
// counted.
std::vector<std::string> JobThreads() {
  std::vector<std::string> names;
  const std::string program = ReadFileText("/proc/self/comm");
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    const std::string name = ReadFileText(task.path().string() + "/comm");
    if (name != program) names.push_back(name);
  }
  return names;
}

EncodeJobProfile Profile(const std::string& name, int width, int height, double fps, int videoKbps) {
  EncodeJobProfile p;
  p.name = name;
  p.width = width;
  p.height = height;
  p.frameRate = fps;
  p.videoBitrate = videoKbps * 1000;
  p.audioBitrate = 64000;
  p.sampleRate = 44100;
  p.channels = 2;
  return p;
}

// How far into the source the job read before it ended.
double SecondsRead(EncodeJob& job) { return job.source()->currentPosition() / 1e7; }

}  // namespace

class EncodeJobTest : public ::testing::Test {
 protected:
  TestTempDir m_dir;
  TestTempDir m_temporaryFiles;
  aeEngineFactory m_factory;

  EncodeJobDescription Job(const std::string& input) {
    EncodeJobDescription job;
    job.input = input;
    job.output = m_dir.file("job.fwf");
    job.temporaryDirectory = m_temporaryFiles.path();
    job.profiles.push_back(Profile("Web", 320, 240, 25, 300));
    return job;
  }

  // What every ending but a finished one must leave: every thread of the job
  // joined, no temporary file anywhere, and no media file.
  void ExpectNothingLeft() {
    EXPECT_TRUE(JobThreads().empty()) << JobThreads().front();
    EXPECT_TRUE(m_temporaryFiles.entries().empty());
    for (const std::string& entry : m_dir.entries()) EXPECT_EQ(entry, "input.avi");
  }
};

TEST_F(EncodeJobTest, AJobThatCannotBeginIsRefusedByOpenWithItsCause) {
  const std::string missing = m_dir.file("no such folder");
  // Outputs that are not regular files: a pipe without a reader would block.
  TestTempDir special;
  const std::string oggs = special.file("oggs");
  ASSERT_EQ(::mkfifo(special.file("pipe.fwf").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(oggs.c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo((oggs + "/Web.ogg").c_str(), 0600), 0);
  auto plainOgg = [&](EncodeJobDescription& j, std::vector<std::string> names) {
    j.plainOgg = true;
    j.output = oggs;
    j.profiles.clear();
    for (const std::string& name : names) j.profiles.push_back(Profile(name, 320, 240, 25, 300));
  };
  struct Case {
    const char* what;
    std::function<void(EncodeJobDescription&)> change;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"temporary folder missing", [&](EncodeJobDescription& j) { j.temporaryDirectory = missing; }, "no such folder"},
      {"output folder missing", [&](EncodeJobDescription& j) { j.output = missing + "/job.fwf"; }, "no such folder"},
      {"reversed clip window",
       [](EncodeJobDescription& j) {
         j.clipStart = 2;
         j.clipEnd = 1;
       },
       "must start before it ends"},
      {"endless clip window", [](EncodeJobDescription& j) { j.clipEnd = 1.0 / 0.0; }, "finite times"},
      {"no profile", [](EncodeJobDescription& j) { j.profiles.clear(); }, "no stream profile"},
      {"plain Ogg into a missing folder",
       [&](EncodeJobDescription& j) {
         j.plainOgg = true;
         j.output = missing;
       },
       "no such folder"},
      {"input that is no media", [&](EncodeJobDescription& j) { j.input = TestMedia::path("text.avi"); },
       "Invalid data found when processing input"},
      {"output that is a pipe", [&](EncodeJobDescription& j) { j.output = special.file("pipe.fwf"); },
       "is not a regular file"},
      {"output that is a folder", [&](EncodeJobDescription& j) { j.output = oggs; }, "is not a regular file"},
      {"plain Ogg file that is a pipe",
       [&](EncodeJobDescription& j) {
         plainOgg(j, {"Small", "Web"});
       },
       "Web.ogg\": it is not a regular file"},
      {"plain Ogg profiles of one name",
       [&](EncodeJobDescription& j) {
         plainOgg(j, {"Small", "Small"});
       },
       "Two stream profiles are named \"Small\""},
      {"plain Ogg name that leaves the folder", [&](EncodeJobDescription& j) { plainOgg(j, {"../Small"}); },
       "\"../Small\" cannot name a plain Ogg file"},
      {"plain Ogg name that is the folder", [&](EncodeJobDescription& j) { plainOgg(j, {"."}); },
       "\".\" cannot name a plain Ogg file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EncodeJobDescription description = Job(TestMedia::path("t.avi"));
    c.change(description);
    EncodeJob job(m_factory, description);
    const Status opened = job.open();
    ASSERT_TRUE(opened.failed());
    EXPECT_NE(opened.message().find(c.message), std::string::npos) << opened.message();
    // A job that did not open runs nothing, and says why again when waited for.
    job.start();
    EXPECT_EQ(job.wait().message(), opened.message());
  }
  ExpectNothingLeft();
  EXPECT_EQ(special.entries(), (std::vector<std::string>{"oggs", "pipe.fwf"}));
  EXPECT_EQ(DirectoryEntries(oggs), std::vector<std::string>{"Web.ogg"});
}

TEST_F(EncodeJobTest, TheOutputNamingTheInputThroughALinkIsRefusedAndTheInputIsUntouched) {
  const std::string input = m_dir.file("input.avi");
  std::filesystem::copy_file(TestMedia::path("t.avi"), input);
  const std::vector<std::uint8_t> before = ReadFileBytes(input);
  std::filesystem::create_symlink(input, m_dir.file("link.fwf"));
  for (const std::string& output : {input, m_dir.file("link.fwf"), m_dir.path() + "/./input.avi"}) {
    SCOPED_TRACE(output);
    EncodeJobDescription description = Job(input);
    description.output = output;
    EncodeJob job(m_factory, description);
    const Status opened = job.open();
    ASSERT_TRUE(opened.failed());
    EXPECT_NE(opened.message().find("is the input file"), std::string::npos) << opened.message();
  }
  EXPECT_EQ(ReadFileBytes(input), before);
  EXPECT_TRUE(JobThreads().empty());
}

// Failures during the run: each stops the whole job long before the source's
// end (a 30-second source: the good profile's progress stays low), and reports
// the first cause, not the cancel that followed it.
TEST_F(EncodeJobTest, AFailureDuringTheRunStopsTheWholeJobWithItsCause) {
  struct Case {
    const char* what;
    std::function<void(EncodeJobDescription&)> change;
    std::function<void(EncodeJob&)> duringRun;
    const char* message;
  };
  const std::string input = m_dir.file("input.avi");
  const std::vector<Case> cases = {
      {"an encoder refuses its settings",
       [](EncodeJobDescription& j) { j.profiles.push_back(Profile("Bad", 1048576, 16, 25, 300)); }, nullptr,
       "cannot be encoded"},
      {"the source is cut short while it is read", nullptr,
       [&](EncodeJob& job) {
         ASSERT_TRUE(Eventually([&] { return job.progressPercent() >= 2 || job.hasEnded(); }, kJobLimitMs / 1000.0));
         std::filesystem::resize_file(input, std::filesystem::file_size(input) / 3);
       },
       "input.avi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(input);
    std::filesystem::copy_file(TestMedia::path("long.avi"), input);
    EncodeJobDescription description = Job(input);
    if (c.change) c.change(description);
    auto job = std::make_unique<EncodeJob>(m_factory, description);
    ASSERT_TRUE(job->open().ok());
    job->start();
    if (c.duringRun) c.duringRun(*job);
    ASSERT_TRUE(job->waitFor(kJobLimitMs)) << "the job did not end";
    const Status result = job->wait();
    ASSERT_TRUE(result.failed());
    EXPECT_NE(result.message().find(c.message), std::string::npos) << result.message();
    EXPECT_LT(SecondsRead(*job), 15.0);
    job.reset();
  }
  ExpectNothingLeft();
}

// The file system refuses to hold more (a full disk or a quota): the
// temporary data's first failed write ends the job at once.
TEST_F(EncodeJobTest, AFullDiskEndsTheJobAtTheFirstFailedWrite) {
  const std::string input = TestMedia::path("long.avi");
  auto job = std::make_unique<EncodeJob>(m_factory, Job(input));
  ASSERT_TRUE(job->open().ok());
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writes past the limit fail with EFBIG instead of ending the process.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  job->start();
  const bool ended = job->waitFor(kJobLimitMs);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  ASSERT_TRUE(ended);
  const Status result = job->wait();
  ASSERT_TRUE(result.failed());
  EXPECT_NE(result.message().find(m_temporaryFiles.path()), std::string::npos) << result.message();
  // The pages written lag the encoders by what the page queues hold, so the
  // source is read ahead of the failure, but never to its end.
  EXPECT_LT(SecondsRead(*job), 25.0);
  job.reset();
  ExpectNothingLeft();
}

TEST_F(EncodeJobTest, ACancelAtAnyMomentEndsTheJobAsCancelled) {
  struct Moment {
    const char* what;
    int afterStartMs;  // -1: before start
  };
  for (const Moment& m : {Moment{"before start", -1}, Moment{"at start", 0}, Moment{"while encoding", 700}}) {
    SCOPED_TRACE(m.what);
    auto job = std::make_unique<EncodeJob>(m_factory, Job(TestMedia::path("long.avi")));
    ASSERT_TRUE(job->open().ok());
    if (m.afterStartMs < 0) {
      EXPECT_TRUE(job->cancel());
      job->start();
    } else {
      job->start();
      std::this_thread::sleep_for(std::chrono::milliseconds(m.afterStartMs));
      EXPECT_TRUE(job->cancel());
    }
    ASSERT_TRUE(job->waitFor(kJobLimitMs));
    EXPECT_TRUE(job->wait().cancelled()) << job->wait().message();
    // Once ended, a cancel changes nothing.
    EXPECT_FALSE(job->cancel());
    job.reset();
  }
  ExpectNothingLeft();
}

TEST_F(EncodeJobTest, APlainOggJobWritesEveryProfileAsAnOggFileThatDecodes) {
  EncodeJobDescription description = Job(TestMedia::path("t.avi"));
  description.plainOgg = true;
  description.output = m_dir.path();
  description.profiles.push_back(Profile("Small", 160, 120, 15, 100));
  EncodeJob job(m_factory, description);
  ASSERT_TRUE(job.open().ok());
  job.start();
  const Status result = job.wait();
  ASSERT_TRUE(result.ok()) << result.message();
  for (const char* name : {"Web", "Small"}) {
    SCOPED_TRACE(name);
    std::vector<ProbedStream> streams;
    ASSERT_EQ(DecodeStreams(m_dir.file(std::string(name) + ".ogg"), &streams), "");
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].codec, "vorbis");
    EXPECT_NEAR(static_cast<double>(streams[0].frames), 3.0 * 44100, 2048);
    EXPECT_EQ(streams[1].codec, "theora");
    EXPECT_EQ(streams[1].width, std::string(name) == "Web" ? 320 : 160);
  }
  EXPECT_EQ(m_dir.entries(), (std::vector<std::string>{"Small.ogg", "Web.ogg"}));
}

// A capture runs its time through the same owner, then ends as a file job does.
TEST_F(EncodeJobTest, ACaptureJobRecordsItsTimeFromTheDevicesIntoAFileThatDecodes) {
  auto devices = std::make_shared<dsl::VirtualCaptureDeviceBackend>();
  devices->add(dsl::CaptureDeviceBackend::Kind::Video,
               dsl::VirtualCaptureDeviceBackend::TestCamera("Test Camera", 320, 240, "25"));
  devices->add(dsl::CaptureDeviceBackend::Kind::Audio,
               dsl::VirtualCaptureDeviceBackend::TestMicrophone("Test Microphone", 44100, 2));
  const auto previous = dsl::CaptureDeviceBackend::Install(devices);
  EncodeJobDescription description = Job("");
  description.capture = EncodeJobDescription::Capture{1, 1, 2.0};
  {
    EncodeJob job(m_factory, description);
    const Status opened = job.open();
    ASSERT_TRUE(opened.ok()) << opened.message();
    job.start();
    const Status result = job.wait();
    ASSERT_TRUE(result.ok()) << result.message();
  }
  dsl::CaptureDeviceBackend::Install(previous);
  HFrameTestFile file;
  std::vector<ProbedStream> streams;
  ASSERT_EQ(DecodeProfile(m_dir.file("job.fwf"), 0, m_dir.file("capture.ogg"), &file, &streams), "");
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_NEAR(static_cast<double>(streams[0].frames) / 44100.0, 2.0, 0.5);
  EXPECT_NEAR(static_cast<double>(streams[1].frames) / 25.0, 2.0, 0.5);
}

// When the processors are all busy, each profile's encoders get a share in
// proportion to their work, so that one nearly as large as the largest does not
// fall behind it and, through the frames they share, hold it back.
TEST(EncodeJobNicenessTest, EachProfileGivesWayInProportionToItsShareOfTheWork) {
  struct Case {
    double load;
    int niceness;
  };
  const Case cases[] = {
      {100, 0},
      {200, 0},  // the largest, and a load above what was called largest
      {90, 0},
      {80, 1},
      {50, 3},
      {25, 6},
      {1, EncodeJob::kMaxProfileNiceness},  // tiny profiles stop at the limit
      {0, EncodeJob::kMaxProfileNiceness},
      {-5, EncodeJob::kMaxProfileNiceness},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeJob::profileNiceness(c.load, 100), c.niceness) << c.load;
  EXPECT_EQ(EncodeJob::profileNiceness(100, 0), EncodeJob::kMaxProfileNiceness);
}
