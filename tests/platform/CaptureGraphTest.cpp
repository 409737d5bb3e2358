// Capture devices in the media graph: the device lists, capture filters and
// their outputs, the builder's pin categories, interfaces and disconnection,
// live capture from the test devices (generated in real time), a device's
// channels mixed down to the connected count, and the sound preview on SDL's
// dummy sound output.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/capture/AvCaptureDeviceBackend.h"
#include "platform/capture/CaptureFilter.h"
#include "platform/capture/StreamConfig.h"
#include "platform/graph/AudioRenderer.h"
#include "platform/graph/CaptureGraphBuilder.h"
#include "platform/graph/FilterGraph.h"
#include "platform/graph/VideoRenderer.h"
#include "tests/platform/RecordingRenderer.h"
#include "tests/support/Eventually.h"
#include "tests/support/ScopedCaptureDevices.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMedia.h"

using Kind = RecordingRenderer::Kind;
using DeviceKind = dsl::CaptureDeviceBackend::Kind;

namespace {

// Drives capture devices through the filter graph. Each test builds a device description (a
// generated test camera or microphone, a DV file device, or a system device), binds it to a
// CaptureFilter, and adds that filter to the fixture's graph. It then connects the filter's
// category outputs to RecordingRenderers or to the graph's own renderers through the
// CaptureGraphBuilder, which SetUp binds to the same graph. Live runs go Run, a bounded
// WaitForCompletion, then Stop, and only after that are the recorders' counters read under their
// locks. kGenerousMs bounds the waits on devices that do end.
constexpr int64_t kGenerousMs = 60000;

// Returns null when Create fails. The EXPECT records the failure with the device's URL, since an
// ASSERT could not return a value here; callers that need a filter ASSERT_NE on the result.
std::unique_ptr<dsl::CaptureFilter> Bind(const dsl::CaptureDevice& device) {
  std::unique_ptr<dsl::CaptureFilter> filter;
  EXPECT_EQ(dsl::CaptureFilter::Create(device, &filter), dsl::S_OK) << device.url;
  return filter;
}

// The level, as a share of full scale, of the tone at `frequency` in channel
// `channel` of the first `frames` frames of interleaved 16-bit sound: one bin
// of its transform, so the frames must hold whole cycles of the tone.
double ToneLevel(const std::vector<uint8_t>& pcm, int channels, int channel, int frames, double frequency, int rate) {
  // Correlates the channel with a cosine and a sine at the tone's frequency. Over whole cycles, a
  // tone of amplitude A sums to a magnitude of A·frames/2, so 2·hypot/frames gives A, and dividing
  // by 32768 gives its share of full scale.
  double re = 0, im = 0;
  for (int i = 0; i < frames; ++i) {
    int16_t sample = 0;
    // Frame i of channel c starts at byte (i·channels + c)·2, and memcpy reads the 16-bit sample
    // whatever its alignment. pcm must hold at least frames·channels·2 bytes.
    std::memcpy(&sample, pcm.data() + (static_cast<size_t>(i) * channels + channel) * 2, 2);
    const double phase = 2 * M_PI * frequency * i / rate;
    re += sample * std::cos(phase);
    im += sample * std::sin(phase);
  }
  return 2 * std::hypot(re, im) / frames / 32768.0;
}

}  // namespace

// Each test gets a fresh graph and builder. Capture filters are handed to the graph through add,
// while renderers are test locals added by pointer.
class CaptureGraphTest : public ::testing::Test {
 protected:
  dsl::FilterGraph graph;
  dsl::CaptureGraphBuilder builder;

  void SetUp() override { ASSERT_EQ(builder.SetFiltergraph(&graph), dsl::S_OK); }

  // Takes the raw pointer before the unique_ptr moves into the graph, which then owns the filter.
  // The returned pointer is how tests reach the filter afterwards.
  dsl::CaptureFilter* add(std::unique_ptr<dsl::CaptureFilter> filter, const char* name) {
    dsl::CaptureFilter* raw = filter.get();
    EXPECT_EQ(graph.AddFilter(std::unique_ptr<dsl::BaseFilter>(std::move(filter)), name), dsl::S_OK);
    return raw;
  }
  // Adds the renderers and connects the capture outputs of `video` and
  // `audio` (one device may be both) to them.
  void renderCapture(dsl::CaptureFilter* video, dsl::CaptureFilter* audio, RecordingRenderer& picture,
                     RecordingRenderer& sound) {
    // The capture category is asked for with each major type. With one device serving as both, its
    // Capture output goes to picture and its Audio Capture output goes to sound.
    ASSERT_EQ(graph.AddFilter(&picture, "Video Source"), dsl::S_OK);
    ASSERT_EQ(graph.AddFilter(&sound, "Audio Source"), dsl::S_OK);
    ASSERT_EQ(builder.RenderStream(&dsl::PIN_CATEGORY_CAPTURE, &dsl::MEDIATYPE_Video, video, nullptr, &picture),
              dsl::S_OK);
    ASSERT_EQ(builder.RenderStream(&dsl::PIN_CATEGORY_CAPTURE, &dsl::MEDIATYPE_Audio, audio, nullptr, &sound),
              dsl::S_OK);
  }
  // A generated 320×240 camera; rate is a frame-rate string such as "25" or "30000/1001".
  static dsl::CaptureDevice camera(const std::string& rate = "25") {
    return dsl::VirtualCaptureDeviceBackend::TestCamera("Test Camera", 320, 240, rate);
  }
  static dsl::CaptureDevice dvCamera() {
    // These function-local statics are made once per process and shared by every test that asks,
    // so the directory and the DV device outlive each test.
    static TestTempDir dir;
    static const dsl::CaptureDevice device = ScopedCaptureDevices::DvDevice("DV Camera", dir.file("camera.dv"));
    return device;
  }
  // Sound at 44100 frames per second, stereo unless told otherwise.
  static dsl::CaptureDevice microphone(int channels = 2) {
    return dsl::VirtualCaptureDeviceBackend::TestMicrophone("Test Microphone", 44100, channels);
  }
};

TEST_F(CaptureGraphTest, TheSystemListHasNoCameraHereAndNeverTheSilentAlsaDevice) {
  dsl::AvCaptureDeviceBackend system;
  // Assumes the machine running the tests has no camera. Any listed audio device must have a name
  // and must not be the one whose URL is "null".
  EXPECT_TRUE(system.list(DeviceKind::Video).empty()) << "this machine has no camera";
  for (const dsl::CaptureDevice& device : system.list(DeviceKind::Audio)) {
    EXPECT_NE(device.url, "null");
    EXPECT_FALSE(device.name.empty());
  }
}

TEST_F(CaptureGraphTest, InstalledDevicesReplaceTheSystemsAndKeepTheirOrder) {
  // While devices is in scope, Current() lists only the devices it installed, in the order they
  // were added. It lists no audio devices, since none were added.
  ScopedCaptureDevices devices;
  devices.addCamera("First", 64, 48, "25");
  devices.addCamera("Second", 64, 48, "25");
  std::vector<std::string> names;
  for (const auto& d : dsl::CaptureDeviceBackend::Current()->list(DeviceKind::Video)) names.push_back(d.name);
  EXPECT_EQ(names, (std::vector<std::string>{"First", "Second"}));
  EXPECT_TRUE(dsl::CaptureDeviceBackend::Current()->list(DeviceKind::Audio).empty());
}

TEST_F(CaptureGraphTest, AFilterHasTheOutputsOfWhatItsDeviceDelivers) {
  struct Case {
    dsl::CaptureDevice device;
    std::vector<std::string> pins;
    dsl::Guid major;
  };
  // Each case gives the pin names in order and the major type of the first pin; a DV device's
  // first output carries interleaved picture and sound.
  const Case cases[] = {{camera(), {"Capture", "Preview"}, dsl::MEDIATYPE_Video},
                        {microphone(), {"Audio Capture"}, dsl::MEDIATYPE_Audio},
                        {dvCamera(), {"Capture", "Preview", "Audio Capture"}, dsl::MEDIATYPE_Interleaved}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device.url);
    std::unique_ptr<dsl::CaptureFilter> filter = Bind(c.device);
    ASSERT_NE(filter, nullptr);
    std::vector<std::string> pins;
    for (const auto& pin : filter->pins()) pins.push_back(pin->name());
    EXPECT_EQ(pins, c.pins);
    dsl::MediaType format;
    ASSERT_EQ(filter->pins().front()->GetFormat(&format), dsl::S_OK);
    EXPECT_EQ(format.majortype, c.major);
  }
}

TEST_F(CaptureGraphTest, ADeviceThatDoesNotOpenGivesNoFilter) {
  // broken names the lavfi input with a filter that does not exist, so opening it fails. unknown
  // names an input format that is not found, which Create reports as VFW_E_NOT_FOUND.
  dsl::CaptureDevice broken{"Broken", "lavfi", "no_such_filter=1", {}};
  dsl::CaptureDevice unknown{"Unknown", "no-such-demuxer", "x", {}};
  std::unique_ptr<dsl::CaptureFilter> filter;
  EXPECT_TRUE(dsl::Failed(dsl::CaptureFilter::Create(broken, &filter)));
  EXPECT_EQ(dsl::CaptureFilter::Create(unknown, &filter), dsl::VFW_E_NOT_FOUND);
  // After both failed creations the output pointer is left null.
  EXPECT_EQ(filter, nullptr);
}

TEST_F(CaptureGraphTest, TheStreamConfigurationStatesTheDevicesFrameTime) {
  // Frame times count 100 ns units: 1e7/25 = 400000, 1e7·1001/30000 = 333666.67 rounded to 333667,
  // and 1e7/10 = 1000000.
  const std::pair<const char*, dsl::REFERENCE_TIME> rates[] = {{"25", 400000}, {"30000/1001", 333667}, {"10", 1000000}};
  for (const auto& [rate, frameTime] : rates) {
    SCOPED_TRACE(rate);
    dsl::CaptureFilter* filter = add(Bind(camera(rate)), "Video Capture");
    void* found = nullptr;
    ASSERT_EQ(builder.FindInterface(&dsl::PIN_CATEGORY_CAPTURE, &dsl::MEDIATYPE_Video, filter, dsl::IID_IAMStreamConfig,
                                    &found),
              dsl::S_OK);
    dsl::MediaType format;
    ASSERT_EQ(static_cast<dsl::StreamConfig*>(found)->GetFormat(&format), dsl::S_OK);
    dsl::VideoInfoHeader info;
    ASSERT_TRUE(format.videoInfo(&info));
    EXPECT_EQ(info.AvgTimePerFrame, frameTime);
    EXPECT_EQ(info.rcSource.right, 320);
    // Removing the filter at the end of each pass means every pass starts with an empty graph.
    ASSERT_EQ(graph.RemoveFilter(filter), dsl::S_OK);
  }
}

TEST_F(CaptureGraphTest, DriverFeaturesWithoutACounterpartAreNotFound) {
  dsl::CaptureFilter* filter = add(Bind(camera()), "Video Capture");
  for (const dsl::Guid* iid :
       {&dsl::IID_IAMVideoCompression, &dsl::IID_IAMCrossbar, &dsl::IID_IAMTVTuner, &dsl::IID_ISpecifyPropertyPages}) {
    // Starts non-null, so the check below shows that a failed lookup sets the result to null.
    void* found = reinterpret_cast<void*>(1);
    EXPECT_EQ(builder.FindInterface(&dsl::PIN_CATEGORY_CAPTURE, nullptr, filter, *iid, &found), dsl::E_NOINTERFACE);
    EXPECT_EQ(found, nullptr);
  }
  void* found = nullptr;
  // The upstream-only category limits the search to what lies upstream of the filter. A capture
  // filter has nothing there, so the stream configuration that the capture category finds is not
  // returned.
  EXPECT_EQ(builder.FindInterface(&dsl::LOOK_UPSTREAM_ONLY, nullptr, filter, dsl::IID_IAMStreamConfig, &found),
            dsl::E_NOINTERFACE);
  dsl::CapturePin* pin = nullptr;
  // The camera has no VBI or closed-caption outputs.
  for (const dsl::Guid* category : {&dsl::PIN_CATEGORY_VBI, &dsl::PIN_CATEGORY_CC})
    EXPECT_EQ(builder.FindPin(filter, dsl::PinDirection::Output, category, nullptr, false, 0, &pin),
              dsl::VFW_E_NOT_FOUND);
  EXPECT_EQ(builder.FindPin(filter, dsl::PinDirection::Output, &dsl::PIN_CATEGORY_PREVIEW, &dsl::MEDIATYPE_Video, false,
                            0, &pin),
            dsl::S_OK);
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(pin->name(), "Preview");
  // A capture filter has no inputs at all.
  EXPECT_EQ(builder.FindPin(filter, dsl::PinDirection::Input, nullptr, nullptr, false, 0, &pin), dsl::VFW_E_NOT_FOUND);
}

TEST_F(CaptureGraphTest, CategoriesPickTheOutputAndEachConnectsOnce) {
  dsl::CaptureFilter* filter = add(Bind(dvCamera()), "Video Capture");
  RecordingRenderer capture{Kind::kVideo}, sound{Kind::kAudio}, extra{Kind::kVideo};
  ASSERT_NO_FATAL_FAILURE(renderCapture(filter, filter, capture, sound));
  ASSERT_EQ(graph.AddFilter(&extra, "Extra"), dsl::S_OK);
  // The Capture output already feeds capture, so a second sink for the same category and type is
  // refused.
  EXPECT_EQ(builder.RenderStream(&dsl::PIN_CATEGORY_CAPTURE, &dsl::MEDIATYPE_Video, filter, nullptr, &extra),
            dsl::VFW_E_ALREADY_CONNECTED);
  // The DV device delivers pictures 720 wide and stereo sound.
  EXPECT_EQ(capture.width, 720);
  EXPECT_EQ(sound.channels, 2);
  // No sink: pictures and sound go to the graph's own renderers. The device
  // has no preview output of sound: that goes through a tee, and says so.
  EXPECT_EQ(builder.RenderStream(&dsl::PIN_CATEGORY_PREVIEW, &dsl::MEDIATYPE_Video, filter, nullptr, nullptr),
            dsl::S_OK);
  dsl::BaseFilter* renderer = nullptr;
  ASSERT_EQ(graph.FindFilterByName("Video Renderer", &renderer), dsl::S_OK);
  EXPECT_NE(dynamic_cast<dsl::VideoRenderer*>(renderer), nullptr);
  EXPECT_EQ(builder.RenderStream(&dsl::PIN_CATEGORY_PREVIEW, &dsl::MEDIATYPE_Audio, filter, nullptr, nullptr),
            dsl::VFW_S_NOPREVIEWPIN);
  ASSERT_EQ(graph.FindFilterByName("Audio Renderer", &renderer), dsl::S_OK);
  EXPECT_NE(dynamic_cast<dsl::AudioRenderer*>(renderer), nullptr);
  // The sound preview's tee is now connected, so asking for it again is refused.
  EXPECT_EQ(builder.RenderStream(&dsl::PIN_CATEGORY_PREVIEW, &dsl::MEDIATYPE_Audio, filter, nullptr, nullptr),
            dsl::VFW_E_ALREADY_CONNECTED);

  // A file has no categories.
  dsl::BaseFilter* file = nullptr;
  ASSERT_EQ(graph.AddSourceFilter(TestMedia::path("t.avi"), "Source", &file), dsl::S_OK);
  // A file source's outputs carry no pin categories, so a capture-category request fails outright.
  EXPECT_EQ(builder.RenderStream(&dsl::PIN_CATEGORY_CAPTURE, nullptr, file, nullptr, &extra), dsl::E_FAIL);
}

TEST_F(CaptureGraphTest, DisconnectFreesBothEnds) {
  dsl::CaptureFilter* filter = add(Bind(camera()), "Video Capture");
  RecordingRenderer first{Kind::kVideo}, second{Kind::kVideo};
  ASSERT_EQ(graph.AddFilter(&first, "First"), dsl::S_OK);
  ASSERT_EQ(graph.AddFilter(&second, "Second"), dsl::S_OK);
  // This is the camera's Capture output; RenderStream below, with no category or type, connects
  // this same pin.
  dsl::CapturePin* pin = filter->findPin(&dsl::PIN_CATEGORY_CAPTURE, nullptr, false, 0);
  ASSERT_NE(pin, nullptr);
  // Disconnecting a pin that has no connection is reported rather than ignored.
  EXPECT_EQ(graph.Disconnect(pin), dsl::VFW_E_NOT_CONNECTED);
  ASSERT_EQ(builder.RenderStream(nullptr, nullptr, filter, nullptr, &first), dsl::S_OK);
  EXPECT_TRUE(pin->isConnected());
  EXPECT_EQ(graph.connectedTo(pin), &first);
  EXPECT_EQ(graph.Disconnect(pin), dsl::S_OK);
  EXPECT_FALSE(pin->isConnected());
  EXPECT_EQ(graph.connectedTo(pin), nullptr);
  EXPECT_FALSE(graph.isSinkConnected(&first));
  // The freed output connects again, this time to second.
  EXPECT_EQ(builder.RenderStream(nullptr, nullptr, filter, nullptr, &second), dsl::S_OK);
  // Removing the sink takes its connection along.
  ASSERT_EQ(graph.RemoveFilter(&second), dsl::S_OK);
  EXPECT_FALSE(pin->isConnected());
}

TEST_F(CaptureGraphTest, LiveDevicesFeedEveryOutputInRealTimeUntilStopped) {
  // camera and microphone shadow the fixture's helpers here, hence the qualified calls.
  dsl::CaptureFilter* camera = add(Bind(CaptureGraphTest::camera("25")), "Video Capture");
  dsl::CaptureFilter* microphone = add(Bind(CaptureGraphTest::microphone(1)), "Audio Capture");
  RecordingRenderer capture{Kind::kVideo}, sound{Kind::kAudio};
  // A mono microphone is taken as stereo when that is what the renderer wants.
  ASSERT_NO_FATAL_FAILURE(renderCapture(camera, microphone, capture, sound));
  ASSERT_EQ(builder.RenderStream(&dsl::PIN_CATEGORY_PREVIEW, &dsl::MEDIATYPE_Video, camera, nullptr, nullptr),
            dsl::S_OK);
  dsl::BaseFilter* preview = nullptr;
  ASSERT_EQ(graph.FindFilterByName("Video Renderer", &preview), dsl::S_OK);

  // Timed from just before Run, so the bounds below allow for the whole run.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(graph.Run(), dsl::S_OK);
  long code = 0;
  // A live device never completes on its own.
  EXPECT_EQ(graph.WaitForCompletion(1000, &code), dsl::E_ABORT);
  ASSERT_EQ(graph.Stop(), dsl::S_OK);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  // Both recorders are locked in one statement, a then b, before their counters are read.
  std::lock_guard<std::mutex> a(capture.m_lock), b(sound.m_lock);
  // Generated in real time: about one second's worth, not as fast as possible.
  EXPECT_GT(capture.samples, 10);
  // Real-time pacing caps pictures at 25 per elapsed second plus a slack of 3: after 1.1 s, at
  // most 27 + 3 = 30.
  EXPECT_LE(capture.samples, static_cast<int64_t>(seconds * 25) + 3);
  EXPECT_EQ(capture.outOfOrder, 0);
  // Stamps run from zero, 1/25 s apart: with 26 pictures the last starts at 25/25 = 1.0 s, which
  // must hold within 0.05 s.
  EXPECT_NEAR(static_cast<double>(capture.lastStart) / 1e7, static_cast<double>(capture.samples - 1) / 25.0, 0.05);
  // The mono microphone arrives as two channels, the count the connection took.
  EXPECT_EQ(sound.channels, 2);
  // At least a third of a second of sound (14700 frames), and no more than the elapsed time plus
  // 0.2 s at 44100.
  EXPECT_GT(sound.frames(), 44100 / 3);
  EXPECT_LE(static_cast<double>(sound.frames()), (seconds + 0.2) * 44100);
  std::vector<uint8_t> picture;
  int32_t width = 0, height = 0;
  // The graph's own video renderer, added by the preview request, keeps the last picture it drew;
  // its width matches the camera's 320.
  EXPECT_TRUE(static_cast<dsl::VideoRenderer*>(preview)->latestPicture(&picture, &width, &height));
  EXPECT_EQ(width, 320);
  // An empty failure string means the device reported no trouble while it ran.
  EXPECT_EQ(camera->failure(), "");
  EXPECT_EQ(microphone->failure(), "");
}

TEST_F(CaptureGraphTest, TheSoundPreviewPlaysTheCapturedSoundThroughATeeOnTheDefaultOutput) {
  // Sets SDL_AUDIODRIVER for this test's scope, so the audio renderer opens SDL's dummy output
  // instead of a sound device.
  ScopedEnv dummyOutput("SDL_AUDIODRIVER", "dummy");
  dsl::CaptureFilter* microphone = add(Bind(CaptureGraphTest::microphone(1)), "Audio Capture");
  RecordingRenderer sound{Kind::kAudio};
  ASSERT_EQ(graph.AddFilter(&sound, "Audio Source"), dsl::S_OK);
  ASSERT_EQ(builder.RenderStream(&dsl::PIN_CATEGORY_CAPTURE, &dsl::MEDIATYPE_Audio, microphone, nullptr, &sound),
            dsl::S_OK);
  // The capture output is taken: the preview hangs off its tee, in the type
  // the capture took (stereo from the mono device), since one device hands
  // every output the same samples.
  ASSERT_EQ(builder.RenderStream(&dsl::PIN_CATEGORY_CAPTURE, &dsl::MEDIATYPE_Audio, microphone, nullptr, nullptr),
            dsl::VFW_S_NOPREVIEWPIN);
  // The preview pin is found by category and type on the microphone filter, and it bears the
  // capture pin's name plus " Preview".
  dsl::CapturePin* tee = microphone->findPin(&dsl::PIN_CATEGORY_PREVIEW, &dsl::MEDIATYPE_Audio, false, 0);
  ASSERT_NE(tee, nullptr);
  EXPECT_EQ(tee->name(), "Audio Capture Preview");
  // teeSource points at the first pin, the Audio Capture output that feeds both branches.
  EXPECT_EQ(tee->teeSource(), microphone->pins().front().get());
  dsl::WaveFormatEx wave;
  ASSERT_TRUE(tee->connectedType().waveFormat(&wave));
  EXPECT_EQ(wave.nChannels, 2);
  // connectedTo gives the filter at the tee's far end, and the cast confirms it is the graph's own
  // audio renderer.
  auto* output = dynamic_cast<dsl::AudioRenderer*>(graph.connectedTo(tee));
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->graphName(), "Audio Renderer");

  ASSERT_EQ(graph.Run(), dsl::S_OK);
  // The output device is open only while the graph runs.
  EXPECT_TRUE(output->outputOpen());
  // A quarter of a second of the tone (an eighth of full scale), not silence.
  EXPECT_TRUE(Eventually([&] { return output->bytesPlayed() >= 44100; }));
  // 2000 is under half of an eighth of full scale (4096), so silence or near-silence fails the
  // check.
  EXPECT_GT(output->loudestPlayed(), 2000);
  ASSERT_EQ(graph.Stop(), dsl::S_OK);
  EXPECT_FALSE(output->outputOpen()) << "the output is let go with the run";
  std::lock_guard<std::mutex> guard(sound.m_lock);
  EXPECT_GT(sound.frames(), 44100 / 4) << "the capture had its sound all along";
  EXPECT_EQ(microphone->failure(), "");
}

TEST_F(CaptureGraphTest, OneDeviceWithPictureAndSoundFeedsBothFromOneStream) {
  dsl::CaptureFilter* camera = add(Bind(dvCamera()), "Video Capture");
  RecordingRenderer capture{Kind::kVideo}, sound{Kind::kAudio};
  ASSERT_NO_FATAL_FAILURE(renderCapture(camera, camera, capture, sound));
  ASSERT_EQ(graph.Run(), dsl::S_OK);
  long code = 0;
  // The DV device runs out and ends, so the wait completes instead of timing out.
  EXPECT_EQ(graph.WaitForCompletion(kGenerousMs, &code), dsl::S_OK);
  graph.Stop();
  std::lock_guard<std::mutex> a(capture.m_lock), b(sound.m_lock);
  // Expects 50 pictures, one end on each branch, and sound within 2000 frames of 2 × 48000 =
  // 96000.
  EXPECT_EQ(capture.samples, 50);
  EXPECT_EQ(capture.ends, 1);
  EXPECT_NEAR(static_cast<double>(sound.frames()), 2.0 * 48000, 2000);
  EXPECT_EQ(sound.ends, 1);
}

TEST_F(CaptureGraphTest, ADeviceThatStopsDeliveringEndsItsStreamsAndSaysSo) {
  dsl::CaptureDevice shortLived = camera();
  // Swaps in a lavfi test pattern lasting 0.4 s at 25 frames per second, paced in real time. That
  // gives 0.4 × 25 = 10 pictures before the device stops delivering.
  shortLived.url = "testsrc=size=64x48:rate=25:duration=0.4,realtime";
  dsl::CaptureFilter* filter = add(Bind(shortLived), "Video Capture");
  RecordingRenderer capture{Kind::kVideo};
  ASSERT_EQ(graph.AddFilter(&capture, "Video Source"), dsl::S_OK);
  ASSERT_EQ(builder.RenderStream(nullptr, nullptr, filter, nullptr, &capture), dsl::S_OK);
  ASSERT_EQ(graph.Run(), dsl::S_OK);
  long code = 0;
  EXPECT_EQ(graph.WaitForCompletion(kGenerousMs, &code), dsl::S_OK);
  // An ended device gives an ordinary completion, while the reason is kept in failure().
  EXPECT_EQ(code, dsl::EC_COMPLETE);
  EXPECT_EQ(filter->failure(), "The capture device \"Test Camera\" stopped delivering.");
  graph.Stop();
  std::lock_guard<std::mutex> guard(capture.m_lock);
  EXPECT_EQ(capture.ends, 1);
  EXPECT_EQ(capture.samples, 10);
}

TEST_F(CaptureGraphTest, TheSilentAlsaDeviceBindsAndDeliversUntilStopped) {
  // The ALSA device whose URL is "null" is bound directly, though the system list never shows it.
  dsl::CaptureFilter* filter = add(Bind(dsl::CaptureDevice{"Silence", "alsa", "null", {}}), "Audio Capture");
  ASSERT_NE(filter, nullptr);
  RecordingRenderer sound{Kind::kAudio, 0};
  ASSERT_EQ(graph.AddFilter(&sound, "Audio Source"), dsl::S_OK);
  ASSERT_EQ(builder.RenderStream(&dsl::PIN_CATEGORY_CAPTURE, &dsl::MEDIATYPE_Audio, filter, nullptr, &sound),
            dsl::S_OK);
  ASSERT_EQ(graph.Run(), dsl::S_OK);
  long code = 0;
  // The silent device keeps delivering, so a 300 ms wait times out.
  EXPECT_EQ(graph.WaitForCompletion(300, &code), dsl::E_ABORT);
  ASSERT_EQ(graph.Stop(), dsl::S_OK);
  std::lock_guard<std::mutex> guard(sound.m_lock);
  EXPECT_GT(sound.samples, 0);
  EXPECT_EQ(sound.ends, 0) << "a stop is no end of the device";
  EXPECT_EQ(filter->failure(), "");
}

// A microphone with more channels than the renderer takes is mixed down to the
// connected count, as a file's sound is: the usual layout of four by the
// resampler's rules, ten channels without positions dealt to the two sides and
// averaged. Each channel's tone is heard; none is cut.
class CaptureMixDownTest : public CaptureGraphTest, public ::testing::WithParamInterface<int> {};

TEST_P(CaptureMixDownTest, EveryChannelOfTheDeviceIsHeardInTheConnectedCount) {
  // 4 or 10, from the instantiation below.
  const int deviceChannels = GetParam();
  dsl::CaptureFilter* microphone = add(Bind(CaptureGraphTest::microphone(deviceChannels)), "Audio Capture");
  RecordingRenderer sound{Kind::kAudio, 2};
  // keepBytes makes the recorder store the raw interleaved bytes in kept, which ToneLevel reads.
  sound.keepBytes = true;
  ASSERT_EQ(graph.AddFilter(&sound, "Audio Source"), dsl::S_OK);
  ASSERT_EQ(builder.RenderStream(&dsl::PIN_CATEGORY_CAPTURE, &dsl::MEDIATYPE_Audio, microphone, nullptr, &sound),
            dsl::S_OK);
  // Half a second: a whole number of cycles of every tone (220 Hz apart).
  constexpr int kRate = 44100;
  // 22050 frames: 440 Hz makes 220 cycles and each 220 Hz step adds 110, so every tone fits a
  // whole number of cycles.
  constexpr int kFrames = kRate / 2;
  ASSERT_EQ(graph.Run(), dsl::S_OK);
  // The render thread appends to kept, so each poll reads its size under the lock; a frame is 4
  // bytes, two 16-bit channels.
  const bool enough = Eventually([&] {
    std::lock_guard<std::mutex> guard(sound.m_lock);
    return sound.kept.size() >= static_cast<size_t>(kFrames) * 4;
  });
  // Stop comes before the check on enough, so a short run still leaves the graph stopped.
  ASSERT_EQ(graph.Stop(), dsl::S_OK);
  EXPECT_EQ(microphone->failure(), "");
  ASSERT_TRUE(enough);

  std::lock_guard<std::mutex> guard(sound.m_lock);
  ASSERT_EQ(sound.channels, 2);
  for (int c = 0; c < deviceChannels; ++c) {
    // Channel c is expected to carry 440 + 220·c Hz, from 440 Hz up to 2420 Hz for ten channels.
    const double tone = 440 + 220 * c;
    const double level =
        std::max(ToneLevel(sound.kept, 2, 0, kFrames, tone, kRate), ToneLevel(sound.kept, 2, 1, kFrames, tone, kRate));
    // A tone counts as heard at 0.01 of full scale or more.
    EXPECT_GT(level, 0.01) << "the tone of channel " << c << " (" << tone << " Hz)";
  }
  // A frequency of no channel: the tones stay apart.
  EXPECT_LT(ToneLevel(sound.kept, 2, 0, kFrames, 550, kRate), 0.001);
}

// Runs the test once with a four-channel microphone and once with a ten-channel one.
INSTANTIATE_TEST_SUITE_P(Channels, CaptureMixDownTest, ::testing::Values(4, 10));
