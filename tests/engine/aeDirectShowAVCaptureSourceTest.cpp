// The capture source over the declared test devices (generated in real time,
// and a DV file as a DV camera): binding by position, the capture format's
// rate, the states from idle to stopped, devices that are missing or stop
// delivering, the preview window (drawn without a display here) and the sound
// preview (played through SDL's dummy sound output), and a whole capture job read
// back, decrypted and decoded.
#include "engine/sources/aeDirectShowAVCaptureSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "engine/aeEngineFactory.h"
#include "engine/container/HFrameOutput.h"
#include "engine/encoders/AudioEncoderSettings.h"
#include "engine/encoders/NorvaleAvEncoder.h"
#include "engine/encoders/VideoEncoderSettings.h"
#include "engine/samples/AudioSampleDistributor.h"
#include "engine/samples/VideoSampleDistributor.h"
#include "engine/sources/PreviewWindow.h"
#include "platform/MediaType.h"
#include "platform/capture/CaptureFilter.h"
#include "tests/engine/RecordingConsumers.h"
#include "tests/support/Eventually.h"
#include "tests/support/FfmpegTools.h"
#include "tests/support/HFrameProfiles.h"
#include "tests/support/HFrameTestReader.h"
#include "tests/support/ScopedCaptureDevices.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFiles.h"

namespace {

// Upper bound, in milliseconds, on each wait for a source or an output to finish.
constexpr int64_t kGenerousMs = 60000;
// A tenth of a second or more of the test microphones' sound.
constexpr int64_t kSomeSound = 16384;

}  // namespace

class aeDirectShowAVCaptureSourceTest : public ::testing::Test {
 protected:
  // Position 0 binds the first device of a kind, positions from 1 name the devices in the order
  // added here, and -1 leaves that kind out. The binding test relies on this order.
  void SetUp() override {
    devices.addCamera("Camera A", 320, 240, "25");
    devices.addCamera("Camera B", 160, 120, "30000/1001");
    devices.addMicrophone("Microphone A", 44100, 2);
    devices.addMicrophone("Microphone B", 22050, 1);
  }
  // Only sets the positions; each test still calls build() to bind the devices.
  std::unique_ptr<aeDirectShowAVCaptureSource> source(int32_t video, int32_t audio) {
    auto made = std::make_unique<aeDirectShowAVCaptureSource>(factory.context());
    made->setVideoDeviceIndex(video);
    made->setAudioDeviceIndex(audio);
    return made;
  }
  // Recorders are attached only to the kinds the source has.
  void connect(aeDirectShowAVCaptureSource& s) {
    if (s.hasVideo()) s.videoDistributor()->addConsumer(&video);
    if (s.hasAudio()) s.audioDistributor()->addConsumer(&audio);
  }
  // Connects the recorders, runs `s` until it completes by itself, and lets the
  // recorders take all it delivered. False when it did not complete in time.
  bool RunToCompletion(aeDirectShowAVCaptureSource& s) {
    connect(s);
    s.run();
    // On a timeout the recorders are left unfinished, and the caller's assertion stops the test.
    if (!s.waitForCompletionFor(kGenerousMs)) return false;
    video.finish();
    audio.finish();
    return true;
  }
  // The DV cameras read this file, so deleting it before a run makes the device fail to open.
  std::string dvFile() { return dir.file("camera.dv"); }

  // Members are destroyed in reverse order, so the declared devices outlast the factory and the
  // recorders.
  ScopedCaptureDevices devices;
  TestTempDir dir;
  aeEngineFactory factory;
  RecordingVideoConsumer video;
  RecordingAudioConsumer audio;
};

TEST_F(aeDirectShowAVCaptureSourceTest, ANewSourceIsIdleAndTakesLiveInputByItsTimeStamps) {
  std::unique_ptr<aeAVCaptureSource> s = factory.createCaptureSource();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->progressPercent(), -1);
  EXPECT_EQ(s->duration(), -1.0);
  EXPECT_EQ(s->currentPosition(), 0.0);
  EXPECT_EQ(s->clipStart(), -1);
  EXPECT_EQ(s->clipEnd(), -1);
  EXPECT_EQ(s->defaultVideoRatePolicy(), 1);
  EXPECT_EQ(s->defaultAudioGapPolicy(), 1);
  EXPECT_EQ(s->videoDeviceIndex(), -1);
  EXPECT_EQ(s->audioDeviceIndex(), -1);
  EXPECT_FALSE(s->previewEnabled() || s->audioPreviewEnabled() || s->previewOnly());
  EXPECT_FALSE(s->isPreviewing() || s->isCapturing());
  EXPECT_FALSE(s->hasVideo() || s->hasAudio());
}

TEST_F(aeDirectShowAVCaptureSourceTest, StopBeforeRunDoesNothingAndNothingIsWaitedFor) {
  auto s = source(0, 0);
  s->build();
  s->stop();
  EXPECT_EQ(s->duration(), -1.0);
  EXPECT_FALSE(s->sourceDurationSetEvent().isSet());
  // Nothing has run, so even a zero-length wait reports completion. The duration stays -1 and its
  // event stays unset.
  EXPECT_TRUE(s->waitForCompletionFor(0));
  EXPECT_FALSE(s->isCapturing());
}

TEST_F(aeDirectShowAVCaptureSourceTest, TheFrameRateIsWholeFramesOfTheCaptureFormat) {
  struct Case {
    dsl::REFERENCE_TIME frameTime;
    dsl::Guid formatType;
    size_t bytes;
    int64_t rate;
  };
  // Frame times are in 100-nanosecond units, and the rate is 10,000,000 divided by the frame time,
  // truncated: 333667 gives 29.97 and so 29, 333333 gives 30, and 166833 gives 59. An 87-byte
  // VideoInfo block, a sound format type, or a frame time of zero or below gives 0.
  const Case cases[] = {{333667, dsl::FORMAT_VideoInfo, 88, 29},   {400000, dsl::FORMAT_VideoInfo, 88, 25},
                        {333333, dsl::FORMAT_VideoInfo2, 112, 30}, {166833, dsl::FORMAT_VideoInfo, 88, 59},
                        {400000, dsl::FORMAT_VideoInfo, 87, 0},    {400000, dsl::FORMAT_WaveFormatEx, 88, 0},
                        {0, dsl::FORMAT_VideoInfo, 88, 0},         {-5, dsl::FORMAT_VideoInfo, 88, 0}};
  for (const Case& c : cases) {
    dsl::MediaType format = dsl::MediaType::Video(dsl::MEDIASUBTYPE_IYUV, 320, 240, c.frameTime);
    format.formattype = c.formatType;
    format.format.resize(c.bytes);
    EXPECT_EQ(aeDirectShowAVCaptureSource::frameRateOf(format), c.rate) << c.frameTime << " " << c.bytes;
  }
}

TEST_F(aeDirectShowAVCaptureSourceTest, BuildBindsDevicesByPositionWithAutoTheFirst) {
  struct Case {
    int32_t video, audio;
    const char* videoName;
    const char* audioName;
    bool videoRenderer, audioRenderer;
  };
  // Positions 0 and 1 both bind the first device. Only -1 leaves a kind out entirely, so hasVideo
  // or hasAudio is false only in those cases.
  const Case cases[] = {{0, 0, "Camera A", "Microphone A", true, true},
                        {2, 2, "Camera B", "Microphone B", true, true},
                        {1, -1, "Camera A", nullptr, true, false},
                        {-1, 1, nullptr, "Microphone A", false, true},
                        // Positions that name no device leave their parts unconnected.
                        {3, 7, nullptr, nullptr, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.video << "," << c.audio);
    auto s = source(c.video, c.audio);
    s->build();
    EXPECT_EQ(s->videoCaptureFilter() ? s->videoCaptureFilter()->device().name : std::string(),
              c.videoName ? std::string(c.videoName) : std::string());
    EXPECT_EQ(s->audioCaptureFilter() ? s->audioCaptureFilter()->device().name : std::string(),
              c.audioName ? std::string(c.audioName) : std::string());
    EXPECT_EQ(s->hasVideo(), c.videoRenderer);
    EXPECT_EQ(s->hasAudio(), c.audioRenderer);
    EXPECT_FALSE(s->isDv());
    EXPECT_FALSE(s->hasVbiOrCaptionPin());
  }
}

TEST_F(aeDirectShowAVCaptureSourceTest, ADvCameraWithAutoSoundTakesItsSoundFromItsOwnStream) {
  // While dv is in scope its devices replace the fixture's: position 1 is the DV camera, and
  // position 1 for sound is "Microphone".
  ScopedCaptureDevices dv;
  dv.addDvCamera("DV Camera", dvFile());
  dv.addMicrophone("Microphone");
  auto automatic = source(1, 0);
  automatic->build();
  EXPECT_TRUE(automatic->isDv());
  EXPECT_EQ(automatic->audioCaptureFilter(), nullptr) << "no sound device is bound";
  // With sound on automatic the DV camera still gives the source sound, although no sound device
  // is bound.
  ASSERT_TRUE(automatic->hasAudio());
  // The DV file ends after two seconds, as a camera that is unplugged.
  ASSERT_TRUE(RunToCompletion(*automatic));
  // Two seconds at 25 frames a second is 50 frames. The sound bytes divided by four are compared
  // with two seconds at 48000 frames a second, allowing 2000 either way.
  EXPECT_EQ(video.record().samples, 50);
  EXPECT_EQ(video.record().width, 720);
  EXPECT_NEAR(static_cast<double>(audio.record().bytes) / 4, 2.0 * 48000, 2000);
  EXPECT_NEAR(automatic->duration(), 2.0, 0.05);

  // Choosing the microphone's position binds it even alongside a DV camera.
  auto chosen = source(1, 1);
  chosen->build();
  ASSERT_NE(chosen->audioCaptureFilter(), nullptr);
  EXPECT_EQ(chosen->audioCaptureFilter()->device().name, "Microphone");
}

TEST_F(aeDirectShowAVCaptureSourceTest, CaptureRunsUntilStoppedAndTakesTheLaterLastSampleAsItsDuration) {
  // Camera B and Microphone A.
  auto s = source(2, 1);
  s->build();
  connect(*s);
  s->run();
  EXPECT_TRUE(s->isCapturing());
  // The device's 30000/1001 frames a second, in whole frames.
  EXPECT_EQ(s->videoDistributor()->frameRate(), 29.0);
  EXPECT_FALSE(s->waitForCompletionFor(300)) << "live input does not end by itself";
  // With the 300 ms wait above, about one second runs before the stop, and the duration check
  // allows 0.3 s either way.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  // A stop from another thread ends a wait for completion.
  auto waiting = std::async(std::launch::async, [&] { return s->waitForCompletionFor(kGenerousMs); });
  // The stop runs on its own thread and is joined before waiting.get(), so the wait started
  // earlier has to end because of that stop.
  std::thread([&] { s->stop(); }).join();
  ASSERT_TRUE(waiting.get());
  EXPECT_FALSE(s->isCapturing());
  EXPECT_TRUE(s->sourceDurationSetEvent().isSet());
  // Sample times are in 100-nanosecond units, so multiplying by 1e-7 gives seconds. The duration
  // is the later of the two streams' last samples.
  const double last = std::max(s->videoDistributor()->lastSampleTime(), s->audioDistributor()->lastSampleTime()) * 1e-7;
  EXPECT_DOUBLE_EQ(s->duration(), last);
  EXPECT_NEAR(s->duration(), 1.0, 0.3);
  video.finish();
  audio.finish();
  EXPECT_EQ(video.record().ends, 1);
  EXPECT_EQ(video.record().width, 160);
  EXPECT_EQ(audio.record().sampleRate, 44100);
  EXPECT_TRUE(s->result().ok()) << s->result().message();
}

TEST_F(aeDirectShowAVCaptureSourceTest, MissingDevicesStillGiveAStartAndAnEnd) {
  // Position 5 names no device on either side, yet the recorders still see their streams start and
  // end, and the duration is 0.
  auto s = source(5, 5);
  s->build();
  ASSERT_TRUE(RunToCompletion(*s));
  EXPECT_EQ(video.record().begins, 1);
  EXPECT_EQ(video.record().ends, 1);
  EXPECT_EQ(audio.record().ends, 1);
  EXPECT_EQ(s->duration(), 0.0);
  EXPECT_TRUE(s->result().ok());
}

TEST_F(aeDirectShowAVCaptureSourceTest, ADeviceThatStopsDeliveringEndsTheCaptureWithAMessage) {
  // short_lived replaces the fixture's devices, so position 0 picks this camera. Its generated
  // picture runs for 0.6 seconds in real time and then stops.
  ScopedCaptureDevices short_lived;
  dsl::CaptureDevice camera = dsl::VirtualCaptureDeviceBackend::TestCamera("Unplugged Camera", 64, 48, "25");
  camera.url = "testsrc=size=64x48:rate=25:duration=0.6,realtime";
  short_lived.add(ScopedCaptureDevices::Kind::Video, camera);
  auto s = source(0, -1);
  s->build();
  ASSERT_TRUE(RunToCompletion(*s));
  EXPECT_FALSE(s->isCapturing());
  EXPECT_NEAR(s->duration(), 0.6, 0.05);
  EXPECT_EQ(s->result().message(), "The capture device \"Unplugged Camera\" stopped delivering.");
}

TEST_F(aeDirectShowAVCaptureSourceTest, ADeviceGoneBeforeTheCaptureStartsEndsItAtOnceWithAMessage) {
  ScopedCaptureDevices dv;
  dv.addDvCamera("DV Camera", dvFile());
  auto s = source(1, 0);
  s->build();
  ASSERT_NE(s->videoCaptureFilter(), nullptr);
  // Unplugged between choosing it and capturing.
  ASSERT_EQ(std::remove(dvFile().c_str()), 0);
  // run still completes by itself: both recorders get an end, the duration is 0, and the result
  // carries the failure.
  ASSERT_TRUE(RunToCompletion(*s));
  EXPECT_EQ(video.record().ends, 1);
  EXPECT_EQ(audio.record().ends, 1);
  EXPECT_EQ(s->duration(), 0.0);
  EXPECT_EQ(s->result().message(), "The capture device \"DV Camera\" could not be opened.");
}

TEST_F(aeDirectShowAVCaptureSourceTest, ThePreviewOptionCannotBeClearedWhileTheGraphRuns) {
  auto s = source(1, -1);
  s->setPreviewEnabled(true);
  s->build();
  s->clearPreviewOption();
  EXPECT_FALSE(s->previewEnabled());
  s->run();
  // While the graph runs, clearing the option throws std::logic_error. The stop afterwards ends
  // the run.
  EXPECT_THROW(s->clearPreviewOption(), std::logic_error);
  s->stop();
}

TEST_F(aeDirectShowAVCaptureSourceTest, ThePreviewShowsTheCameraUntilTheCaptureTakesOverAndGoesWithTheSource) {
  // Dummy SDL drivers let the window and the sound preview run without a display or a sound
  // device.
  ScopedEnv headless("SDL_VIDEODRIVER", "dummy");
  ScopedEnv sound("SDL_AUDIODRIVER", "dummy");
  PreviewWindow& window = PreviewWindow::instance();
  {
    auto s = source(1, 1);
    s->setPreviewEnabled(true);
    s->setAudioPreviewEnabled(true);
    s->build();
    connect(*s);
    s->startPreview();
    ASSERT_TRUE(s->isPreviewing());
    EXPECT_FALSE(s->isCapturing());
    EXPECT_TRUE(window.windowExists());
    EXPECT_TRUE(window.status().ok()) << window.status().message();
    EXPECT_EQ(window.windowTitle(), "Framewell Preview");
    int32_t width = 0, height = 0;
    window.windowSize(&width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    EXPECT_TRUE(Eventually([&] { return window.picturesDrawn() > 3; }));
    // The microphone plays on the sound output from its own output.
    EXPECT_FALSE(s->noPreviewPin());
    EXPECT_TRUE(Eventually([&] { return s->soundPreviewBytesPlayed() > kSomeSound; }));

    // The capture stops the preview, takes it down and shows it again beside
    // the capture; the sound now hangs off a tee of what the encoders get.
    s->run();
    EXPECT_FALSE(s->isPreviewing());
    EXPECT_TRUE(s->isCapturing());
    EXPECT_TRUE(window.windowExists());
    EXPECT_TRUE(s->noPreviewPin());
    EXPECT_TRUE(Eventually([&] { return window.picturesDrawn() > 3; }));
    EXPECT_TRUE(Eventually([&] { return s->soundPreviewBytesPlayed() > kSomeSound; }));
    EXPECT_TRUE(Eventually([&] { return video.record().samples > 3; }));
    s->stop();
    video.finish();
    audio.finish();
    EXPECT_GT(video.record().samples, 3) << "the encoders had the capture";
    EXPECT_GT(audio.record().bytes, kSomeSound) << "and its sound";
    EXPECT_TRUE(s->result().ok()) << s->result().message();
  }
  // The source is gone here, and the shared window has stopped with it.
  EXPECT_FALSE(window.isRunning());
  EXPECT_FALSE(window.windowExists());
}

TEST_F(aeDirectShowAVCaptureSourceTest, WithoutASoundOutputTheSoundPreviewIsSilentAndTheCaptureGoesOn) {
  struct Case {
    const char* driver;
    bool plays;
  };
  // The dummy driver plays the sound preview, while a driver name SDL does not know leaves it
  // silent. The capture must go on either way.
  for (const Case& c : {Case{"dummy", true}, Case{"no-such-sound-system", false}}) {
    SCOPED_TRACE(c.driver);
    ScopedEnv sound("SDL_AUDIODRIVER", c.driver);
    RecordingAudioConsumer heard;
    // The mono microphone: the encoders take it as stereo, and so does the
    // preview beside them.
    auto s = source(-1, 2);
    s->setAudioPreviewEnabled(true);
    s->build();
    // heard is the only recorder, attached straight to the sound distributor because there is no
    // video.
    s->audioDistributor()->addConsumer(&heard);
    s->run();
    ASSERT_TRUE(s->isCapturing());
    EXPECT_TRUE(Eventually([&] { return heard.record().bytes > kSomeSound; }));
    if (c.plays) {
      EXPECT_TRUE(Eventually([&] { return s->soundPreviewBytesPlayed() > kSomeSound; }));
    }
    s->stop();
    heard.finish();
    if (!c.plays) {
      // With no sound output, not one byte is played. This is checked only after the stop.
      EXPECT_EQ(s->soundPreviewBytesPlayed(), 0);
    }
    // The mono 22050 Hz microphone comes through with two channels.
    EXPECT_EQ(heard.record().channels, 2);
    EXPECT_EQ(heard.record().ends, 1);
    EXPECT_GT(s->duration(), 0.0);
    EXPECT_TRUE(s->result().ok()) << s->result().message();
  }
}

TEST_F(aeDirectShowAVCaptureSourceTest, WithoutADisplayThePreviewSaysWhyAndTheCaptureGoesOn) {
  ScopedEnv headless("SDL_VIDEODRIVER", "no-such-display");
  auto s = source(1, -1);
  s->setPreviewEnabled(true);
  s->build();
  connect(*s);
  s->run();
  ASSERT_TRUE(s->isCapturing());
  PreviewWindow& window = PreviewWindow::instance();
  EXPECT_FALSE(window.windowExists());
  // rfind with a start of 0 matches only at the beginning, so this checks the opening words of the
  // message.
  EXPECT_EQ(window.status().message().rfind("The preview window could not be opened", 0), 0u)
      << window.status().message();
  EXPECT_TRUE(Eventually([&] { return video.record().samples > 3; }));
  s->stop();
  EXPECT_TRUE(s->result().ok()) << s->result().message();
}

TEST_F(aeDirectShowAVCaptureSourceTest, ThePreviewsStateIsReadableFromAnyThreadWhileItComesAndGoes) {
  ScopedEnv headless("SDL_VIDEODRIVER", "dummy");
  PreviewWindow& window = PreviewWindow::instance();
  std::atomic<bool> done{false};
  std::atomic<int64_t> running{0}, stopped{0};
  // The watcher reads the window's state in a tight loop on its own thread while the preview
  // starts and stops. The counters record which states it saw.
  std::thread watcher([&] {
    while (!done.load()) {
      (window.isRunning() ? running : stopped).fetch_add(1);
      (void)window.windowExists();
      (void)window.status();
      std::this_thread::yield();
    }
  });
  for (int round = 0; round < 2; ++round) {
    auto s = source(1, -1);
    s->setPreviewEnabled(true);
    s->build();
    s->startPreview();
    EXPECT_TRUE(window.isRunning());
    const int64_t before = running.load();
    // In each round the watcher must see the window running at least once before the preview
    // stops.
    EXPECT_TRUE(Eventually([&] { return running.load() > before; }));
    s->stopPreview();
    EXPECT_FALSE(window.isRunning());
  }
  const int64_t before = stopped.load();
  // After the last stop it must also see the window stopped at least once.
  EXPECT_TRUE(Eventually([&] { return stopped.load() > before; }));
  done.store(true);
  watcher.join();
}

TEST_F(aeDirectShowAVCaptureSourceTest, APreviewStoppedBeforeCapturingLeavesNoWindow) {
  ScopedEnv headless("SDL_VIDEODRIVER", "dummy");
  auto s = source(1, -1);
  s->setPreviewEnabled(true);
  s->build();
  s->startPreview();
  ASSERT_TRUE(PreviewWindow::instance().windowExists());
  PreviewWindow::instance().setVisible(false);
  // The shown state is polled after each change rather than read at once.
  EXPECT_TRUE(Eventually([] { return !PreviewWindow::instance().windowShown(); }));
  PreviewWindow::instance().setVisible(true);
  EXPECT_TRUE(Eventually([] { return PreviewWindow::instance().windowShown(); }));
  s->stopPreview();
  EXPECT_FALSE(s->isPreviewing());
  EXPECT_FALSE(PreviewWindow::instance().isRunning());
  EXPECT_FALSE(PreviewWindow::instance().windowExists());
}

TEST_F(aeDirectShowAVCaptureSourceTest, TwoSecondsCapturedIntoOneProfileReadBackAndDecode) {
  auto s = source(1, 1);
  s->build();
  // Camera A at 25 frames a second and Microphone A at 44100 Hz feed one content written to
  // capture.fwf.
  std::unique_ptr<HFrameOutput> output = factory.createHFrameFileOutput(dir.file("capture.fwf"));
  std::unique_ptr<NorvaleAvEncoder> encoder = factory.createAvEncoder();
  encoder->createAudioEncoder("live");
  encoder->createVideoEncoder("live");
  VideoEncoderSettings& v = encoder->videoSettings();
  v.setWidth(320);
  v.setHeight(240);
  v.setBitrate(300000);
  v.setFrameRate(25.0);
  AudioEncoderSettings& a = encoder->audioSettings();
  a.setMaxBitrate(64000);
  a.setNominalBitrate(64000);
  a.setMinBitrate(64000);
  a.setSampleRate(44100);
  a.setChannels(2);
  encoder->setName("live");
  encoder->setSource(s.get());
  // applySourceDefaults takes the source's two policies, which start at 1 as the first test shows.
  encoder->applySourceDefaults();
  EXPECT_EQ(encoder->videoRatePolicy(), 1);
  EXPECT_EQ(encoder->audioGapPolicy(), 1);
  output->addContent(encoder.get(), dir.path());

  s->run();
  output->start();
  // The output must still be running after 2000 ms, which gives the two seconds the duration check
  // expects before the stop.
  EXPECT_FALSE(output->outputFinishedEvent().waitFor(2000));
  s->stop();
  ASSERT_TRUE(output->outputFinishedEvent().waitFor(kGenerousMs));
  ASSERT_TRUE(output->result().ok()) << output->result().message();
  ASSERT_TRUE(s->waitForCompletionFor(kGenerousMs));
  output.reset();
  EXPECT_NEAR(s->duration(), 2.0, 0.3);
  // The last sample times give the seconds each stream actually carried, and the decoded frame
  // counts are measured against them.
  const double videoSeconds = s->videoDistributor()->lastSampleTime() * 1e-7;
  const double audioSeconds = s->audioDistributor()->lastSampleTime() * 1e-7;

  HFrameTestFile file;
  const std::string ogg = dir.file("live.ogg");
  std::vector<ProbedStream> streams;
  // Decodes content 0 of the file into an Ogg file and probes its streams. The sound stream comes
  // first.
  ASSERT_EQ(DecodeProfile(dir.file("capture.fwf"), 0, ogg, &file, &streams), "");
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].codec, "vorbis");
  // Vorbis frames may be off by a tenth of a second's worth, and Theora frames by three.
  EXPECT_NEAR(static_cast<double>(streams[0].frames), audioSeconds * 44100, 0.1 * 44100);
  EXPECT_EQ(streams[1].codec, "theora");
  EXPECT_EQ(streams[1].width, 320);
  EXPECT_NEAR(static_cast<double>(streams[1].frames), videoSeconds * 25, 3);
  std::string rate;
  ASSERT_EQ(RunCommand("ffprobe -v error -select_streams v -show_entries stream=r_frame_rate -of csv=p=0 '" + ogg + "'",
                       &rate),
            0);
  // The encoder's 25 frames a second must reach the Ogg file as 25/1.
  EXPECT_EQ(rate.substr(0, 4), "25/1");
}
