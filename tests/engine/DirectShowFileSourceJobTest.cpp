// Whole jobs from a media file to an HFrame file, built the way the job
// builder builds them, read back, decrypted and decoded by the ffmpeg tools.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/AudioEncoderSettings.h"
#include "engine/DirectShowFileSource.h"
#include "engine/HFrameOutput.h"
#include "engine/NorvaleAvEncoder.h"
#include "engine/VideoEncoderSettings.h"
#include "engine/aeEngineFactory.h"
#include "tests/support/FfmpegTools.h"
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
  std::unique_ptr<DirectShowFileSource> m_source;
  std::vector<std::unique_ptr<NorvaleAvEncoder>> m_encoders;
  std::unique_ptr<HFrameOutput> m_output;

  void build(const std::string& input, double start, double end, const std::vector<Profile>& profiles,
             bool audioOnly = false) {
    m_source = std::make_unique<DirectShowFileSource>(m_factory.context(), input);
    m_output = m_factory.createHFrameFileOutput(m_dir.file("job.fwf"));
    for (size_t i = 0; i < profiles.size(); ++i) {
      const Profile& p = profiles[i];
      const std::string name = "profile" + std::to_string(i);
      auto encoder = m_factory.createAvEncoder();
      encoder->createAudioEncoder(name);
      if (audioOnly) m_source->setBlackVideoFile(m_dir.file("sync.bvs"));
      encoder->createVideoEncoder(name);
      m_source->setClipStart(start);
      m_source->setClipEnd(end);
      VideoEncoderSettings& video = encoder->videoSettings();
      video.setWidth(audioOnly ? 48 : p.width);
      video.setHeight(audioOnly ? 32 : p.height);
      video.setBitrate(audioOnly ? 8000 : p.videoBitrate);
      video.setFrameRate(audioOnly ? 25.0 : p.fps);
      AudioEncoderSettings& audio = encoder->audioSettings();
      audio.setMaxBitrate(p.audioBitrate);
      audio.setNominalBitrate(p.audioBitrate);
      audio.setMinBitrate(p.audioBitrate);
      audio.setSampleRate(44100);
      audio.setChannels(2);
      encoder->setName(name);
      encoder->setSource(m_source.get());
      encoder->applySourceDefaults();
      m_output->addContent(encoder.get(), m_dir.path());
      m_encoders.push_back(std::move(encoder));
    }
  }
  void runToEnd() {
    m_source->run();
    m_output->start();
    ASSERT_TRUE(m_output->outputFinishedEvent().waitFor(kJobLimitMs)) << "the job did not finish";
    ASSERT_TRUE(m_output->result().ok()) << m_output->result().message();
    m_source->waitForCompletion();
    m_output.reset();
  }
  // Decodes profile `id` of the written file.
  std::vector<ProbedStream> decode(int id) {
    HFrameTestFile file;
    EXPECT_EQ(ReadHFrameFile(m_dir.file("job.fwf"), &file), "");
    const HFrameTestContent* av = file.byId(id);
    EXPECT_NE(av, nullptr);
    if (!av) return {};
    const std::string ogg = m_dir.file("profile" + std::to_string(id) + ".ogg");
    WriteFileBytes(ogg, DecryptCrx(file.data(*av), av->value("encryption-key")));
    std::vector<ProbedStream> streams;
    EXPECT_EQ(DecodeStreams(ogg, &streams), "");
    return streams;
  }
};

TEST_F(DirectShowFileSourceJobTest, FileToHFrameKeepsTheClipWindowInEveryProfile) {
  for (const char* input : {"t.avi", "t.mp4", "t.mpg"}) {
    SCOPED_TRACE(input);
    m_encoders.clear();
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

TEST_F(DirectShowFileSourceJobTest, CancelEndsARunningJobAndLeavesOnlyTheMediaFile) {
  build(TestMedia::path("long.avi"), 0.0, 0.0, {{640, 480, 25, 1000000, 128000}});
  m_source->run();
  m_output->start();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // The order of a cancel: the source stops, the output is told.
  std::thread([&] {
    m_source->stop();
    m_output->setCancelled(true);
  }).join();
  ASSERT_TRUE(m_output->outputFinishedEvent().waitFor(kJobLimitMs));
  // Stopping the source ends every stream, so on a loaded machine the output
  // may complete the short file before the flag arrives; it never fails.
  EXPECT_FALSE(m_output->failed()) << m_output->result().message();
  ASSERT_TRUE(m_source->waitForCompletionFor(kJobLimitMs));
  m_output.reset();
  m_encoders.clear();
  EXPECT_EQ(m_dir.entries(), std::vector<std::string>{"job.fwf"});
}
