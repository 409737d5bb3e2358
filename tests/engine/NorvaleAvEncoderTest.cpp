/*
 * Tests NorvaleAvEncoder profiles made by aeEngineFactory and fed by SyntheticAVSource. Pure
 * checks cover the progress arithmetic, the source and policy setters, stream kinds and bitrate
 * totals. End-to-end jobs attach the encoder to a source, add it to an HFrameOutput or hand it to
 * an aeSimpleOggOutput, run the source, start the output and wait on its finished event. The files
 * produced are decoded with the ffmpeg tools and their Ogg page order is checked, while cancel and
 * refusal runs check that the job ends and that no partial or temporary file stays in the test
 * folder.
 */
#include "engine/encoders/NorvaleAvEncoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#include "engine/aeEngineFactory.h"
#include "engine/container/HFrameOutput.h"
#include "engine/container/aeSimpleOggOutput.h"
#include "engine/encoders/AudioEncoderSettings.h"
#include "engine/encoders/VideoEncoderSettings.h"
#include "engine/ogg/StreamProvider.h"
#include "engine/samples/AudioSampleConsumer.h"
#include "engine/samples/VideoSampleConsumer.h"
#include "tests/engine/SyntheticAVSource.h"
#include "tests/support/Eventually.h"
#include "tests/support/FfmpegTools.h"
#include "tests/support/HFrameProfiles.h"
#include "tests/support/HFrameTestReader.h"
#include "tests/support/TestFiles.h"

namespace {

// Bound in milliseconds for every wait on a job, a source or a condition in these tests.
constexpr std::int64_t kJobLimitMs = 60000;

// Sets up one profile the way the job builder does: audio wrapper first.
std::unique_ptr<NorvaleAvEncoder> MakeProfile(std::unique_ptr<NorvaleAvEncoder> encoder, const std::string& name,
                                              int width, int height, double fps, int videoBitrate, int audioBitrate) {
  encoder->setName(name);
  encoder->createAudioEncoder(name);
  encoder->createVideoEncoder(name);
  AudioEncoderSettings& audio = encoder->audioSettings();
  // Minimum, nominal and maximum are set to one value, which fixes the audio rate; a Web profile
  // then totals 300000 + 64000 = 364000.
  audio.setMinBitrate(audioBitrate);
  audio.setNominalBitrate(audioBitrate);
  audio.setMaxBitrate(audioBitrate);
  audio.setSampleRate(44100);
  audio.setChannels(2);
  VideoEncoderSettings& video = encoder->videoSettings();
  video.setWidth(width);
  video.setHeight(height);
  video.setFrameRate(fps);
  video.setBitrate(videoBitrate);
  return encoder;
}

// Checks the page order of a Vorbis (serial 0) + Theora (serial 1) Ogg file:
// every first page first, every header page before any data page, data pages
// in the order of their start times (audio first on a tie) and nothing of a
// stream after its last page. Returns "" or what is wrong.
std::string CheckPlainOggPageOrder(const std::vector<std::uint8_t>& bytes, int audioRate, int fps) {
  std::vector<TestOggPage> pages;
  std::string parsed = ParseOggPages(bytes, &pages);
  if (!parsed.empty()) return parsed;
  if (pages.size() < 4 || !pages[0].bos || !pages[1].bos || pages[0].serial != 0 || pages[1].serial != 1)
    return "the file does not begin with the Vorbis and the Theora first pages";
  // The Theora identification header holds the key-frame shift of its
  // granule positions (5 bits across bytes 40 and 41 of the packet).
  const std::size_t packet = pages[1].offset + 27 + bytes[pages[1].offset + 26];
  const int shift = ((bytes[packet + 40] & 0x03) << 3) | (bytes[packet + 41] >> 5);
  // For each serial, endMs holds the time in milliseconds at which the stream's last completed
  // page ended, which is the start time of its next data page.
  std::map<int, std::int64_t> endMs = {{0, 0}, {1, 0}};
  std::set<int> ended;
  bool data = false;
  std::int64_t lastStart = -1;
  int lastSerial = -1;
  for (std::size_t i = 2; i < pages.size(); ++i) {
    const TestOggPage& page = pages[i];
    if (page.bos) return "a first page after the start";
    if (ended.count(page.serial)) return "a page after the end of its stream";
    if (page.eos) ended.insert(page.serial);
    // Granule 0 marks a header page; one that comes after any data page is out of order.
    if (page.granule == 0) {
      if (data) return "a header page after data pages";
      continue;
    }
    data = true;
    const std::int64_t start = endMs[page.serial];
    // Start times may never go back; when two are equal, the lower serial (the Vorbis stream) must
    // come first.
    if (start < lastStart || (start == lastStart && page.serial < lastSerial))
      return "page " + std::to_string(i) + " starts at " + std::to_string(start) + " ms, before the page ahead of it";
    lastStart = start;
    lastSerial = page.serial;
    // With a granule of -1 the end time is not advanced, so the next page of the same stream gets
    // this page's start time.
    if (page.granule < 0) continue;  // no packet ends on it
    // Vorbis granules count samples: 88200 at 44100 Hz is 2000 ms. A Theora granule holds the last
    // key frame in its high bits and the frames since it in the low shift bits; with shift 6, (48
    // << 6) | 2 gives 50 frames, which is 2000 ms at 25 fps.
    const std::int64_t samples = page.serial == 0
                                     ? page.granule * 1000 / audioRate
                                     : ((page.granule >> shift) + (page.granule & ((1 << shift) - 1))) * 1000 / fps;
    endMs[page.serial] = samples;
  }
  if (ended != std::set<int>{0, 1}) return "a stream without its last page";
  return "";
}

// 75 frames of 320x240 over 3 seconds, with sound.
SyntheticAVSource::Shape ThreeSecondClip() {
  SyntheticAVSource::Shape shape;
  shape.width = 320;
  shape.height = 240;
  shape.frames = 75;
  shape.seconds = 3.0;
  return shape;
}

class NorvaleAvEncoderTest : public ::testing::Test {
 protected:
  NorvaleAvEncoderTest() { m_clip.setClip(0, 3.0); }

  std::unique_ptr<NorvaleAvEncoder> WebProfile() { return WebProfile(m_factory.createAvEncoder()); }
  std::unique_ptr<NorvaleAvEncoder> WebProfile(std::unique_ptr<NorvaleAvEncoder> encoder) {
    return MakeProfile(std::move(encoder), "Web", 320, 240, 25, 300000, 64000);
  }

  // One profile from `source` into `name` in the test folder, running.
  std::unique_ptr<HFrameOutput> StartJob(SyntheticAVSource& source, NorvaleAvEncoder& encoder,
                                         const std::string& name) {
    encoder.setSource(&source);
    std::unique_ptr<HFrameOutput> output = m_factory.createHFrameFileOutput(m_dir.file(name));
    // The test folder is also the temporary folder, so any leftover shows up in m_dir.entries().
    output->addContent(&encoder, m_dir.path());
    source.run();
    output->start();
    return output;
  }

  TestTempDir m_dir;
  aeEngineFactory m_factory;
  // The whole of ThreeSecondClip() as the clip window.
  SyntheticAVSource m_clip{ThreeSecondClip()};
};

}  // namespace

// With a window from 10 to 70 s, 30000 ms is half of 60 s, and 50 + 1 gives 51; 59400 ms gives 99
// + 1 = 100, and anything beyond is clamped. A finished encoder gives 100, a start and end of -1
// return the source's figure, an empty window gives 0, and a huge time over a tiny window still
// gives 100.
TEST_F(NorvaleAvEncoderTest, ProgressIsTheWrittenShareOfTheClipPlusOne) {
  struct Case {
    bool finished;
    std::int64_t timeMs;
    double start, end;
    std::int32_t source, expected;
  };
  const Case cases[] = {
      {false, 30000, 10, 70, 7, 51},
      {false, 0, 10, 70, 7, 1},
      {false, 59400, 10, 70, 7, 100},  // 99 % written
      {false, 61000, 10, 70, 7, 100},  // clamped
      {true, 0, 10, 70, 7, 100},
      {false, 30000, -1, -1, 42, 42},  // no clip window: the source's own figure
      {false, 5000, 10, 10, 7, 0},     // empty window: no division by zero
      {false, 1LL << 62, 0, 0.001, 7, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NorvaleAvEncoder::progressFrom(c.finished, c.timeMs, c.start, c.end, c.source), c.expected)
        << c.timeMs << " " << c.start << "-" << c.end;
}

// The second setSource is ignored; the first source stays attached.
TEST_F(NorvaleAvEncoderTest, KeepsItsFirstSourceAndExplicitPolicies) {
  SyntheticAVSource first({}), second({});
  std::unique_ptr<NorvaleAvEncoder> encoder =
      MakeProfile(m_factory.createAvEncoder(), "p", 160, 128, 25, 100000, 32000);
  EXPECT_EQ(encoder->videoRatePolicy(), NorvaleAvEncoder::kUnset);
  encoder->setVideoRatePolicy(1);
  encoder->setSource(&first);
  encoder->setSource(&second);
  EXPECT_EQ(encoder->source(), &first);
  EXPECT_EQ(encoder->videoRatePolicy(), 1);  // explicit: kept
  EXPECT_EQ(encoder->audioGapPolicy(), 0);   // unset: the source's default
  EXPECT_EQ(encoder->typeName(), "norvale-av");
  EXPECT_EQ(encoder->totalBitrate(), 132000);
}

// createHFrameFileOutput records the output in the context, where m_dir.file("video.fwf") is
// expected to read back as "/video.fwf".
TEST_F(NorvaleAvEncoderTest, FactoryOutputsAndEncodersShareItsContext) {
  EXPECT_EQ(m_factory.context()->runMode, 0);
  EXPECT_EQ(m_factory.context()->outputName, "");
  std::unique_ptr<HFrameOutput> output = m_factory.createHFrameFileOutput(m_dir.file("video.fwf"));
  EXPECT_TRUE(output->isOpen());
  EXPECT_EQ(m_factory.context()->outputName, "/video.fwf");
  EXPECT_TRUE(m_dir.entries().empty()) << "the file takes its name only once complete";
  // Both encoder operations, the second through a const factory.
  std::unique_ptr<NorvaleAvEncoder> first = m_factory.createAvEncoder();
  std::unique_ptr<NorvaleAvEncoder> second = std::as_const(m_factory).createAvEncoder();
  ASSERT_TRUE(first && second);
  // Each call makes a new encoder, and both are tied to the factory's context.
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(first->context(), m_factory.context());
  EXPECT_EQ(second->context(), m_factory.context());
}

// The audio stream reports kind code 0 and the video stream 128; noOperation must leave the name,
// both policies and the 364000 total unchanged.
TEST_F(NorvaleAvEncoderTest, ItsStreamsTellTheirKindAndItsEmptyOperationChangesNothing) {
  std::unique_ptr<NorvaleAvEncoder> encoder = WebProfile();
  auto* sound = dynamic_cast<StreamProvider*>(encoder->audioEncoder());
  auto* picture = dynamic_cast<StreamProvider*>(encoder->videoEncoder());
  ASSERT_TRUE(sound && picture);
  EXPECT_FALSE(sound->isVideo());
  EXPECT_EQ(sound->kindCode(), 0);
  EXPECT_TRUE(picture->isVideo());
  EXPECT_EQ(picture->kindCode(), 128);

  encoder->noOperation();
  EXPECT_EQ(encoder->name(), "Web");
  EXPECT_EQ(encoder->videoRatePolicy(), NorvaleAvEncoder::kUnset);
  EXPECT_EQ(encoder->audioGapPolicy(), NorvaleAvEncoder::kUnset);
  EXPECT_EQ(encoder->totalBitrate(), 364000);
  EXPECT_FALSE(encoder->noStreamLeft());
}

// Both profiles share one source and one output; while the job runs, the Web profile's progress is
// sampled every 20 ms and must never fall.
TEST_F(NorvaleAvEncoderTest, EncodesAProfileEndToEndWithReadableProgress) {
  std::unique_ptr<NorvaleAvEncoder> web = WebProfile();
  std::unique_ptr<NorvaleAvEncoder> small =
      MakeProfile(m_factory.createAvEncoder(), "Small", 160, 120, 12.5, 100000, 32000);
  web->setSource(&m_clip);
  small->setSource(&m_clip);
  {
    std::unique_ptr<HFrameOutput> output = m_factory.createHFrameFileOutput(m_dir.file("job.fwf"));
    output->addMetadata("vendor", "Maker");
    output->addContent(web.get(), m_dir.path());
    output->addContent(small.get(), m_dir.path());
    m_clip.run();
    output->start();
    std::int32_t last = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kJobLimitMs);
    while (!output->outputFinishedEvent().waitFor(20) && std::chrono::steady_clock::now() < deadline) {
      std::int32_t now = web->progressPercent();
      EXPECT_GE(now, last);
      last = now;
    }
    // waitFor(0) tells whether the loop ended because the event fired rather than because the
    // deadline passed.
    ASSERT_TRUE(output->outputFinishedEvent().waitFor(0)) << "the job did not finish";
    ASSERT_TRUE(output->result().ok()) << output->result().message();
    EXPECT_EQ(web->progressPercent(), 100);
  }

  HFrameTestFile file;
  ASSERT_EQ(ReadHFrameFile(m_dir.file("job.fwf"), &file), "");
  struct Expect {
    int id;
    int width, height;
    std::int64_t frames;
    const char* fpsNum;
  };
  // The 12.5 fps profile keeps frames 1, 2, 4, ... 74 and always the last: 39 of 75.
  for (const Expect& e : {Expect{0, 320, 240, 75, "25000"}, Expect{1, 160, 128, 39, "12500"}}) {
    // The Small profile asks for 120 rows but is expected to be stored with 128.
    const HFrameTestContent* av = file.byId(e.id);
    ASSERT_NE(av, nullptr);
    EXPECT_EQ(av->value("video-width"), std::to_string(e.width));
    EXPECT_EQ(av->value("video-height"), std::to_string(e.height));
    // The fps numerator is the rate times 1000: 25 gives 25000, and 12.5 gives 12500.
    EXPECT_EQ(av->value("video-fps-num"), e.fpsNum);
    EXPECT_EQ(av->value("audio-sample-rate"), "44100");
    EXPECT_EQ(av->value("audio-channels"), "2");
    EXPECT_EQ(av->value("content-duration"), "3000");
    std::vector<ProbedStream> streams;
    ASSERT_EQ(DecodeContent(file, *av, m_dir.file("profile" + std::to_string(e.id) + ".ogg"), &streams), "");
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].codec, "vorbis");
    // The decoded Vorbis sample count may differ from 3 s × 44100 by up to 2048 samples.
    EXPECT_NEAR(static_cast<double>(streams[0].frames), 3.0 * 44100, 2048);
    EXPECT_EQ(streams[1].codec, "theora");
    EXPECT_EQ(streams[1].frames, e.frames);
  }
  // No temporary file is left behind.
  EXPECT_EQ(m_dir.entries(), (std::vector<std::string>{"job.fwf", "profile0.ogg", "profile1.ogg"}));
}

// The source is far longer than the test waits, so the job can only end through the cancel.
TEST_F(NorvaleAvEncoderTest, CancelledJobEndsAndCleansUpWhileTheSourceStillDelivers) {
  SyntheticAVSource::Shape shape;
  shape.frames = 100000;  // far longer than the test waits
  shape.seconds = 4000;
  SyntheticAVSource source(shape);
  std::unique_ptr<NorvaleAvEncoder> encoder = WebProfile();
  std::unique_ptr<HFrameOutput> output = StartJob(source, *encoder, "cancel.fwf");
  // Waits until at least 20 frames have been delivered, so the cancel lands in mid-encode;
  // Eventually takes seconds, hence the division.
  ASSERT_TRUE(Eventually([&] { return source.videoFramesDelivered() >= 20; }, kJobLimitMs / 1000.0));
  // The order of a cancel: the source stops, the output is told.
  source.stop();
  output->setCancelled(true);
  ASSERT_TRUE(output->outputFinishedEvent().waitFor(kJobLimitMs));
  EXPECT_TRUE(output->result().cancelled());
  ASSERT_TRUE(source.waitForCompletionFor(kJobLimitMs));
  // The output is released before the encoder it was given, and both before the folder is checked.
  output.reset();
  encoder.reset();
  EXPECT_TRUE(m_dir.entries().empty()) << "neither a partial media file nor a temporary file";
}

// A width of 1 << 20 is one the video encoder refuses; the job must then fail with a message that
// contains "cannot be encoded" instead of finishing with sound only.
TEST_F(NorvaleAvEncoderTest, AProfileItsEncoderRefusesFailsTheJobInsteadOfFinishingWithoutVideo) {
  SyntheticAVSource::Shape shape;
  shape.frames = 10;
  shape.seconds = 0.4;
  SyntheticAVSource source(shape);
  std::unique_ptr<NorvaleAvEncoder> encoder =
      MakeProfile(m_factory.createAvEncoder(), "Huge", 1 << 20, 240, 25, 300000, 64000);
  std::unique_ptr<HFrameOutput> output = StartJob(source, *encoder, "refused.fwf");
  ASSERT_TRUE(output->outputFinishedEvent().waitFor(kJobLimitMs));
  EXPECT_TRUE(output->failed());
  EXPECT_NE(output->result().message().find("cannot be encoded"), std::string::npos) << output->result().message();
  output.reset();
  EXPECT_TRUE(m_dir.entries().empty()) << "neither a partial media file nor a temporary file";
}

TEST_F(NorvaleAvEncoderTest, WritesAProfileAsAPlainOggFileThatDecodes) {
  // Made by the factory's second encoder operation, the one a const factory has.
  std::unique_ptr<NorvaleAvEncoder> owned = WebProfile(std::as_const(m_factory).createAvEncoder());
  // A raw pointer is kept because ownership moves into the Ogg output below; the pointer is used
  // only until output.reset().
  NorvaleAvEncoder* encoder = owned.get();
  EXPECT_EQ(encoder->userValue(), 0);
  // 5 << 40 needs more than 32 bits, so the user value has to keep all 64.
  encoder->setUserValue(std::int64_t{5} << 40);
  EXPECT_EQ(encoder->userValue(), std::int64_t{5} << 40);
  EXPECT_FALSE(encoder->noStreamLeft());
  encoder->setSource(&m_clip);
  const std::string path = m_dir.file("web.ogg");
  std::unique_ptr<aeSimpleOggOutput> output = m_factory.createOggOutput(path, std::move(owned));
  m_clip.run();
  output->start();
  ASSERT_TRUE(output->outputFinishedEvent().waitFor(kJobLimitMs)) << "the job did not finish";
  ASSERT_TRUE(output->result().ok()) << output->result().message();
  // Once the job has finished, none of the encoder's streams is left.
  EXPECT_TRUE(encoder->noStreamLeft());
  ASSERT_TRUE(m_clip.waitForCompletionFor(kJobLimitMs));
  output.reset();

  std::vector<ProbedStream> streams;
  ASSERT_EQ(DecodeStreams(path, &streams), "");
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].codec, "vorbis");
  EXPECT_EQ(streams[0].sampleRate, 44100);
  EXPECT_EQ(streams[0].channels, 2);
  EXPECT_NEAR(static_cast<double>(streams[0].frames), 3.0 * 44100, 2048);
  EXPECT_EQ(streams[1].codec, "theora");
  EXPECT_EQ(streams[1].width, 320);
  EXPECT_EQ(streams[1].height, 240);
  EXPECT_EQ(streams[1].frames, 75);
  std::string duration;
  ASSERT_EQ(
      RunCommand("ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 '" + path + "'", &duration), 0);
  EXPECT_NEAR(std::atof(duration.c_str()), 3.0, 0.1) << duration;
  // The rates match the Web profile: 44100 Hz and 25 fps.
  EXPECT_EQ(CheckPlainOggPageOrder(ReadFileBytes(path), 44100, 25), "");
  EXPECT_EQ(m_dir.entries(), std::vector<std::string>{"web.ogg"});
}

// An encoder with no sub-encoders has no stream left; creating only an audio encoder already gives
// it one.
TEST_F(NorvaleAvEncoderTest, AnEncoderWithoutStreamsHasNoStreamLeft) {
  std::unique_ptr<NorvaleAvEncoder> encoder = m_factory.createAvEncoder();
  EXPECT_TRUE(encoder->noStreamLeft());
  encoder->createAudioEncoder();
  EXPECT_FALSE(encoder->noStreamLeft());
}
