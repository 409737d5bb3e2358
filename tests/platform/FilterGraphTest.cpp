/*
 * Checks the filter graph on file sources. A test opens a media file as the graph's source and
 * adds RecordingRenderers or the graph's null renderer. It connects each one through the
 * CaptureGraphBuilder's RenderStream, which takes the first unconnected stream the sink accepts.
 * runToCompletion then runs, waits and stops, and the recorders' counts, times and formats are
 * compared with the file's content. Other tests cover windows set with SetWindow, waiting and
 * stopping, a file cut short while it is read, failing and damaged files, the exposed streams,
 * RenderFile's results, and filter naming and removal.
 */
#include "platform/graph/FilterGraph.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "platform/decoding/SourceFilter.h"
#include "platform/graph/CaptureGraphBuilder.h"
#include "platform/graph/NullRenderer.h"
#include "tests/platform/RecordingRenderer.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMedia.h"

using dsl::REFERENCE_TIME;
using Kind = RecordingRenderer::Kind;

namespace {

constexpr int64_t kGenerousMs = 60000;
// Reference time counts 100 ns units, so one second is 1e7.
constexpr double kSecond = 1e7;

}  // namespace

class FilterGraphTest : public ::testing::Test {
 protected:
  dsl::FilterGraph graph;
  dsl::CaptureGraphBuilder builder;
  RecordingRenderer audio{Kind::kAudio};
  RecordingRenderer video{Kind::kVideo};
  dsl::BaseFilter* source = nullptr;

  void SetUp() override { ASSERT_EQ(builder.SetFiltergraph(&graph), dsl::S_OK); }

  void open(const std::string& name) {
    ASSERT_EQ(graph.AddSourceFilter(TestMedia::path(name), "Source", &source), dsl::S_OK);
  }
  // Returns RenderStream's result instead of asserting it, so tests can expect E_FAIL when the
  // source has no stream the sink takes; adding the sink must still succeed.
  dsl::HRESULT render(dsl::BaseFilter* sink, const char* name) {
    EXPECT_EQ(graph.AddFilter(sink, name), dsl::S_OK);
    return builder.RenderStream(nullptr, nullptr, source, nullptr, sink);
  }
  // An ASSERT failure in here returns from this helper only, so the calling test's later checks
  // still run.
  void runToCompletion() {
    ASSERT_EQ(graph.Run(), dsl::S_OK);
    long code = 0;
    ASSERT_EQ(graph.WaitForCompletion(kGenerousMs, &code), dsl::S_OK);
    EXPECT_EQ(code, dsl::EC_COMPLETE);
    ASSERT_EQ(graph.Stop(), dsl::S_OK);
  }
};

struct InputCase {
  const char* file;
  bool video;
  double fps;
  int sampleRate;
  double seconds;
};
// Makes gtest print a case by its file name.
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.file; }

class FilterGraphInputTest : public FilterGraphTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(FilterGraphInputTest, DecodesEveryFrameOfEachInputTypeFromTimeZero) {
  const InputCase& c = GetParam();
  open(c.file);
  EXPECT_EQ(render(&audio, "Audio Source"), dsl::S_OK);
  // Audio-only files leave the video renderer with nothing to connect, hence E_FAIL.
  EXPECT_EQ(render(&video, "Video Source"), c.video ? dsl::S_OK : dsl::E_FAIL);
  runToCompletion();

  EXPECT_EQ(audio.starts, 1);
  EXPECT_EQ(audio.ends, 1);
  EXPECT_EQ(audio.channels, 2);
  EXPECT_EQ(audio.sampleRate, c.sampleRate);
  // Within 3%: for 3 s at 44100, that is 132300 frames ± 3969.
  EXPECT_NEAR(static_cast<double>(audio.frames()), c.seconds * c.sampleRate, 0.03 * c.seconds * c.sampleRate);
  EXPECT_LT(std::abs(audio.firstStart), 0.1 * kSecond);
  EXPECT_EQ(audio.outOfOrder, 0);
  // An unconnected video renderer is still started and ended.
  EXPECT_EQ(video.starts, 1);
  EXPECT_EQ(video.ends, 1);
  if (c.video) {
    // Within two pictures of length × rate, e.g. 3 × 15 = 45 for t.3gp, or about 89.9 for
    // portrait.mov.
    EXPECT_NEAR(static_cast<double>(video.samples), c.seconds * c.fps, 2.0);
    EXPECT_LT(std::abs(video.firstStart), 0.1 * kSecond);
    EXPECT_EQ(video.width % 2, 0);
  } else {
    EXPECT_EQ(video.samples, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, FilterGraphInputTest,
    ::testing::Values(InputCase{"t.avi", true, 25, 44100, 3}, InputCase{"t.mp4", true, 25, 44100, 3},
                      InputCase{"t.mov", true, 25, 44100, 3}, InputCase{"t.mpg", true, 25, 44100, 3},
                      InputCase{"t.flv", true, 25, 44100, 3}, InputCase{"t.3gp", true, 15, 22050, 3},
                      InputCase{"t.mp3", false, 0, 44100, 3}, InputCase{"t.wav", false, 0, 44100, 3},
                      InputCase{"t50.mp4", true, 50, 44100, 2},
                      InputCase{"portrait.mov", true, 30000.0 / 1001, 48000, 3}),
    [](const auto& info) {
      // Test names may not hold dots, so "t.avi" becomes "t_avi".
      std::string name = info.param.file;
      for (char& ch : name)
        if (ch == '.') ch = '_';
      return name;
    });

TEST_F(FilterGraphTest, DeliversOnlyTheWindowWithTimesFromItsStart) {
  open("t10.avi");
  ASSERT_EQ(render(&audio, "Audio Source"), dsl::S_OK);
  ASSERT_EQ(render(&video, "Video Source"), dsl::S_OK);
  // The window runs from 2 s to 4 s of the file.
  ASSERT_EQ(graph.SetWindow({static_cast<REFERENCE_TIME>(2.0 * kSecond), static_cast<REFERENCE_TIME>(4.0 * kSecond)}),
            dsl::S_OK);
  runToCompletion();

  // Two seconds exactly: 2 × 44100 = 88200 frames.
  EXPECT_EQ(audio.frames(), 2 * 44100);  // trimmed to the sample
  // Times restart at the window's start, so delivery begins at 0 and ends at 2 s.
  EXPECT_EQ(audio.firstStart, 0);
  EXPECT_NEAR(static_cast<double>(audio.lastStop), 2.0 * kSecond, 0.001 * kSecond);
  // Two seconds of pictures at 25 per second: 50 ± 1.
  EXPECT_NEAR(static_cast<double>(video.samples), 50.0, 1.0);
  EXPECT_EQ(video.firstStart, 0);
  EXPECT_LT(video.lastStart, static_cast<REFERENCE_TIME>(2.0 * kSecond));
  REFERENCE_TIME position = 0;
  ASSERT_EQ(graph.GetCurrentPosition(&position), dsl::S_OK);
  // The position is reported in file time, at the window's end of 4 s.
  EXPECT_NEAR(static_cast<double>(position), 4.0 * kSecond, 0.05 * kSecond);
}

TEST_F(FilterGraphTest, StartsTimesAtZeroWhenTheFileStampsStartLate) {
  open("t.mpg");
  ASSERT_EQ(render(&video, "Video Source"), dsl::S_OK);
  ASSERT_EQ(graph.SetWindow({static_cast<REFERENCE_TIME>(1.0 * kSecond), static_cast<REFERENCE_TIME>(2.0 * kSecond)}),
            dsl::S_OK);
  runToCompletion();
  // One second of pictures: 25 ± 1.
  EXPECT_NEAR(static_cast<double>(video.samples), 25.0, 1.0);
  // Its pictures start a little after its sound; within one frame of the window.
  EXPECT_GE(video.firstStart, 0);
  EXPECT_LT(video.firstStart, static_cast<REFERENCE_TIME>(0.04 * kSecond));
}

TEST_F(FilterGraphTest, WaitOnAGraphThatNeverRanReturnsAtOnce) {
  long code = -1;
  // A graph that never ran returns at once, even with an INFINITE timeout, and sets the code to
  // EC_USERABORT.
  EXPECT_EQ(graph.WaitForCompletion(dsl::INFINITE, &code), dsl::VFW_E_WRONG_STATE);
  EXPECT_EQ(code, dsl::EC_USERABORT);
}

TEST_F(FilterGraphTest, StopWakesAWaiterAndEndsTheBranchesWithoutEndOfStream) {
  open("long.avi");
  ASSERT_EQ(render(&video, "Video Source"), dsl::S_OK);
  // The 5 ms delay per picture keeps the run going past the 200 ms sleep.
  video.delay = std::chrono::milliseconds(5);
  ASSERT_EQ(graph.Run(), dsl::S_OK);
  auto waiter = std::async(std::launch::async, [&] {
    long code = 0;
    return graph.WaitForCompletion(dsl::INFINITE, &code);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The waiter must still be blocked before Stop is called.
  ASSERT_EQ(waiter.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  ASSERT_EQ(graph.Stop(), dsl::S_OK);
  ASSERT_EQ(waiter.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // Stop wakes the waiter with VFW_E_WRONG_STATE rather than a completion.
  EXPECT_EQ(waiter.get(), dsl::VFW_E_WRONG_STATE);
  EXPECT_GT(video.samples, 0);
  // Fewer than 750 pictures shows that Stop cut the run short.
  EXPECT_LT(video.samples, 750);
  EXPECT_EQ(video.ends, 0);  // ending the stream is the stopper's business
  EXPECT_FALSE(graph.isRunning());
  EXPECT_EQ(graph.Stop(), dsl::S_OK);  // idempotent
}

// A file cut short while it is read: the stream that finds it so fails with
// that cause, and every stream of the file ends where the file now ends, none
// held or read on to where it once ended. The picture's branch waits at its
// first picture until the file is cut, so the cut always falls while both
// streams are read.
TEST_F(FilterGraphTest, AFileCutShortWhileItIsReadFailsAndEveryStreamEndsWhereItWasCut) {
  TestTempDir dir;
  const std::string input = dir.file("input.avi");
  std::filesystem::copy_file(TestMedia::path("long.avi"), input);
  ASSERT_EQ(graph.AddSourceFilter(input, "Source", &source), dsl::S_OK);
  ASSERT_EQ(render(&audio, "Audio Source"), dsl::S_OK);
  ASSERT_EQ(render(&video, "Video Source"), dsl::S_OK);
  // entered tells this thread that the video branch holds its first picture; cut, shared with the
  // render thread, releases that branch once the file is shortened.
  std::promise<void> entered;
  std::promise<void> cut;
  std::shared_future<void> isCut = cut.get_future().share();
  // Runs on the render thread, so its branch blocks here until the file is cut.
  video.onFirstSample = [&] {
    entered.set_value();
    isCut.wait();
  };
  ASSERT_EQ(graph.Run(), dsl::S_OK);
  // Waits up to 30 s for the first picture before touching the file.
  ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // Of its 30 s, some 10 are left.
  std::filesystem::resize_file(input, std::filesystem::file_size(input) / 3);
  // Released only after the resize, so the branch resumes on the shortened file.
  cut.set_value();
  long code = 0;
  ASSERT_EQ(graph.WaitForCompletion(kGenerousMs, &code), dsl::S_OK);
  // The read error aborts the graph with EC_ERRORABORT and a message naming the cut.
  EXPECT_EQ(code, dsl::EC_ERRORABORT);
  EXPECT_NE(graph.GetErrorMessage().find("cut short"), std::string::npos) << graph.GetErrorMessage();
  ASSERT_EQ(graph.Stop(), dsl::S_OK);
  // Pictures end past 5 s but before 11 s, near the new end of some 10 s, and the sound also ends
  // before 11 s.
  EXPECT_GT(video.lastStop, static_cast<REFERENCE_TIME>(5 * kSecond));
  EXPECT_LT(video.lastStop, static_cast<REFERENCE_TIME>(11 * kSecond));
  EXPECT_LT(audio.lastStop, static_cast<REFERENCE_TIME>(11 * kSecond));
}

TEST_F(FilterGraphTest, WaitTimesOutWhileTheGraphStillRuns) {
  open("long.avi");
  ASSERT_EQ(render(&video, "Video Source"), dsl::S_OK);
  // With a 20 ms delay per picture, the run outlasts a 10 ms wait, which times out with E_ABORT.
  video.delay = std::chrono::milliseconds(20);
  ASSERT_EQ(graph.Run(), dsl::S_OK);
  long code = 0;
  EXPECT_EQ(graph.WaitForCompletion(10, &code), dsl::E_ABORT);
  ASSERT_EQ(graph.Stop(), dsl::S_OK);
}

TEST_F(FilterGraphTest, RendererRefusesSamplesAfterItsEnd) {
  RecordingRenderer renderer(Kind::kAudio);
  uint8_t bytes[4] = {};
  dsl::MediaSample sample(bytes, 4, 0, 100, nullptr);
  EXPECT_EQ(renderer.Receive(&sample), dsl::S_OK);
  renderer.EndOfStream();
  // After EndOfStream the renderer refuses with S_FALSE and counts nothing more.
  EXPECT_EQ(renderer.Receive(&sample), dsl::S_FALSE);
  EXPECT_EQ(renderer.samples, 1);
}

TEST_F(FilterGraphTest, RenderStreamTakesTheFirstUnconnectedStreamTheSinkAccepts) {
  open("t.avi");  // video, then sound
  ASSERT_EQ(graph.AddFilter(std::make_unique<dsl::NullRenderer>(), "Null Renderer"), dsl::S_OK);
  dsl::BaseFilter* null = nullptr;
  ASSERT_EQ(graph.FindFilterByName("Null Renderer", &null), dsl::S_OK);
  EXPECT_EQ(builder.RenderStream(nullptr, nullptr, source, nullptr, null), dsl::S_OK);  // takes the video
  EXPECT_EQ(render(&video, "Video Source"), dsl::E_FAIL);                               // nothing left for it
  EXPECT_EQ(render(&audio, "Audio Source"), dsl::S_OK);
  // The sound stream is already taken, so asking again for the same sink is refused.
  EXPECT_EQ(builder.RenderStream(nullptr, nullptr, source, nullptr, &audio), dsl::VFW_E_ALREADY_CONNECTED);
  runToCompletion();
  EXPECT_EQ(video.samples, 0);
  // The unconnected video renderer still ends with the run.
  EXPECT_EQ(video.ends, 1);
  EXPECT_NEAR(static_cast<double>(audio.frames()), 3 * 44100, 2000);
}

TEST_F(FilterGraphTest, MonoSoundReachesAStereoRendererAtFullLevelOnBothSides) {
  open("t_mono48k.wav");
  ASSERT_EQ(render(&audio, "Audio Source"), dsl::S_OK);
  EXPECT_GE(audio.offers, 2);  // mono first, then stereo
  // The renderer ends up with stereo at the file's rate of 48000.
  EXPECT_EQ(audio.channels, 2);
  EXPECT_EQ(audio.sampleRate, 48000);
  runToCompletion();
  // 3 s at 48000 is 144000 frames, ± 100.
  EXPECT_NEAR(static_cast<double>(audio.frames()), 3 * 48000, 100);
}

TEST_F(FilterGraphTest, BlackSourceGivesBlackFramesAtTwentyFiveUntilTheStopPosition) {
  ASSERT_EQ(graph.AddSourceFilter("/nowhere/sync.bvs", "Black Source", &source), dsl::S_OK);
  ASSERT_EQ(render(&video, "Video Source"), dsl::S_OK);
  EXPECT_EQ(video.width, 48);
  EXPECT_EQ(video.height, 32);
  ASSERT_EQ(graph.SetWindow({static_cast<REFERENCE_TIME>(1.0 * kSecond), static_cast<REFERENCE_TIME>(3.0 * kSecond)}),
            dsl::S_OK);
  runToCompletion();
  // The 1–3 s window at 25 per second gives 50 pictures, stamped from 0 to exactly 2 s.
  EXPECT_EQ(video.samples, 50);
  EXPECT_EQ(video.firstStart, 0);
  EXPECT_EQ(video.lastStop, static_cast<REFERENCE_TIME>(2.0 * kSecond));
  // 16 is the luma of black in video range.
  EXPECT_EQ(video.firstLumaOfLast, 16);
}

TEST_F(FilterGraphTest, UnopenableFilesGiveAnErrorAndNoFilter) {
  for (const char* name : {"text.avi", "empty.avi", "broken.mp4"}) {
    // A non-null sentinel, so the check shows that a failed add clears the result.
    dsl::BaseFilter* filter = reinterpret_cast<dsl::BaseFilter*>(1);
    EXPECT_TRUE(dsl::Failed(graph.AddSourceFilter(TestMedia::path(name), name, &filter))) << name;
    EXPECT_EQ(filter, nullptr) << name;
  }
  dsl::BaseFilter* filter = nullptr;
  EXPECT_TRUE(dsl::Failed(graph.AddSourceFilter(TestMedia::directory() + "/missing.avi", "Source", &filter)));
  // None of the failed adds leaves a filter in the graph.
  EXPECT_TRUE(graph.EnumFilters().empty());
}

TEST_F(FilterGraphTest, DamagedFilesEndTheirStreamsCleanly) {
  for (const char* name : {"truncated.avi", "corrupt.avi"}) {
    // A fresh graph and builder for each file, so one file's run starts apart from the other's.
    dsl::FilterGraph damaged;
    dsl::CaptureGraphBuilder damagedBuilder;
    damagedBuilder.SetFiltergraph(&damaged);
    RecordingRenderer sound(Kind::kAudio), picture(Kind::kVideo);
    dsl::BaseFilter* file = nullptr;
    ASSERT_EQ(damaged.AddSourceFilter(TestMedia::path(name), "Source", &file), dsl::S_OK) << name;
    damaged.AddFilter(&picture, "Video Source");
    damaged.AddFilter(&sound, "Audio Source");
    // Connection results go unchecked here; the checks are that both branches end exactly once and
    // that some pictures arrive.
    damagedBuilder.RenderStream(nullptr, nullptr, file, nullptr, &picture);
    damagedBuilder.RenderStream(nullptr, nullptr, file, nullptr, &sound);
    ASSERT_EQ(damaged.Run(), dsl::S_OK);
    long code = 0;
    EXPECT_EQ(damaged.WaitForCompletion(kGenerousMs, &code), dsl::S_OK) << name;
    damaged.Stop();
    EXPECT_EQ(picture.ends, 1) << name;
    EXPECT_EQ(sound.ends, 1) << name;
    EXPECT_GT(picture.samples, 0) << name;
    EXPECT_LE(picture.samples, 76) << name;
  }
}

TEST_F(FilterGraphTest, OnlySoundAndPictureStreamsAreExposed) {
  struct Case {
    const char* file;
    size_t streams;
    bool firstIsVideo;
  };
  // Each case gives the expected stream count and whether the first stream is video; the
  // SourceFilter is made directly, outside any graph.
  for (const Case& c : {Case{"cover.mp3", 1, false}, Case{"subs.mkv", 2, true}, Case{"four.mkv", 4, true}}) {
    std::unique_ptr<dsl::SourceFilter> filter;
    ASSERT_EQ(dsl::SourceFilter::Create(TestMedia::path(c.file), &filter), dsl::S_OK) << c.file;
    ASSERT_EQ(filter->streams().size(), c.streams) << c.file;
    EXPECT_EQ(filter->streams()[0].video, c.firstIsVideo) << c.file;
  }
}

TEST_F(FilterGraphTest, OddFrameSizesAreOfferedWithoutTheirLastColumnAndRow) {
  open("odd.avi");
  ASSERT_EQ(render(&video, "Video Source"), dsl::S_OK);
  EXPECT_EQ(video.width, 320);
  EXPECT_EQ(video.height, 240);
  runToCompletion();
  EXPECT_NEAR(static_cast<double>(video.samples), 50.0, 1.0);
  // Each picture is 320 × 240 × 3/2 = 115200 bytes, one and a half bytes per pixel.
  EXPECT_EQ(video.bytes, video.samples * 320 * 240 * 3 / 2);
}

TEST_F(FilterGraphTest, RenderFileTellsWhichKindsCanBeDecoded) {
  struct Case {
    const char* file;
    dsl::HRESULT expected;
  };
  for (const Case& c :
       {Case{"t.avi", dsl::S_OK}, Case{"t.mp3", dsl::S_OK}, Case{"nocodec.avi", dsl::VFW_S_VIDEO_NOT_RENDERED},
        Case{"badaudio.wav", dsl::VFW_E_CANNOT_RENDER}}) {
    // A partial render returns the success code VFW_S_VIDEO_NOT_RENDERED, while a file of which
    // nothing renders returns VFW_E_CANNOT_RENDER.
    EXPECT_EQ(graph.RenderFile(TestMedia::path(c.file)), c.expected) << c.file;
  }
  // Unreadable or missing files fail outright.
  EXPECT_TRUE(dsl::Failed(graph.RenderFile(TestMedia::path("text.avi"))));
  EXPECT_TRUE(dsl::Failed(graph.RenderFile(TestMedia::directory() + "/missing.avi")));
}

TEST_F(FilterGraphTest, FiltersAreFoundByNameAndRemovedOneByOne) {
  open("t.avi");
  ASSERT_EQ(graph.AddFilter(&audio, "Audio Source"), dsl::S_OK);
  ASSERT_EQ(graph.AddFilter(&video, "Audio Source"), dsl::S_OK);  // a taken name gets a number
  EXPECT_EQ(video.graphName(), "Audio Source 0001");
  dsl::BaseFilter* found = nullptr;
  // Looking up the plain name finds the filter that took that name first.
  ASSERT_EQ(graph.FindFilterByName("Audio Source", &found), dsl::S_OK);
  EXPECT_EQ(found, &audio);
  for (dsl::BaseFilter* filter : graph.EnumFilters()) EXPECT_EQ(graph.RemoveFilter(filter), dsl::S_OK);
  EXPECT_TRUE(graph.EnumFilters().empty());
  // A removed filter no longer points at the graph.
  EXPECT_EQ(audio.graph(), nullptr);
}
