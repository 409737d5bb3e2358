// The job controller without any window: choosing files, probing inputs through the
// engine, and whole jobs built and run on real media, read back with a reader that
// shares no code with the writer and decoded by the ffmpeg tools.
#include "app/core/abstractMainFrame.h"

#include "app/core/AppPaths.h"
#include "app/core/EngineSupport.h"
#include "app/core/JobRunView.h"
#include "app/core/StreamsTable.h"
#include "engine/aeEngineFactory.h"
#include "engine/runtime/aeEvent.h"
#include "frameWellCommon/desktop/ConfigStore.h"
#include "tests/app/PrintWxString.h"
#include "tests/app/RecordingWebBrowser.h"
#include "tests/app/ScriptedPrompts.h"
#include "tests/support/FfmpegTools.h"
#include "tests/support/HFrameProfiles.h"
#include "tests/support/HFrameTestReader.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMedia.h"

#include <gtest/gtest.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Kind = UserPrompts::Kind;
using Outcome = abstractMainFrame::RunOutcome;
// Every info and error prompt expected below carries this caption, so a box shown under another
// title fails its expectation.
const char kTitle[] = "Framewell Professional Edition v.3";

// What a run shows, and a hook that runs where the window would handle its events.
class RecordingRunView : public JobRunView {
 public:
  void setElapsed(const wxString& time) override { elapsed = time; }
  void setRemaining(const wxString& time) override { remaining = time; }
  void setTotal(const wxString& time) override { total = time; }
  // Each status is kept in order, not only the last one, so a test can check the whole history,
  // such as the growing dots while finalizing or the format of every progress line of a run.
  void setStatus(const wxString& text) override { statuses.push_back(text); }
  void setStatusRed(bool isRed) override { red = isRed; }
  void setGauge(int percent) override { gauge = percent; }
  void setBatchGauge(int percent) override { batchGauge = percent; }
  void setBatchTotal(const wxString& time) override { batchTotal = time; }
  void stopPreview() override { ++previewStops; }
  // A run calls this where a window would handle its events. Tests use the hook to move the clock
  // or to ask for a cancel in the middle of a run.
  void processPendingEvents() override {
    if (onEvents) onEvents();
  }

  wxString elapsed, remaining, total, batchTotal;
  std::vector<wxString> statuses;
  bool red = false;
  // Both gauges start at -1, a value no setter here passes, so a test can tell that a gauge was
  // never touched. A single encoding must leave batchGauge at -1.
  int gauge = -1;
  int batchGauge = -1;
  int previewStops = 0;
  std::function<void()> onEvents;
};

// A clock that stands still until the test moves it; its pauses are short real ones, so
// a run's polls come quickly without spinning.
class ManualClock : public RunClock {
 public:
  // The clock starts at 1000 s. A run started there, whose hook sets 1075, has lasted 75 s, which
  // the report shows as 00:01:15.
  double nowSeconds() override { return now; }
  // The requested length is ignored: every pause is one real millisecond, whatever the run asked
  // for.
  void sleepMs(int) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
  double now = 1000.0;
};

// The controller with the temporary-files directory set directly.
class TestController : public abstractMainFrame {
 public:
  using abstractMainFrame::abstractMainFrame;
  // Writing the protected field directly skips the stored-setting and question path that
  // getTempDir goes through, so no prompt is shown during setup.
  void setTempDir(const wxString& directory) { m_tempDir = directory; }
};

// The first field is always "1" and the fourth is left empty. The rest come from the arguments in
// the order given.
streamProfile Row(const char* name, const char* width, const char* fps, const char* video, const char* audio) {
  return streamProfile{{"1", name, width, "", fps, video, audio}};
}

class abstractMainFrameTest : public ::testing::Test {
 protected:
  // The tmp folder is made before it is handed to the controller, so TemporaryFiles can list it.
  // The clock and the view are bound before any run uses them.
  void SetUp() override {
    fs::create_directory(m_dir.file("tmp"));
    m_controller.initEngineSupport();
    m_controller.setTempDir(m_dir.file("tmp"));
    m_controller.setRunClock(m_clock);
    m_controller.bindProgressControls(m_view);
  }
  // Any scripted prompt that was expected but never shown fails the test here, at its end.
  void TearDown() override { m_prompts.VerifyAllShown(); }

  // A job of `input` into out.fwf with the given ticked rows, "Maintain Aspect Ratio".
  JobSettings Job(const std::string& input, std::vector<streamProfile> rows) {
    JobSettings job;
    job.video.input = input;
    job.video.output = m_dir.file("out.fwf");
    job.video.keepAspect = true;
    // Rows fill the stream slots from the first one on, in order. Slots past the given rows keep
    // their default settings.
    for (size_t i = 0; i < rows.size(); ++i) job.video.streams[i] = rows[i];
    return job;
  }
  // Binds and builds `job` with the controller's own factory; the source size is the
  // probed one.
  void Build(const JobSettings& job, const char* key = nullptr) {
    // The probe comes first so the controller knows the source size before binding and building.
    // With false as the second argument, audio-only is not selected, so a film is built as video.
    m_controller.probeInput(job.video.input, false, nullptr);
    m_controller.bindJobControls(job);
    // Without a key the file is not secured. With one, the file's meta holds use-security and the
    // key itself, as the first whole-job test reads back.
    m_controller.buildJob(m_factory, key);
  }
  // Runs the built job without its HTML page (the page has tests of its own).
  Outcome Run(bool batch = false) { return m_controller.runJob(batch, false, false, false, nullptr); }
  // Runs the built job with its HTML page, opened afterwards when it can be.
  Outcome RunWithPage(bool batch) { return m_controller.runJob(batch, true, false, true, nullptr); }
  // A job of t.avi into site/clip.fwf, so the page and the player's files do not land in
  // the data folder, which is the test's folder itself.
  JobSettings SiteJob() {
    fs::create_directories(m_dir.file("site"));
    JobSettings job = Job(TestMedia::path("t.avi"), {Row("Web", "320", "25", "256", "40")});
    job.video.output = m_dir.file("site/clip.fwf");
    return job;
  }

  // Decodes every profile of the written file: (width, height, audio rate, audio frames)
  // per profile, in content-id order.
  struct Decoded {
    int width, height, sampleRate, channels;
    std::int64_t audioFrames;
    // Only the width is compared, so sorting orders the profiles by encoded width, which is enough
    // to tell apart the rows of one job.
    bool operator<(const Decoded& o) const { return width < o.width; }
  };
  std::vector<Decoded> DecodeOutput(HFrameTestFile* file) {
    // The reader returns an empty message on success and the reason otherwise.
    EXPECT_EQ(ReadHFrameFile(m_dir.file("out.fwf"), file), "");
    std::vector<Decoded> decoded;
    // The loop ends at the first id that has no content.
    for (int id = 0; const HFrameTestContent* av = file->byId(id); ++id) {
      // It also ends at the first content whose encryption-key value reads "<missing>".
      if (av->value("encryption-key") == "<missing>") break;
      // Each profile is decoded into its own file in the test folder, numbered by its id.
      const std::string ogg = m_dir.file("profile" + std::to_string(id) + ".ogg");
      std::vector<ProbedStream> streams;
      EXPECT_EQ(DecodeContent(*file, *av, ogg, &streams), "");
      // A profile must decode to exactly two streams, sound first and picture second; otherwise it
      // is reported and skipped.
      if (streams.size() != 2u) {
        ADD_FAILURE() << "profile " << id << " has " << streams.size() << " streams";
        continue;
      }
      EXPECT_EQ(streams[0].codec, "vorbis");
      EXPECT_EQ(streams[1].codec, "theora");
      // The picture size comes from the second stream, and the rate, channels and frame count from
      // the first.
      decoded.push_back(
          {streams[1].width, streams[1].height, streams[0].sampleRate, streams[0].channels, streams[0].frames});
      fs::remove(ogg);
    }
    return decoded;
  }
  // What the run left in the temporary-files directory.
  std::vector<std::string> TemporaryFiles() { return DirectoryEntries(m_dir.file("tmp")); }
  // After every run, however it ended, the controller must hold no output, no source and no
  // encoders, must have set its finished event, and must have left the tmp folder empty.
  void ExpectJobReleased() {
    EXPECT_EQ(m_controller.getOutput(), nullptr);
    EXPECT_EQ(m_controller.getSource(), nullptr);
    EXPECT_TRUE(m_controller.encoders().empty());
    EXPECT_TRUE(m_controller.finishedEvent()->isSet());
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>()) << "no temporary file stays behind";
  }

  // Members are built in declaration order. Everything m_services refers to is declared above it,
  // and the controller is built from m_services, so it comes after. The configuration sits in a
  // config subfolder so one test can block that folder with a regular file.
  TestTempDir m_dir;
  ScriptedPrompts m_prompts;
  ConfigStore m_config{m_dir.file("config/framewell.conf"), ""};
  EngineSupport m_engine;
  AppPaths m_paths{m_dir.path(), m_dir.path(), m_dir.file("data")};
  RecordingWebBrowser m_browser;
  AppServices m_services{m_prompts, m_config, m_engine, m_paths, m_browser, false};
  TestController m_controller{m_services};
  RecordingRunView m_view;
  ManualClock m_clock;
  aeEngineFactory m_factory;
};

}  // namespace

// ---- Files ------------------------------------------------------------------------------------

TEST_F(abstractMainFrameTest, ChoosingAnInputOffersTheSourceFilesAndGivesTheOutputItsName) {
  // HOME points at the test folder, so the dialog for an empty input can be checked to start
  // there.
  ScopedEnv home("HOME", m_dir.path());
  wxString input;
  wxString output = "/e/out/old.fwf";
  // Choosing an empty name stands for a cancelled dialog.
  m_prompts.Expect(Kind::kChooseFile, "", "Choose your source file name ").Choose("");
  EXPECT_FALSE(m_controller.chooseInputFile(input, output, nullptr));
  EXPECT_EQ(input, "");
  EXPECT_EQ(output, "/e/out/old.fwf") << "a cancelled choice changes nothing";
  const UserPrompts::FileChoice& asked = m_prompts.lastFileChoice();
  EXPECT_EQ(asked.mode, UserPrompts::FileChoice::Mode::kOpen);
  EXPECT_EQ(asked.directory, m_dir.path()) << "an empty input starts in the home folder";
  EXPECT_EQ(asked.fileName, "");
  EXPECT_EQ(asked.wildcard,
            "Files (avi,mpg,mpeg,mov,mp4,3gp,mp3,wav,flv)|*.avi;*.mpg;*.mpeg;*.mov;*.mp4;*.3gp;*.mp3;*.wav;*.flv|"
            "All files (*.*)|*.*");

  // With the output set, the new output keeps the old output's folder, /e/out, and takes the
  // input's name with .fwf: movie.avi becomes /e/out/movie.fwf.
  m_prompts.Expect(Kind::kChooseFile, "", "Choose your source file name ").Choose("/d/in/movie.avi");
  EXPECT_TRUE(m_controller.chooseInputFile(input, output, nullptr));
  EXPECT_EQ(input, "/d/in/movie.avi");
  EXPECT_EQ(output, "/e/out/movie.fwf");

  // With no output, the new one goes beside the input. The dialog starts in /d/in because the
  // input is still /d/in/movie.avi from the step before.
  output = "";
  m_prompts.Expect(Kind::kChooseFile, "", "Choose your source file name ").Choose("/d/in/take");
  EXPECT_TRUE(m_controller.chooseInputFile(input, output, nullptr));
  EXPECT_EQ(m_prompts.lastFileChoice().directory, "/d/in") << "it starts in the input's folder";
  EXPECT_EQ(output, "/d/in/take.fwf") << "a name without a dot keeps it whole";
}

TEST_F(abstractMainFrameTest, ChoosingAnOutputTypesANewNameWithTheMediaExtension) {
  wxString output = "/e/out/old.fwf";
  m_prompts.Expect(Kind::kChooseFile, "", "Set your output file name").Choose("/e/new/clip.fwf");
  m_controller.chooseOutputFile(output, nullptr);
  EXPECT_EQ(output, "/e/new/clip.fwf");
  const UserPrompts::FileChoice& asked = m_prompts.lastFileChoice();
  EXPECT_EQ(asked.mode, UserPrompts::FileChoice::Mode::kSave) << "a new file's name can be typed";
  // The save dialog starts in the current output's folder.
  EXPECT_EQ(asked.directory, "/e/out");
  EXPECT_EQ(asked.wildcard, "fwf files (.fwf)|*.fwf");

  // The extension changes the filter, and an empty choice still leaves the output as it was.
  m_controller.setMediaExtension("jpg");
  m_prompts.Expect(Kind::kChooseFile, "", "Set your output file name").Choose("");
  m_controller.chooseOutputFile(output, nullptr);
  EXPECT_EQ(output, "/e/new/clip.fwf");
  EXPECT_EQ(m_prompts.lastFileChoice().wildcard, "jpg files (.jpg)|*.jpg");
}

// ---- Probe ------------------------------------------------------------------------------------

TEST_F(abstractMainFrameTest, ProbeShowsWhatTheFileHoldsAndTakesItsSize) {
  // True as the second argument offers the audio-only box, so the controller reports audio-only
  // selected even for this film, while the report's audioOnlyTicked stays false.
  const auto report = m_controller.probeInput(TestMedia::path("t.avi"), true, nullptr);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->width, "320");
  EXPECT_EQ(report->height, "240");
  EXPECT_EQ(report->duration, "00:00:03");
  EXPECT_EQ(report->frameRate, "25.00");
  EXPECT_EQ(report->channels, "Stereo");
  EXPECT_EQ(report->sampleRate, "44100");
  EXPECT_TRUE(report->outcome.encodable);
  EXPECT_FALSE(report->outcome.audioOnlyTicked);
  EXPECT_EQ(m_controller.sourceWidth(), 320);
  EXPECT_EQ(m_controller.sourceHeight(), 240);
  EXPECT_TRUE(m_controller.isAudioOnlySelected());

  // A one-channel sound file reports its channels as Mono.
  EXPECT_EQ(m_controller.probeInput(TestMedia::path("t_mono48k.wav"), true, nullptr)->channels, "Mono");
  m_controller.probeInput(TestMedia::path("t.avi"), false, nullptr);
  EXPECT_FALSE(m_controller.isAudioOnlySelected()) << "the box is not shown and enabled";
  // Neither a missing file nor a folder gives a report.
  EXPECT_FALSE(m_controller.probeInput(m_dir.file("none.avi"), true, nullptr).has_value());
  EXPECT_FALSE(m_controller.probeInput(m_dir.path(), true, nullptr).has_value()) << "a folder is no file";
  // The last probed input stays the last one that named a real file, so the failed probes above
  // did not replace it.
  EXPECT_EQ(m_controller.probedInput(), wxString(TestMedia::path("t.avi")))
      << "a path that names no file is not probed";
}

TEST_F(abstractMainFrameTest, ASoundFileBecomesAudioOnlyWhenThatIsPossible) {
  // A sound file without pictures is encodable as audio-only when the box is offered. Its width
  // stays 0 since there is no picture.
  const auto report = m_controller.probeInput(TestMedia::path("t.mp3"), true, nullptr);
  ASSERT_TRUE(report.has_value());
  EXPECT_TRUE(report->outcome.encodable);
  EXPECT_TRUE(report->outcome.audioOnlyTicked);
  EXPECT_EQ(m_controller.sourceWidth(), 0);

  // Without the box, the same sound file cannot be encoded, and the codec message is shown.
  m_prompts.Expect(Kind::kInfo, kTitle, ProbeDecision::codecMessage());
  EXPECT_FALSE(m_controller.probeInput(TestMedia::path("t.mp3"), false, nullptr)->outcome.encodable);
}

TEST_F(abstractMainFrameTest, AnInputThatCannotBeEncodedIsRefusedUntilAnotherProbeSucceeds) {
  // Text, a film without sound, an empty file, a film whose video the engine cannot decode.
  for (const char* name : {"text.avi", "vonly.avi", "empty.avi", "nocodec.avi"}) {
    SCOPED_TRACE(name);
    // The engine's reason may follow, naming the stream it refused.
    m_prompts.ExpectStartingWith(Kind::kInfo, kTitle, ProbeDecision::codecMessage());
    const auto report = m_controller.probeInput(TestMedia::path(name), true, nullptr);
    ASSERT_TRUE(report.has_value());
    EXPECT_FALSE(report->outcome.encodable);
    // The prompts are checked on each pass, so a message from one file cannot count for the next.
    m_prompts.VerifyAllShown();
    // A file that gave neither a picture nor a sound has no rate or channels to show.
    const bool readNothing = std::string(name) == "text.avi" || std::string(name) == "empty.avi";
    EXPECT_EQ(report->frameRate.empty(), readNothing);
    EXPECT_EQ(report->channels.empty(), readNothing);
    EXPECT_EQ(report->sampleRate.empty(), readNothing);

    // The Encode menu item stays usable after a failed probe: the check refuses the file.
    m_controller.bindJobControls(Job(TestMedia::path(name), {Row("Web", "320", "25", "256", "40")}));
    // Validating repeats the message exactly, with no engine reason after it.
    m_prompts.Expect(Kind::kInfo, kTitle, ProbeDecision::codecMessage());
    EXPECT_FALSE(m_controller.validateJob(nullptr));
    m_prompts.VerifyAllShown();
  }
  // A successful probe of a good file clears the refusal, so the same check passes again.
  m_controller.probeInput(TestMedia::path("t.avi"), true, nullptr);
  m_controller.bindJobControls(Job(TestMedia::path("t.avi"), {Row("Web", "320", "25", "256", "40")}));
  EXPECT_TRUE(m_controller.validateJob(nullptr));
}

TEST_F(abstractMainFrameTest, ASourceWhoseClaimsTheEncodersCannotTakeIsRefusedWithItsReason) {
  // A sound file whose header claims one sample a second.
  std::vector<std::uint8_t> wav = ReadFileBytes(TestMedia::path("t.wav"));
  // Bytes 24 to 27 must exist. In the canonical WAV header they hold the sample rate as a
  // little-endian 32-bit number, so 1, 0, 0, 0 reads as 1 Hz.
  ASSERT_GT(wav.size(), 28u);
  wav[24] = 1;
  wav[25] = wav[26] = wav[27] = 0;
  WriteFileBytes(m_dir.file("slow.wav"), wav);
  // The engine's reason follows the codec message after a blank line. Only its ending, with the
  // allowed range, is matched.
  m_prompts.ExpectStartingWith(Kind::kInfo, kTitle, ProbeDecision::codecMessage() + "\n\n")
      .EndingWith("outside 1000 to 384000 Hz.");
  const auto report = m_controller.probeInput(m_dir.file("slow.wav"), true, nullptr);
  ASSERT_TRUE(report.has_value());
  EXPECT_FALSE(report->outcome.encodable);
}

TEST_F(abstractMainFrameTest, AClipWindowPastTheMeasuredEndOfTheProbedInputIsRefused) {
  m_controller.probeInput(TestMedia::path("t.avi"), true, nullptr);
  JobSettings job = Job(TestMedia::path("t.avi"), {Row("Web", "320", "25", "256", "40")});
  // A start of 3 s equals the measured 3 s length of t.avi, so the clip window would be empty.
  job.video.start = "3";
  m_controller.bindJobControls(job);
  m_prompts.Expect(Kind::kError, kTitle, "Start time or End time incorrect");
  EXPECT_FALSE(m_controller.validateJob(nullptr)) << "the 3 s film holds nothing from 3 s on";
  m_prompts.VerifyAllShown();

  job.video.start = "2";
  m_controller.bindJobControls(job);
  EXPECT_TRUE(m_controller.validateJob(nullptr));

  // The end of t.avi says nothing of another file: 5 s is inside the 10 s film.
  job = Job(TestMedia::path("t10.avi"), {Row("Web", "320", "25", "256", "40")});
  job.video.start = "5";
  m_controller.bindJobControls(job);
  EXPECT_TRUE(m_controller.validateJob(nullptr));
}

// ---- Whole jobs -------------------------------------------------------------------------------

TEST_F(abstractMainFrameTest, AFinishedJobWritesEveryTickedProfileAndReportsItsTime) {
  JobSettings job =
      Job(TestMedia::path("t.avi"), {Row("ADSL1", "320", "25", "256", "40"), Row("Modem", "240", "10", "40", "12")});
  // The expiry date is written into the file's meta as day-month-year joined by dashes, as read
  // back below.
  job.video.expireEnabled = true;
  job.video.expireDate = wxDateTime(31, wxDateTime::Dec, 2030);
  Build(job, "a secret phrase");
  EXPECT_EQ(m_controller.streamCount(), 2);
  EXPECT_EQ(m_controller.encodedWidth(), 320);
  EXPECT_EQ(m_controller.encodedHeight(), 240);
  // The crop aspect is the encoded width over the encoded height: 320 / 240.
  EXPECT_DOUBLE_EQ(m_controller.cropAspect(), 320.0 / 240.0);

  // 75 seconds pass before the first poll.
  m_view.onEvents = [&] { m_clock.now = 1075.0; };
  // The clock stands at 1000 when the run starts and is at 1075 from the first poll on, so the
  // report shows 75 s as 00:01:15.
  m_prompts.Expect(Kind::kInfo, kTitle, "Finished Encoding    \n\nTotal Time:     00:01:15");
  EXPECT_EQ(Run(), Outcome::kFinished);
  m_prompts.VerifyAllShown();
  // The run stops the preview exactly once.
  EXPECT_EQ(m_view.previewStops, 1);
  EXPECT_EQ(m_view.total, "00:00:00") << "a single encoding resets the total afterwards";
  EXPECT_EQ(m_view.elapsed, "00:01:15");
  ASSERT_FALSE(m_view.statuses.empty());
  for (const wxString& status : m_view.statuses) {
    // Status lines of the finalizing step are skipped. Every other one must read as a progress
    // line for the two streams.
    if (status.StartsWith("Finalize")) continue;
    EXPECT_TRUE(status.StartsWith("2 Stream(s) : Done ") && status.EndsWith(" %  ")) << status;
  }
  EXPECT_EQ(m_view.batchGauge, -1) << "a single encoding leaves the batch page alone";
  ExpectJobReleased();

  HFrameTestFile file;
  std::vector<Decoded> decoded = DecodeOutput(&file);
  // The first four meta keys must come in this order, whatever follows them.
  const std::vector<std::string> keys = MetaKeys(file.meta);
  ASSERT_GE(keys.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 4),
            (std::vector<std::string>{"vendor", "encoder-version", "encoder-build", "encoder-build-date"}));
  EXPECT_EQ(MetaValue(file.meta, "vendor"), "Brightmoor Works");
  EXPECT_EQ(MetaValue(file.meta, "encoder-version").rfind("Version ", 0), 0u);
  EXPECT_EQ(MetaValue(file.meta, "use-security"), "true");
  EXPECT_EQ(MetaValue(file.meta, "security-key"), "a secret phrase");
  EXPECT_EQ(MetaValue(file.meta, "content-expire-date"), "31-12-2030");
  ASSERT_EQ(decoded.size(), 2u);
  std::sort(decoded.begin(), decoded.end());
  // Modem: 240 wide at the source's aspect, 180 high, raised to 192.
  EXPECT_EQ(decoded[0].width, 240);
  EXPECT_EQ(decoded[0].height, 192);
  EXPECT_EQ(decoded[0].sampleRate, 11025);
  EXPECT_EQ(decoded[0].channels, 1);
  // The decoded sound must last about the film's 3 s at each profile's rate, within 2048 frames.
  EXPECT_NEAR(static_cast<double>(decoded[0].audioFrames), 3.0 * 11025, 2048);
  EXPECT_EQ(decoded[1].width, 320);
  EXPECT_EQ(decoded[1].height, 240);
  EXPECT_EQ(decoded[1].sampleRate, 22050);
  EXPECT_EQ(decoded[1].channels, 2);
  EXPECT_NEAR(static_cast<double>(decoded[1].audioFrames), 3.0 * 22050, 2048);
}

TEST_F(abstractMainFrameTest, ABatchVideoAddsItsTimeToTheBatchAndShowsNoBox) {
  Build(Job(TestMedia::path("t.avi"), {Row("Web", "160", "12.5", "100", "22")}));
  // The 5 s already in the batch plus this video's 75 s give 80 s, shown as 00:01:20.
  m_controller.setBatchSeconds(5);
  m_view.onEvents = [&] { m_clock.now = 1075.0; };
  EXPECT_EQ(Run(true), Outcome::kFinished);
  EXPECT_EQ(m_controller.batchSeconds(), 80);
  EXPECT_EQ(m_view.batchTotal, "00:01:20");
  EXPECT_GE(m_view.batchGauge, 0);
  // Unlike a single encoding, a batch leaves the video's total on show.
  EXPECT_EQ(m_view.total, "00:01:15") << "the batch keeps the video's total on show";
  ExpectJobReleased();
  EXPECT_TRUE(FileExists(m_dir.file("out.fwf")));
}

TEST_F(abstractMainFrameTest, ACancelDuringTheRunStopsItDeletesThePartialFileAndLeavesNothingBehind) {
  for (bool batch : {false, true}) {
    // The job is built again on each pass, because the previous run released it.
    SCOPED_TRACE(batch ? "batch" : "single");
    Build(Job(TestMedia::path("long.avi"),
              {Row("MEGA", "512", "25", "750", "96"), Row("Web", "320", "25", "256", "40")}));
    // Cancelled as soon as the job shows progress: the source is running by then.
    m_controller.setCancelRequested(false);
    // The cancel is asked for only once the gauge has moved, so it lands while the source is
    // running.
    m_view.onEvents = [&] {
      if (m_view.gauge > 0) m_controller.setCancelRequested(true);
    };
    m_prompts.Expect(Kind::kInfo, kTitle, batch ? "Batch Encoding Canceled" : "Encoding Canceled");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(batch), Outcome::kCancelled);
    // long.avi takes far longer to encode than this bound, so finishing within it shows that the
    // cancel ended the run.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60)) << "a cancel ends the run";
    m_prompts.VerifyAllShown();
    EXPECT_GT(m_view.gauge, 0);
    // The gauge must have stopped somewhere between 0 and 100, not at either end.
    EXPECT_LT(m_view.gauge, 100);
    // The partial file is deleted, not left at the output path.
    EXPECT_FALSE(FileExists(m_dir.file("out.fwf")));
    ExpectJobReleased();
  }
}

TEST_F(abstractMainFrameTest, ARerunThatIsCancelledOrFailsLeavesThePreviousFileAsItWas) {
  // The file of an earlier encode, which the user agreed to overwrite.
  const std::string previous = "an earlier encode of this video";
  enum class End { kCancelDuringTheRun, kTemporaryFilesGone, kNoWorker };
  struct Case {
    const char* what;
    End end;
    Outcome outcome;
  };
  const Case cases[] = {
      {"cancelled during the run", End::kCancelDuringTheRun, Outcome::kCancelled},
      {"temporary-files folder gone", End::kTemporaryFilesGone, Outcome::kFailed},
      {"no worker thread", End::kNoWorker, Outcome::kNotStarted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The earlier file is written again on each pass, and the folder listing is taken before
    // anything else changes.
    WriteFileText(m_dir.file("out.fwf"), previous);
    const std::vector<std::string> before = m_dir.entries();
    // The tmp folder is removed before the job is built, so the engine has nowhere to put its
    // files.
    if (c.end == End::kTemporaryFilesGone) fs::remove_all(m_dir.file("tmp"));
    Build(Job(TestMedia::path("long.avi"), {Row("Web", "320", "25", "256", "40")}));
    m_controller.setCancelRequested(false);
    // A hook left from the previous pass would cancel this one too, so it is cleared.
    m_view.onEvents = nullptr;
    // Normal thread creation is put back on each pass, so the failing hook of one case cannot
    // reach the next.
    m_controller.setThreadCreation([](wxThread& thread) { return thread.Create() == wxTHREAD_NO_ERROR; });
    switch (c.end) {
      case End::kCancelDuringTheRun:
        m_view.onEvents = [&] {
          if (m_view.gauge > 0) m_controller.setCancelRequested(true);
        };
        m_prompts.Expect(Kind::kInfo, kTitle, "Encoding Canceled");
        break;
      case End::kTemporaryFilesGone: m_prompts.ExpectStartingWith(Kind::kError, kTitle, "Encoding failed\n\n"); break;
      case End::kNoWorker:
        m_controller.setThreadCreation([](wxThread&) { return false; });
        m_prompts.Expect(Kind::kError, kTitle, "Can't create thread!");
        break;
    }
    EXPECT_EQ(Run(), c.outcome);
    m_prompts.VerifyAllShown();
    // The tmp folder is made again, since the listing taken before the run included it and
    // ExpectJobReleased lists it.
    fs::create_directories(m_dir.file("tmp"));
    // Whether cancelled, failed or never started, the run must leave the earlier file byte for
    // byte.
    EXPECT_EQ(ReadFileText(m_dir.file("out.fwf")), previous);
    EXPECT_EQ(m_dir.entries(), before) << "nothing new beside it";
    ExpectJobReleased();
  }
}

TEST_F(abstractMainFrameTest, ACancelBeforeTheWorkerStartsKeepsTheEngineFromStarting) {
  Build(Job(TestMedia::path("t.avi"), {Row("Web", "320", "25", "256", "40")}));
  // The hook runs before the worker thread exists, so the cancel is already set when the thread
  // starts.
  m_controller.setThreadCreation([&](wxThread& thread) {
    m_controller.setCancelRequested(true);
    return thread.Create() == wxTHREAD_NO_ERROR;
  });
  m_prompts.Expect(Kind::kInfo, kTitle, "Encoding Canceled");
  EXPECT_EQ(Run(), Outcome::kCancelled);
  EXPECT_FALSE(FileExists(m_dir.file("out.fwf")));
  ExpectJobReleased();
}

TEST_F(abstractMainFrameTest, ACancelThatComesAfterTheRunEndedKeepsTheFinishedFile) {
  Build(Job(TestMedia::path("t.avi"), {Row("Web", "320", "25", "256", "40")}));
  // The user answers the cancel question only after the job has finished by itself.
  m_view.onEvents = [&] {
    if (m_controller.isCancelRequested()) return;
    EXPECT_TRUE(m_controller.finishedEvent()->waitFor(120000));
    m_controller.setCancelRequested(true);
  };
  // The clock never moves here, so the total time is zero.
  m_prompts.Expect(Kind::kInfo, kTitle, "Finished Encoding    \n\nTotal Time:     00:00:00");
  EXPECT_EQ(Run(), Outcome::kFinished);
  // A cancel that comes after the job finished still leaves a complete file with its one profile.
  ExpectJobReleased();
  HFrameTestFile file;
  EXPECT_EQ(DecodeOutput(&file).size(), 1u);
}

TEST_F(abstractMainFrameTest, AnOutputThatCannotBeWrittenIsReportedAsAFailure) {
  // Every write to this file fails: the disk is full.
  fs::create_symlink("/dev/full", m_dir.file("out.fwf"));
  Build(Job(TestMedia::path("t.avi"), {Row("Web", "320", "25", "256", "40")}));
  m_prompts.ExpectStartingWith(Kind::kError, kTitle, "Encoding failed\n\n");
  EXPECT_EQ(Run(), Outcome::kFailed);
  m_prompts.VerifyAllShown();
  // The failed run must neither replace the link nor delete what it points to.
  EXPECT_TRUE(fs::is_symlink(m_dir.file("out.fwf"))) << "what stood at the output path stays";
  EXPECT_TRUE(fs::exists("/dev/full"));
  ExpectJobReleased();
}

TEST_F(abstractMainFrameTest, ATemporaryFilesDirectoryThatIsGoneIsReportedAsAFailure) {
  // Gone before the job is built: a folder that goes later no longer matters, since
  // the engine's temporary files, made when the job is built, live without a name.
  fs::remove_all(m_dir.file("tmp"));
  // The job is built without the folder, so the failure shows up when it runs.
  Build(Job(TestMedia::path("t.avi"), {Row("Web", "320", "25", "256", "40")}));
  m_prompts.ExpectStartingWith(Kind::kError, kTitle, "Encoding failed\n\n");
  EXPECT_EQ(Run(), Outcome::kFailed);
  m_prompts.VerifyAllShown();
  EXPECT_FALSE(FileExists(m_dir.file("out.fwf")));
  // The folder is made again so ExpectJobReleased can list it.
  fs::create_directory(m_dir.file("tmp"));
  ExpectJobReleased();
}

TEST_F(abstractMainFrameTest, AWorkerThatCannotBeCreatedReleasesTheJobAndItsFile) {
  Build(Job(TestMedia::path("t.avi"), {Row("Web", "320", "25", "256", "40")}));
  EXPECT_FALSE(FileExists(m_dir.file("out.fwf"))) << "the media file is named only once complete";
  // Creation fails without a thread ever being made.
  m_controller.setThreadCreation([](wxThread&) { return false; });
  m_prompts.Expect(Kind::kError, kTitle, "Can't create thread!");
  EXPECT_EQ(Run(), Outcome::kNotStarted);
  m_prompts.VerifyAllShown();
  EXPECT_FALSE(FileExists(m_dir.file("out.fwf")));
  ExpectJobReleased();
}

TEST_F(abstractMainFrameTest, ProgressShowsElapsedRemainingAndTheStreamsDone) {
  Build(Job(TestMedia::path("t.avi"), {Row("A", "320", "25", "256", "40"), Row("B", "160", "25", "100", "22")}));
  // No run has started, so times count from the clock's zero.
  m_clock.now = 30.0;
  // The call returns the elapsed seconds.
  EXPECT_EQ(m_controller.updateProgress(40, false), 30);
  EXPECT_EQ(m_view.statuses.back(), "2 Stream(s) : Done 40 %  ");
  EXPECT_EQ(m_view.elapsed, "00:00:30");
  EXPECT_EQ(m_view.remaining, "00:00:45");
  EXPECT_EQ(m_view.total, "00:00:30");
  EXPECT_EQ(m_view.gauge, 40);
  EXPECT_EQ(m_view.batchGauge, -1);
  // At 0 % and at 100 % no remaining time is shown.
  for (int percent : {0, 100}) {
    m_controller.updateProgress(percent, false);
    EXPECT_EQ(m_view.remaining, "00:00:00") << percent;
  }
  // With 100 s stored in the batch, the batch total is 100 + 30 = 130 s, shown as 00:02:10.
  m_controller.setBatchSeconds(100);
  m_controller.updateProgress(40, true);
  EXPECT_EQ(m_view.batchGauge, 40);
  EXPECT_EQ(m_view.batchTotal, "00:02:10");

  // Cleaning up a built job that never ran must still release it and leave no output file.
  m_controller.cleanupJob(true);
  EXPECT_FALSE(FileExists(m_dir.file("out.fwf")));
  ExpectJobReleased();
}

TEST_F(abstractMainFrameTest, FinalizingShowsRedDotsAndTheGrowingTotal) {
  int yields = 0;
  m_view.onEvents = [&] { ++yields; };
  // The call is made twice to show it starts over from one dot each time and does not grow from
  // the last call.
  for (int call = 0; call < 2; ++call) {
    m_view.statuses.clear();
    m_controller.showFinalizing("Finalize");
    EXPECT_TRUE(m_view.red);
    // The dots go 1, 3 and 6, and the last line is shown twice.
    EXPECT_EQ(m_view.statuses, (std::vector<wxString>{"Finalize.", "Finalize...", "Finalize......", "Finalize......"}));
  }
  // Three calls of the hook per finalizing give six over the two calls.
  EXPECT_EQ(yields, 6) << "window events are handled between the dots";
  m_clock.now = 20.0;
  m_controller.setBatchSeconds(60);
  // The expected 30 s total equals the clock's 20 s plus the 10 passed in. The batch total adds
  // the stored 60 s to that, giving 90 s, shown as 00:01:30.
  m_controller.updateElapsedWhileFinalizing(10, true);
  EXPECT_EQ(m_view.total, "00:00:30");
  EXPECT_EQ(m_view.batchTotal, "00:01:30");
}

// ---- The HTML page -----------------------------------------------------------------------------

TEST_F(abstractMainFrameTest, AFinishedRunWritesThePageOfItsFileAndOnlyASingleEncodingOpensIt) {
  // The player's archive is placed in the test folder, which serves as the data folder, so it can
  // be copied beside the page.
  WriteFileText(m_dir.file("framewell.jar"), "the player's archive");
  for (bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batch" : "single");
    // The page and the copied archive are removed on each pass, so the batch pass must write and
    // copy them again.
    fs::remove(m_dir.file("site/clip.htm"));
    fs::remove(m_dir.file("site/framewell.jar"));
    Build(SiteJob());
    if (!batch) m_prompts.ExpectStartingWith(Kind::kInfo, kTitle, "Finished Encoding");
    EXPECT_EQ(RunWithPage(batch), Outcome::kFinished);
    m_prompts.VerifyAllShown();
    const std::string page = ReadFileText(m_dir.file("site/clip.htm"));
    EXPECT_NE(page.find("<param name=\"VideoPath\" value=\"clip.fwf\">\r\n"), std::string::npos) << page;
    // The page's size is checked against the encoded 320 × 240, not against anything the row asks
    // for.
    EXPECT_NE(page.find(" width=\"322\" height=\"258\" "), std::string::npos) << "the encoded 320 x 240";
    EXPECT_NE(page.find("<p>Video: clip.fwf&nbsp;&nbsp;Stream: Web</p>"), std::string::npos);
    EXPECT_EQ(ReadFileText(m_dir.file("site/framewell.jar")), "the player's archive");
  }
  // Only the single pass opens the page, so the browser records exactly one address.
  EXPECT_EQ(m_browser.opened, std::vector<wxString>{"file://" + m_dir.file("site/clip.htm")})
      << "a batch never opens the browser";
}

TEST_F(abstractMainFrameTest, NoPageIsWrittenWithoutTheBoxOrAfterACancel) {
  WriteFileText(m_dir.file("framewell.jar"), "the player's archive");
  Build(SiteJob());
  m_prompts.ExpectStartingWith(Kind::kInfo, kTitle, "Finished Encoding");
  // Run passes false for the page, so a finished job writes none.
  EXPECT_EQ(Run(), Outcome::kFinished);
  EXPECT_FALSE(FileExists(m_dir.file("site/clip.htm")));

  Build(SiteJob());
  // A cancel set before the worker exists ends the run with no page and no browser, even though
  // the page was asked for.
  m_controller.setThreadCreation([&](wxThread& thread) {
    m_controller.setCancelRequested(true);
    return thread.Create() == wxTHREAD_NO_ERROR;
  });
  m_prompts.Expect(Kind::kInfo, kTitle, "Encoding Canceled");
  EXPECT_EQ(RunWithPage(false), Outcome::kCancelled);
  EXPECT_FALSE(FileExists(m_dir.file("site/clip.htm")));
  EXPECT_TRUE(m_browser.opened.empty());
}

TEST_F(abstractMainFrameTest, WhatThePageCouldNotDoJoinsTheRunsOneReportOrWaitsForTheBatchsEnd) {
  // The player's archive is not in the data folder: the page is written all the same.
  const std::string missing = "The player's files were not copied beside the HTML page " + m_dir.file("site/clip.htm") +
                              ":\nframewell.jar: it is not in the program's data folder " + m_dir.path();
  Build(SiteJob());
  // In a single encoding, the problem follows the finished report after a blank line, in the same
  // box.
  m_prompts.ExpectStartingWith(Kind::kInfo, kTitle, "Finished Encoding    \n\nTotal Time:     ")
      .EndingWith("\n\n" + missing);
  EXPECT_EQ(RunWithPage(false), Outcome::kFinished);
  m_prompts.VerifyAllShown();
  // Taking the problems again yields nothing, since the report already emptied them.
  EXPECT_TRUE(m_controller.takeWebPageProblems().empty()) << "told once";
  EXPECT_TRUE(FileExists(m_dir.file("site/clip.htm")));
  EXPECT_EQ(m_browser.opened, std::vector<wxString>{"file://" + m_dir.file("site/clip.htm")});

  // A batch keeps them for its end, without a box; its cancel is such an end.
  fs::remove(m_dir.file("site/clip.htm"));
  Build(SiteJob());
  // The batch finishes without any box, keeping the problem for the batch's end.
  EXPECT_EQ(RunWithPage(true), Outcome::kFinished);
  EXPECT_TRUE(FileExists(m_dir.file("site/clip.htm")));
  EXPECT_TRUE(FileExists(m_dir.file("site/clip.fwf")));
  Build(SiteJob());
  m_controller.setThreadCreation([&](wxThread& thread) {
    m_controller.setCancelRequested(true);
    return thread.Create() == wxTHREAD_NO_ERROR;
  });
  // A cancelled batch counts as that end, and its report carries the kept problem.
  m_prompts.Expect(Kind::kInfo, kTitle, "Batch Encoding Canceled\n\n" + missing);
  EXPECT_EQ(RunWithPage(true), Outcome::kCancelled);
  m_prompts.VerifyAllShown();
  EXPECT_TRUE(m_controller.takeWebPageProblems().empty()) << "told once";
  EXPECT_EQ(m_browser.opened.size(), 1u) << "a batch never opens the browser";
}

// ---- Temporary-files directory ---------------------------------------------------------------

TEST_F(abstractMainFrameTest, AStoredTemporaryFilesDirectoryIsTakenWithoutAsking) {
  // A stored folder is returned as it is, with no question asked.
  ASSERT_TRUE(m_config.SetTmpDir("/var/tmp/fw"));
  EXPECT_EQ(m_controller.getTempDir(nullptr), "/var/tmp/fw");
}

TEST_F(abstractMainFrameTest, WithoutADirectoryTheUserIsAskedUntilOneIsStored) {
  // HOME points at the test folder, which answering No stores as the temporary-files folder.
  ScopedEnv home("HOME", m_dir.path());
  const char* question =
      "Your temporary files directory is not defined. Do you want to set it? (if no you mantain default direcotry) ";
  const char* caption = "Framewell temporary files direcotry manager";

  m_prompts.Expect(Kind::kQuestion, caption, question).Answer(false);
  EXPECT_EQ(m_controller.getTempDir(nullptr), wxString(m_dir.path()));
  EXPECT_EQ(m_config.TmpDir(), wxString(m_dir.path())) << "No stores the home folder";
  m_prompts.VerifyAllShown();

  // Yes opens the dialog; a dialog left without storing brings the question back.
  ASSERT_TRUE(m_config.SetTmpDir(""));
  int dialogs = 0;
  // The first dialog stores nothing, so the question is asked a second time. The second dialog
  // stores /chosen, which ends the asking.
  m_controller.setTempDirDialog([&](wxWindow*) {
    if (++dialogs == 2) {
      EXPECT_TRUE(m_config.SetTmpDir("/chosen"));
    }
  });
  m_prompts.Expect(Kind::kQuestion, caption, question).Answer(true);
  m_prompts.Expect(Kind::kQuestion, caption, question).Answer(true);
  EXPECT_EQ(m_controller.getTempDir(nullptr), "/chosen");
  EXPECT_EQ(dialogs, 2);
  m_prompts.VerifyAllShown();

  // The menu command opens the dialog at once and takes what it stored.
  m_controller.setTempDirDialog([&](wxWindow*) { EXPECT_TRUE(m_config.SetTmpDir("/other")); });
  m_controller.chooseTempDir(nullptr);
  EXPECT_EQ(m_controller.tempDir(), "/other");
}

TEST_F(abstractMainFrameTest, AHomeFolderThatCannotBeStoredIsReported) {
  // The configuration's folder cannot be made below a regular file.
  WriteFileText(m_dir.file("config"), "not a folder");
  m_prompts
      .Expect(Kind::kQuestion, "Framewell temporary files direcotry manager",
              "Your temporary files directory is not defined. Do you want to set it? (if no you mantain default "
              "direcotry) ")
      .Answer(false);
  m_prompts.Expect(Kind::kPlain, "Message", "Unable to save default directory!!");
  // When the store fails, the plain message is shown and the returned folder is empty.
  EXPECT_EQ(m_controller.getTempDir(nullptr), "");
}
