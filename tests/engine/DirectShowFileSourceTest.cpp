/*
 * Exercises DirectShowFileSource from probing to delivery. Probing with a FakeMediaDet given a
 * list of streams lets the rules for kind, clip end and frame rate be checked without a file. The
 * test media files are decoded for real into recording consumers, or into the Vorbis and Theora
 * encoders. Consumers are attached to the source's audio and video distributors after open and
 * before run. run returns while delivery continues, and waitForCompletion, waitForCompletionFor
 * and stop let another thread wait for it or end it.
 */
#include "engine/sources/DirectShowFileSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "engine/encoders/TheoraEncoder.h"
#include "engine/encoders/VorbisEncoder.h"
#include "engine/ogg/aeStreamManager.h"
#include "engine/runtime/aeEngineContext.h"
#include "engine/samples/AudioSampleDistributor.h"
#include "engine/samples/VideoSampleDistributor.h"
#include "engine/sources/DirectShowAudioSource.h"
#include "engine/sources/DirectShowVideoSource.h"
#include "engine/streams/aeFileOutputStream.h"
#include "platform/decoding/SourceClock.h"
#include "tests/engine/FakeMediaDet.h"
#include "tests/engine/RecordingConsumers.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMedia.h"

namespace {

// Each source gets one minute to complete in runToEnd.
constexpr int64_t kGenerousMs = 60000;
// Times are in 100-nanosecond units, 1e7 to the second.
constexpr double kSecond = 1e7;
// A path that never exists, for sources whose streams come from FakeMediaDet.
const char* const kNoFile = "/nonexistent/file.avi";

// A source over `path` with recording consumers of its own, for the tests
// that open several files in turn.
struct RecordedSource {
  // The source is opened before the consumers are attached. A failed open is left for the test to
  // observe through what gets delivered.
  RecordedSource(aeEngineContext* context, const std::string& path) : source(context, path) {
    (void)source.open();
    source.audioDistributor()->addConsumer(&sound);
    source.videoDistributor()->addConsumer(&picture);
  }
  RecordingAudioConsumer sound;
  RecordingVideoConsumer picture;
  DirectShowFileSource source;  // last: the consumers outlive it
};

}  // namespace

class DirectShowFileSourceTest : public ::testing::Test {
 protected:
  aeEngineContext context;
  RecordingAudioConsumer audio;
  RecordingVideoConsumer video;

  // The open status is ignored: callers judge the source by what it delivers.
  std::unique_ptr<DirectShowFileSource> open(const std::string& path) {
    auto source = std::make_unique<DirectShowFileSource>(&context, path);
    (void)source->open();
    source->audioDistributor()->addConsumer(&audio);
    source->videoDistributor()->addConsumer(&video);
    return source;
  }
  std::unique_ptr<DirectShowFileSource> probe(std::vector<FakeMediaDet::Stream> streams, bool opens = true,
                                              const std::string& path = kNoFile) {
    auto source = std::make_unique<DirectShowFileSource>(&context, path,
                                                         std::make_unique<FakeMediaDet>(std::move(streams), opens));
    (void)source->open();
    return source;
  }
  static void runToEnd(DirectShowFileSource& source) {
    source.run();
    // Fails the test if the source has not completed within a minute.
    ASSERT_TRUE(source.waitForCompletionFor(kGenerousMs));
  }
};

struct ProbeCase {
  const char* name;
  std::vector<FakeMediaDet::Stream> streams;
  // The kind of the first stream after probing: 1 for video, 0 for audio, -1 for none.
  int kind;
  double clipEnd;
  double frameRate;
  // Whether the window is cut in the renderers instead of by the source. This is expected only
  // when no rate is stated.
  bool inRenderers;
};
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class DirectShowFileSourceProbeTest : public DirectShowFileSourceTest,
                                      public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(DirectShowFileSourceProbeTest, ProbeSetsKindClipEndAndFrameRate) {
  const ProbeCase& c = GetParam();
  auto source = probe(c.streams);
  EXPECT_EQ(source->firstStreamKind(), c.kind);
  EXPECT_DOUBLE_EQ(source->clipEnd(), c.clipEnd);
  // Without a window, the duration equals the clip end.
  EXPECT_DOUBLE_EQ(source->duration(), c.clipEnd);
  EXPECT_DOUBLE_EQ(source->frameRate(), c.frameRate);
  EXPECT_DOUBLE_EQ(source->videoDistributor()->frameRate(), c.frameRate);
  EXPECT_EQ(source->clipsInRenderers(), c.inRenderers);
  // hasVideo and hasAudio are true in every case here, NoStreams included, unlike hasVideoStream
  // and hasAudioStream.
  EXPECT_TRUE(source->hasVideo());
  EXPECT_TRUE(source->hasAudio());
  EXPECT_EQ(source->defaultVideoRatePolicy(), 0);
  EXPECT_EQ(source->defaultAudioGapPolicy(), 0);
}

using S = FakeMediaDet;
// The clip end is the shorter stated length, 18 out of 20 and 18. A length of -1 is unknown and
// skipped. A length of 0.002 s is not taken as the end, which leaves the audio's 2.5. With no
// streams the end is -1 and the rate is 25.
INSTANTIATE_TEST_SUITE_P(
    Rules, DirectShowFileSourceProbeTest,
    ::testing::Values(
        ProbeCase{"VideoLongerThanAudio", {S::Video(20, 30), S::Audio(18)}, 1, 18, 30, false},
        ProbeCase{"AudioLongerThanVideo", {S::Audio(20), S::Video(18, 30)}, 0, 18, 30, false},
        ProbeCase{"UnknownVideoLength", {S::Video(-1, 25), S::Audio(20)}, 1, 20, 25, false},
        ProbeCase{"UnknownAudioLength", {S::Video(20, 25), S::Audio(-1)}, 1, 20, 25, false},
        ProbeCase{"VideoOnly", {S::Video(12, 25)}, 1, 12, 25, false},
        ProbeCase{"AudioOnly", {S::Audio(7)}, 0, 7, 25, false},
        ProbeCase{"FiftyFramesStay", {S::Video(2, 50), S::Audio(2)}, 1, 2, 50, false},
        ProbeCase{"HighSpeedRateStays", {S::Video(2, 1000), S::Audio(2)}, 1, 2, 1000, false},
        ProbeCase{"WildlyShortLengthIsNotTheEnd", {S::Video(0.002, 25), S::Audio(2.5)}, 1, 2.5, 25, false},
        ProbeCase{"NoStatedRateCutsInRenderers", {S::Video(2, 0, dsl::S_FALSE), S::Audio(2)}, 1, 2, 25, true},
        ProbeCase{"NoStreams", {}, -1, -1, 25, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DirectShowFileSourceTest, FileThatDoesNotOpenHasNoStreams) {
  auto source = probe({S::Audio(3)}, false);
  EXPECT_EQ(source->firstStreamKind(), -1);
  EXPECT_FALSE(source->hasAudioStream());
  EXPECT_FALSE(source->hasVideoStream());
  EXPECT_EQ(source->clipEnd(), -1.0);
}

// Building a source reads nothing: the detector is asked only when the
// source is opened, and a source never opened refuses to run.
TEST_F(DirectShowFileSourceTest, BuildingASourceReadsNothingUntilItIsOpened) {
  DirectShowFileSource source(
      &context, kNoFile, std::make_unique<FakeMediaDet>(std::vector<FakeMediaDet::Stream>{S::Video(20, 25)}, true));
  // hasVideo is already true before open, while hasVideoStream waits for the probe.
  EXPECT_TRUE(source.hasVideo());
  EXPECT_FALSE(source.hasVideoStream());
  EXPECT_EQ(source.status().message(), std::string("The source file \"") + kNoFile + "\" has not been opened.");
  ASSERT_TRUE(source.open().ok());
  EXPECT_TRUE(source.hasVideoStream());
  // A second open of the same source fails, and so does opening the missing path with the default
  // detector.
  EXPECT_FALSE(source.open().ok());
  EXPECT_FALSE(DirectShowFileSource(&context, kNoFile).open().ok());
}

TEST_F(DirectShowFileSourceTest, ClipEndZeroKeepsTheProbedEndAndALaterEndStaysWithinIt) {
  auto source = probe({S::Video(20, 25), S::Audio(18)});
  // An end of 0 keeps the probed end of 18 s, so the duration is 18 - 2 = 16.
  source->setWindow(dsl::SourceClock::Window(2.0, 0.0));
  EXPECT_EQ(source->clipEnd(), 18.0);
  EXPECT_EQ(source->duration(), 16.0);
  source->setWindow(dsl::SourceClock::Window(2.0, 12.5));
  EXPECT_EQ(source->clipEnd(), 12.5);
  // The distributors get the window in 100 ns units: 2.0 s is 20000000 and 12.5 s is 125000000.
  EXPECT_EQ(source->videoDistributor()->window(), (dsl::ClipWindow{20000000, 125000000}));
  EXPECT_EQ(source->audioDistributor()->window(), (dsl::ClipWindow{20000000, 125000000}));
  source->setWindow(dsl::SourceClock::Window(2.0, 30.0));  // beyond the media
  // An end past the probed 18 s is clamped to 18.
  EXPECT_EQ(source->clipEnd(), 18.0);
}

TEST_F(DirectShowFileSourceTest, BlackVideoFileBringsItsOwnFrameRate) {
  auto source = probe({S::Video(20, 10), S::Audio(20)});
  EXPECT_EQ(source->videoDistributor()->frameRate(), 10.0);
  source->setBlackVideoFile("sync.bvs");
  // The black video's 25 frames per second replace the probed 10.
  EXPECT_EQ(source->videoDistributor()->frameRate(), 25.0);
}

struct FileCase {
  const char* file;
  double fps;  // 0: no video
  int sampleRate;
  // The length of the file in seconds, used both for the duration and for the delivered amounts.
  double seconds;
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.file; }

class DirectShowFileSourceFileTest : public DirectShowFileSourceTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(DirectShowFileSourceFileTest, DeliversTheWholeFileToTheEncodersAndCompletes) {
  const FileCase& c = GetParam();
  auto source = open(TestMedia::path(c.file));
  EXPECT_NEAR(source->duration(), c.seconds, 0.1);
  runToEnd(*source);
  source->waitForCompletion();  // a later call returns at once

  ConsumerRecord a = audio.record();
  EXPECT_EQ(a.channels, 2);
  EXPECT_EQ(a.sampleRate, c.sampleRate);
  // Sixteen-bit stereo has 4 bytes per frame. 3 s at 44100 Hz is 132300 frames, and 3 percent of
  // that, 3969 frames, is allowed.
  EXPECT_NEAR(static_cast<double>(a.bytes) / 4, c.seconds * c.sampleRate, 0.03 * c.seconds * c.sampleRate);
  EXPECT_LT(std::abs(a.firstStart), 0.1 * kSecond);
  // Exactly one audio sample is flagged, and the stream ends once with nothing out of order.
  EXPECT_EQ(a.flagged, 1);
  EXPECT_EQ(a.ends, 1);
  EXPECT_EQ(a.outOfOrder, 0);
  ConsumerRecord v = video.record();
  EXPECT_EQ(v.begins, 1);
  EXPECT_EQ(v.ends, 1);
  if (c.fps > 0) {
    // 3 s at 25 frames per second is 75 frames, within 2.
    EXPECT_NEAR(static_cast<double>(v.samples), c.seconds * c.fps, 2.0);
    EXPECT_LT(std::abs(v.firstStart), 0.1 * kSecond);
    EXPECT_NEAR(v.frameRate, c.fps, 0.01);
    EXPECT_EQ(v.flagged, 1);
  } else {
    EXPECT_EQ(v.samples, 0);  // started and ended all the same
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, DirectShowFileSourceFileTest,
                         ::testing::Values(FileCase{"t.avi", 25, 44100, 3}, FileCase{"t.mp4", 25, 44100, 3},
                                           FileCase{"t.mov", 25, 44100, 3}, FileCase{"t.mpg", 25, 44100, 3},
                                           FileCase{"t.flv", 25, 44100, 3}, FileCase{"t.3gp", 15, 22050, 3},
                                           FileCase{"t.mp3", 0, 44100, 3}, FileCase{"t.wav", 0, 44100, 3},
                                           FileCase{"t50.mp4", 50, 44100, 2}, FileCase{"six.m4a", 0, 44100, 3}),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           // Test names may not contain '.', so t.avi becomes t_avi.
                           for (char& ch : name)
                             if (ch == '.') ch = '_';
                           return name;
                         });

TEST_F(DirectShowFileSourceTest, ClipWindowDeliversOnlyItWithTimesFromItsStart) {
  auto source = open(TestMedia::path("t.avi"));
  source->setWindow(dsl::SourceClock::Window(1.0, 2.0));
  runToEnd(*source);
  ConsumerRecord a = audio.record();
  // The window from 1.0 to 2.0 s gives exactly one second, 44100 frames of 4 bytes, and the times
  // restart at 0.
  EXPECT_EQ(a.bytes, 44100 * 4);
  EXPECT_EQ(a.firstStart, 0);
  ConsumerRecord v = video.record();
  EXPECT_NEAR(static_cast<double>(v.samples), 25.0, 1.0);
  EXPECT_EQ(v.firstStart, 0);
  // The position is in source time: about 2 s, the window end.
  EXPECT_NEAR(source->currentPosition(), 2.0 * kSecond, 0.05 * kSecond);
}

TEST_F(DirectShowFileSourceTest, WithoutAStatedRateTheRenderersCutTheWindow) {
  // The file's real streams, described as a file that states no frame rate.
  auto source = probe({S::Video(3, 0, dsl::S_FALSE), S::Audio(3)}, true, TestMedia::path("t.avi"));
  ASSERT_TRUE(source->clipsInRenderers());
  EXPECT_NEAR(source->frameRate(), 25.0, 0.01);  // measured
  source->audioDistributor()->addConsumer(&audio);
  source->videoDistributor()->addConsumer(&video);
  source->setWindow(dsl::SourceClock::Window(1.0, 2.0));
  runToEnd(*source);
  ConsumerRecord a = audio.record();
  // Whole blocks, so within one block of a second.
  EXPECT_NEAR(static_cast<double>(a.bytes) / 4, 44100.0, 4096.0);
  // Cut in the renderer, the times keep the source clock and start at or after 1 s.
  EXPECT_GE(a.firstStart, static_cast<int64_t>(1.0 * kSecond));
  EXPECT_EQ(a.flagged, 1);
  ConsumerRecord v = video.record();
  EXPECT_NEAR(static_cast<double>(v.samples), 26.0, 1.0);  // 1.00 to 2.00 inclusive
  EXPECT_EQ(v.ends, 1);
  EXPECT_GT(source->progressPercent(), 0);
}

TEST_F(DirectShowFileSourceTest, AudioOnlyJobTakesBlackVideoWhateverStreamComesFirst) {
  for (const char* file : {"t.avi", "t.mp3"}) {
    RecordedSource opened(&context, TestMedia::path(file));
    // Tried on a file with video and on a sound-only file. Either way the picture comes from the
    // black video file.
    opened.source.setBlackVideoFile(TestMedia::directory() + "/sync.bvs");
    opened.source.setWindow(dsl::SourceClock::Window(0.0, 2.0));
    runToEnd(opened.source);
    ConsumerRecord v = opened.picture.record();
    EXPECT_EQ(v.width, 48) << file;
    EXPECT_EQ(v.height, 32) << file;
    EXPECT_EQ(v.frameRate, 25.0) << file;
    // Two seconds at 25 frames per second is 50 black frames. Their luma is 16, the black level of
    // limited-range video.
    EXPECT_EQ(v.samples, 50) << file;
    EXPECT_EQ(v.firstLuma, 16) << file;
    EXPECT_EQ(v.ends, 1) << file;
    // 2 s of 44100 Hz stereo in 4-byte frames is 352800 bytes.
    EXPECT_EQ(opened.sound.record().bytes, 2 * 44100 * 4) << file;
  }
}

TEST_F(DirectShowFileSourceTest, StopFromAnotherThreadEndsARunningJobAndWakesWaiters) {
  auto source = open(TestMedia::path("long.avi"));
  // Two milliseconds of work per frame keeps the job running when stop is called.
  video.setWork(std::chrono::milliseconds(2));
  source->run();
  auto waiter = std::async(std::launch::async, [&] { source->waitForCompletion(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // After 300 ms the waiter must still be blocked, so it is the stop below that wakes it.
  ASSERT_EQ(waiter.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  EXPECT_FALSE(source->waitForCompletionFor(10));
  const auto stopped = std::chrono::steady_clock::now();
  // stop, called from another thread, must return within five seconds.
  std::thread([&] { source->stop(); }).join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(5));
  ASSERT_EQ(waiter.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(source->waitForCompletionFor(0));
  // A stopped run still flags one sample and ends each stream once.
  for (const ConsumerRecord& r : {audio.record(), video.record()}) {
    EXPECT_GT(r.samples, 0);
    EXPECT_EQ(r.flagged, 1);
    EXPECT_EQ(r.ends, 1);
  }
  EXPECT_LT(video.record().samples, 750);
  source->stop();  // again: nothing more reaches the encoders
  EXPECT_EQ(video.record().flagged, 1);
}

TEST_F(DirectShowFileSourceTest, StopBeforeRunLeavesNothingToWaitFor) {
  auto source = open(TestMedia::path("t.avi"));
  auto waiter = std::async(std::launch::async, [&] { source->waitForCompletion(); });
  source->stop();
  ASSERT_EQ(waiter.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  source->run();  // does nothing now
  EXPECT_TRUE(source->waitForCompletionFor(0));
  // No begin reaches the consumers, because a stop before run means they never start.
  EXPECT_EQ(audio.record().begins, 0);
  EXPECT_EQ(video.record().begins, 0);
}

TEST_F(DirectShowFileSourceTest, BadInputsCompleteWithoutDeliveringAnything) {
  for (const std::string& path :
       {TestMedia::path("text.avi"), TestMedia::path("empty.avi"), TestMedia::path("broken.mp4"),
        TestMedia::path("badaudio.wav"), TestMedia::directory() + "/missing.avi"}) {
    RecordedSource opened(&context, path);
    runToEnd(opened.source);
    // The encoders see a start and an end, so the job cannot hang.
    for (const ConsumerRecord& r : {opened.sound.record(), opened.picture.record()}) {
      // Each consumer sees exactly one begin and one end with no samples, even when open failed.
      EXPECT_EQ(r.begins, 1) << path;
      EXPECT_EQ(r.ends, 1) << path;
      EXPECT_EQ(r.samples, 0) << path;
    }
  }
}

TEST_F(DirectShowFileSourceTest, DamagedFilesDeliverWhatCanBeDecodedAndComplete) {
  struct Case {
    const char* file;
    bool video;
  };
  for (const Case& c : {Case{"truncated.avi", true}, Case{"corrupt.avi", true}}) {
    RecordedSource opened(&context, TestMedia::path(c.file));
    runToEnd(opened.source);
    EXPECT_GT(opened.sound.record().samples, 0) << c.file;
    EXPECT_EQ(opened.sound.record().ends, 1) << c.file;
    EXPECT_EQ(opened.picture.record().ends, 1) << c.file;
    // Whether any frames arrive must match c.video, and at most 76 frames may arrive.
    EXPECT_EQ(opened.picture.record().samples > 0, c.video) << c.file;
    EXPECT_LE(opened.picture.record().samples, 76) << c.file;
  }
}

TEST_F(DirectShowFileSourceTest, SoundEncodedFromTheSourceDecodesToTheWindowsLengthWithNothingRepeated) {
  TestTempDir dir;
  auto source = std::make_unique<DirectShowFileSource>(&context, TestMedia::path("t.avi"));
  ASSERT_TRUE(source->open().ok());
  source->setWindow(dsl::SourceClock::Window(0.5, 2.5));
  VorbisEncoder encoder(&context, "test");
  encoder.setMaxBitrate(128000);
  encoder.setNominalBitrate(128000);
  encoder.setMinBitrate(128000);
  source->audioDistributor()->addConsumer(&encoder);
  aeFileOutputStream file(dir.file("sound.ogg"));
  aeStreamManager manager;
  manager.addStream(&encoder);
  manager.addOutputStream(&file);
  // The manager starts before the source runs. join after runToEnd waits for the encoder's output
  // to be written.
  manager.start();
  runToEnd(*source);
  manager.join();
  ASSERT_TRUE(encoder.status().ok()) << encoder.status().message();

  // Decoded by the ffmpeg tool, not by anything of ours.
  const std::string pcm = dir.file("sound.raw");
  const std::string command =
      "ffmpeg -nostdin -v error -i '" + dir.file("sound.ogg") + "' -f s16le -ac 2 -ar 44100 '" + pcm + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The stereo 16-bit output is 4 bytes per frame. The window from 0.5 to 2.5 s should decode to
  // 88200 frames, within 256.
  const double frames = static_cast<double>(ReadFileBytes(pcm).size()) / 4;
  // The end sample carries no sound of its own: the last block is not heard twice.
  EXPECT_NEAR(frames, 2.0 * 44100, 256.0);
}

TEST_F(DirectShowFileSourceTest, EveryInputTypeEncodesThroughBothEncodersToAPlayableStream) {
  // Decoded by the source, encoded by the real encoders under one stream
  // manager into a plain Ogg file, and read back by the ffprobe tool.
  for (const char* name : {"t.avi", "t.mp4", "t.mov", "t.mpg", "t.flv", "t.3gp"}) {
    TestTempDir dir;
    DirectShowFileSource source(&context, TestMedia::path(name));
    ASSERT_TRUE(source.open().ok()) << name;
    source.setWindow(dsl::SourceClock::Window(0.0, 2.0));
    VorbisEncoder sound(&context, "sound");
    sound.setMaxBitrate(64000);
    sound.setNominalBitrate(64000);
    sound.setMinBitrate(64000);
    sound.setSampleRate(44100);
    sound.setChannels(2);
    TheoraEncoder picture(&context, "picture");
    picture.setWidth(160);
    picture.setHeight(128);
    // The encoder runs at 15 frames per second whatever the source's rate, so 2 s gives 30 frames.
    picture.setFrameRate(15.0);
    picture.setBitrate(200000);
    source.audioDistributor()->addConsumer(&sound);
    source.videoDistributor()->addConsumer(&picture);
    aeFileOutputStream file(dir.file("job.ogg"));
    aeStreamManager manager;
    manager.addStream(&sound);
    manager.addStream(&picture);
    manager.addOutputStream(&file);
    manager.start();
    runToEnd(source);
    manager.join();
    EXPECT_TRUE(sound.status().ok()) << name << ": " << sound.status().message();
    EXPECT_TRUE(picture.status().ok()) << name << ": " << picture.status().message();

    const std::string report = dir.file("report.txt");
    const std::string command =
        "ffprobe -v error -count_frames -show_entries stream=codec_name,nb_read_frames -of csv=p=0 '" +
        dir.file("job.ogg") + "' > '" + report + "'";
    // ffprobe writes one line per stream: the codec name, then the count of decoded frames.
    ASSERT_EQ(std::system(command.c_str()), 0) << name;
    const std::vector<uint8_t> bytes = ReadFileBytes(report);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("vorbis"), std::string::npos) << name << ": " << text;
    const size_t theora = text.find("theora,");
    ASSERT_NE(theora, std::string::npos) << name << ": " << text;
    // 2 s at 15 frames per second, give or take the closing frame.
    const int frames = std::atoi(text.c_str() + theora + 7);
    EXPECT_NEAR(frames, 30, 2) << name << ": " << text;
  }
}
