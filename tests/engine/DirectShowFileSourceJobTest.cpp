// Whole jobs from a media file to an HFrame file, built the way the job
// builder builds them, read back, decrypted and decoded by the ffmpeg tools.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/EncodeJob.h"
#include "engine/aeEngineFactory.h"
#include "tests/support/FfmpegTools.h"
#include "tests/support/HFrameProfiles.h"
#include "tests/support/HFrameTestReader.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMedia.h"

namespace {

constexpr int64_t kJobLimitMs = 120000;

struct Profile {
  int width, height;
  double fps;
  int videoBitrate, audioBitrate;
};

}  // namespace

class DirectShowFileSourceJobTest : public ::testing::Test {
 protected:
  TestTempDir m_dir;
  aeEngineFactory m_factory;
  std::unique_ptr<EncodeJob> m_job;

  void build(const std::string& input, double start, double end, const std::vector<Profile>& profiles,
             bool audioOnly = false) {
    EncodeJobDescription job;
    job.input = input;
    job.output = m_dir.file("job.fwf");
    job.temporaryDirectory = m_dir.path();
    job.clipStart = start;
    job.clipEnd = end;
    if (audioOnly) job.blackVideoFile = m_dir.file("sync.bvs");
    for (size_t i = 0; i < profiles.size(); ++i) {
      const Profile& p = profiles[i];
      EncodeJobProfile profile;
      profile.name = "profile" + std::to_string(i);
      profile.width = audioOnly ? 48 : p.width;
      profile.height = audioOnly ? 32 : p.height;
      profile.videoBitrate = audioOnly ? 8000 : p.videoBitrate;
      profile.frameRate = audioOnly ? 25.0 : p.fps;
      profile.audioBitrate = p.audioBitrate;
      profile.sampleRate = 44100;
      profile.channels = 2;
      job.profiles.push_back(profile);
    }
    m_job = std::make_unique<EncodeJob>(m_factory, job);
    const Status opened = m_job->open();
    ASSERT_TRUE(opened.ok()) << opened.message();
  }
  void runToEnd() {
    m_job->start();
    ASSERT_TRUE(m_job->waitFor(kJobLimitMs)) << "the job did not finish";
    const Status result = m_job->wait();
    ASSERT_TRUE(result.ok()) << result.message();
    m_job.reset();
  }
  // Decodes profile `id` of the written file.
  std::vector<ProbedStream> decode(int id) {
    HFrameTestFile file;
    std::vector<ProbedStream> streams;
    EXPECT_EQ(
        DecodeProfile(m_dir.file("job.fwf"), id, m_dir.file("profile" + std::to_string(id) + ".ogg"), &file, &streams),
        "");
    return streams;
  }
};

TEST_F(DirectShowFileSourceJobTest, FileToHFrameKeepsTheClipWindowInEveryProfile) {
  for (const char* input : {"t.avi", "t.mp4", "t.mpg"}) {
    SCOPED_TRACE(input);
    build(TestMedia::path(input), 0.5, 2.5, {{320, 240, 25, 300000, 64000}, {160, 120, 12.5, 100000, 32000}});
    runToEnd();
    struct Expect {
      int id, width, height;
      double frames;
    };
    for (const Expect& e : {Expect{0, 320, 240, 50}, Expect{1, 160, 128, 25}}) {
      std::vector<ProbedStream> streams = decode(e.id);
      ASSERT_EQ(streams.size(), 2u);
      EXPECT_EQ(streams[0].codec, "vorbis");
      EXPECT_NEAR(static_cast<double>(streams[0].frames), 2.0 * 44100, 2048);
      EXPECT_EQ(streams[1].codec, "theora");
      EXPECT_EQ(streams[1].width, e.width);
      EXPECT_EQ(streams[1].height, e.height);
      EXPECT_NEAR(static_cast<double>(streams[1].frames), e.frames, 2.0);
    }
  }
}

TEST_F(DirectShowFileSourceJobTest, AudioOnlyJobCarriesBlackVideoForTheWholeWindow) {
  build(TestMedia::path("t.mp3"), 0.0, 2.0, {{320, 240, 25, 300000, 64000}}, true);
  runToEnd();
  std::vector<ProbedStream> streams = decode(0);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_NEAR(static_cast<double>(streams[0].frames), 2.0 * 44100, 2048);
  EXPECT_EQ(streams[1].width, 48);
  EXPECT_EQ(streams[1].height, 32);
  // Identical black frames are coded as empty repeat packets, which a reader
  // neither decodes nor counts; the stream's length tells they are there.
  std::string duration;
  ASSERT_EQ(RunCommand("ffprobe -v error -select_streams v -show_entries stream=duration -of csv=p=0 '" +
                           m_dir.file("profile0.ogg") + "'",
                       &duration),
            0);
  EXPECT_NEAR(std::stod(duration), 2.0, 0.1);
}

TEST_F(DirectShowFileSourceJobTest, CancelEndsARunningJobAndLeavesNoTemporaryFile) {
  build(TestMedia::path("long.avi"), 0.0, 0.0, {{640, 480, 25, 1000000, 128000}});
  m_job->start();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  bool cancelled = false;
  std::thread([&] { cancelled = m_job->cancel(); }).join();
  ASSERT_TRUE(m_job->waitFor(kJobLimitMs));
  const Status result = m_job->wait();
  // On a loaded machine the short file may be complete before the cancel
  // arrives; then it is reported as it ended, never as a failure.
  EXPECT_FALSE(result.failed()) << result.message();
  EXPECT_EQ(result.cancelled(), cancelled);
  m_job.reset();
  // A cancelled job leaves nothing; one that finished first leaves its file.
  EXPECT_EQ(m_dir.entries(), cancelled ? std::vector<std::string>{} : std::vector<std::string>{"job.fwf"});
}
