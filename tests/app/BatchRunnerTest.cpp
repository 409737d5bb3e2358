/*
 * Drives BatchRunner::runBatch against a recording view, a recording progress panel, scripted
 * prompts and a clock that advances only when paused. Each scenario then compares the ordered log
 * of checks, progress texts and encodings with what it expects. The fixture holds one batchState
 * shared by the runner and the test, and rows are appended as settings documents before the run.
 * Repeated presses of the batch button are simulated by calling runBatch again from the view's
 * onEncode hook or the panel's onEvents hook, which the runner reaches while encoding or while
 * polling in pauses. TearDown verifies that every scripted prompt was shown.
 */
#include "app/core/BatchRunner.h"

#include "app/core/AppIdentity.h"
#include "app/core/JobRunView.h"
#include "app/core/VideoSettingsFile.h"
#include "app/core/batchState.h"
#include "tests/app/PrintWxString.h"
#include "tests/app/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Kind = UserPrompts::Kind;
// Title expected on the information, warning and error notices; the start and cancel questions are
// expected under a literal title instead.
const wxString kTitle = AppIdentity::kProductTitle;

// A clock whose time moves only by the pauses taken: a batch's pauses cost nothing.
class SteppingClock : public RunClock {
 public:
  double nowSeconds() override { return now; }
  // Pausing advances the time by exactly the pause, so a run's elapsed time is the sum of its
  // pauses; for example, a 1500 ms pause moves now from 500.0 to 501.5.
  void sleepMs(int milliseconds) override { now += milliseconds / 1000.0; }
  // Starts away from zero, so the tests measure time as now - 500.0.
  double now = 500.0;
};

// Keeps only the totals, the batch gauge and a count of polls. processPendingEvents is where the
// runner yields, so onEvents lets a test act at that moment, for instance by pressing the batch
// button again.
class RecordingProgress : public JobRunView {
 public:
  void setElapsed(const wxString&) override {}
  void setRemaining(const wxString&) override {}
  void setTotal(const wxString& time) override { total = time; }
  void setStatus(const wxString&) override {}
  void setStatusRed(bool) override {}
  void setGauge(int) override {}
  void setBatchGauge(int percent) override { batchGauge = percent; }
  void setBatchTotal(const wxString& time) override { batchTotal = time; }
  void stopPreview() override {}
  void processPendingEvents() override {
    ++polls;
    if (onEvents) onEvents();
  }
  wxString total, batchTotal;
  // Stays at -1 until the runner sets it; after a run it is expected back at 0.
  int batchGauge = -1;
  int polls = 0;
  std::function<void()> onEvents;
};

// The window as a batch run sees it: what it is asked to show, check and encode, in
// order. Rows listed in `failsCheck` fail their check (before the run, or before their
// turn when encoded unchecked).
class RecordingBatchView : public BatchRunView {
 public:
  wxWindow* window() override { return nullptr; }
  void setBatchButtonLabel(const wxString& label) override { buttonLabel = label; }
  void setBatchProgress(const wxString& text) override {
    progress = text;
    // The reset text "Video 0 of 0" is kept in `progress` but left out of the log, so the log
    // holds only the per-row "Video n of m" steps.
    if (text != "Video 0 of 0") log.push_back("progress " + text.ToStdString());
  }
  void enableBatchMenu(bool enabled) override { batchMenu = enabled; }
  void enableMenusForShownPage() override { batchMenu = true; }
  // Counts each hold and each release, so a test can check that a run takes the window exactly
  // once and gives it back once.
  void setBatchRunning(bool running) override {
    held = running;
    ++(running ? holds : releases);
  }
  void clearBatchSelection() override { shown = -1; }
  void showBatchRow(int row) override { shown = row; }
  bool isEncodingRunning() const override { return encodingElsewhere; }
  // Hands over the preview flag and turns it off; restoreSourcePreview sets it again, and after
  // any run the flag must be true.
  bool takeSourcePreview() override {
    const bool was = preview;
    preview = false;
    return was;
  }
  void restoreSourcePreview() override { preview = true; }
  // Records whether the window was held, then checks the shown row, which passes unless its index
  // is in failsCheck.
  bool checkShownJob() override {
    heldWhileWorking.push_back(held);
    log.push_back("check " + std::to_string(shown));
    return failsCheck.count(shown) == 0;
  }
  // With validate set, checks the row first and returns before encoding if it fails. Otherwise it
  // logs the encoding, calls onEncode, where a test may press the button again, and adds 10
  // seconds to the batch total, so three rows give 00:00:30.
  bool encodeShownJob(bool validate) override {
    heldWhileWorking.push_back(held);
    if (validate) {
      log.push_back("check " + std::to_string(shown));
      if (failsCheck.count(shown)) return false;
    }
    log.push_back("encode " + std::to_string(shown));
    if (onEncode) onEncode(shown);
    seconds += 10;
    return true;
  }
  void setJobCancel(bool cancel) override { jobCancel = cancel; }
  bool isJobCancelled() const override { return jobCancel; }
  void setBatchSeconds(int s) override { seconds = s; }
  int batchSeconds() const override { return seconds; }
  // Appends each pending problem to the report with a blank line between them, adding no separator
  // when the report is empty, then clears the list so each problem is told only once.
  wxString withWebPageProblems(const wxString& report) override {
    wxString text = report;
    for (const wxString& problem : pageProblems) text += (text.empty() ? "" : "\n\n") + problem;
    pageProblems.clear();
    return text;
  }

  std::vector<std::string> log;
  // Whether the window was held for the batch at each check and encoding.
  std::vector<bool> heldWhileWorking;
  // Indexes of rows whose check fails.
  std::set<int> failsCheck;
  std::vector<wxString> pageProblems;
  std::function<void(int)> onEncode;
  wxString buttonLabel = "Encode";
  wxString progress;
  int shown = -1;
  int seconds = 0;
  bool batchMenu = true;
  bool encodingElsewhere = false;
  bool preview = true;
  bool jobCancel = false;
  bool held = false;
  int holds = 0;
  int releases = 0;
};

class BatchRunnerTest : public ::testing::Test {
 protected:
  // The runner reads time through the stepping clock, so its pauses advance the clock instead of
  // waiting.
  void SetUp() override { m_runner.setClock(m_clock); }
  void TearDown() override { m_prompts.VerifyAllShown(); }

  // Each pair becomes one settings document with that input and output, appended in order; batch
  // mode is turned on only after all rows are in.
  void AddRows(const std::vector<std::pair<const char*, const char*>>& rows) {
    for (const auto& [input, output] : rows) {
      VideoSettings row;
      row.input = input;
      row.output = output;
      m_batch.appendRow(VideoSettingsFile::createDocument(row));
    }
    m_batch.setBatchMode(true);
  }
  void ThreeRows() { AddRows({{"/in/a.avi", "/out/a.fwf"}, {"/in/b.avi", "/out/b.fwf"}, {"/in/c.avi", "/out/c.fwf"}}); }
  // Scripts both start questions: the first is answered yes, and the second decides whether every
  // row is checked before any encoding.
  void ExpectStart(bool checkFirst) {
    m_prompts.Expect(Kind::kQuestion, "Framewell", "Start Batch encoding ?").Answer(true);
    m_prompts.Expect(Kind::kQuestion, "Framewell", "Perform check on each file ?").Answer(checkFirst);
  }
  // Everything a run puts back once it is over.
  void ExpectIdleAfterRun() {
    EXPECT_FALSE(m_batch.batchRunning());
    EXPECT_FALSE(m_batch.batchCancel());
    EXPECT_FALSE(m_batch.checkRunning());
    // After a run the label reads "Encode Batch", not the "Encode" the view starts with.
    EXPECT_EQ(m_view.buttonLabel, "Encode Batch");
    EXPECT_TRUE(m_view.batchMenu);
    EXPECT_EQ(m_view.progress, "Video 0 of 0");
    // The gauge and both totals are reset rather than left at their last values.
    EXPECT_EQ(m_progress.batchGauge, 0);
    EXPECT_EQ(m_progress.batchTotal, "00:00:00");
    EXPECT_EQ(m_progress.total, "00:00:00");
    EXPECT_TRUE(m_view.preview) << "the preview option is as it was";
  }

  batchState m_batch;
  ScriptedPrompts m_prompts;
  RecordingBatchView m_view;
  RecordingProgress m_progress;
  SteppingClock m_clock;
  // Declared after the members it takes, so those are constructed before it.
  BatchRunner m_runner{m_batch, m_prompts, m_view, m_progress};
};

TEST_F(BatchRunnerTest, CheckedFirstEveryRowIsCheckedThenEachIsEncodedAfterItsPause) {
  ThreeRows();
  ExpectStart(true);
  // Three encodings at 10 seconds each give the 00:00:30 total.
  m_prompts.Expect(Kind::kInfo, kTitle, "Batch encoding finished \n\nTotal time: 00:00:30");
  m_runner.runBatch();
  // With checking first, all three checks come before the first encoding, and no row is checked
  // again at its turn.
  EXPECT_EQ(m_view.log,
            (std::vector<std::string>{"check 0", "check 1", "check 2", "progress Video 1 of 3", "encode 0",
                                      "progress Video 2 of 3", "encode 1", "progress Video 3 of 3", "encode 2"}));
  // One pause for each row, so three pauses of kBatchPauseMs, with 0.1 s of slack.
  EXPECT_NEAR(m_clock.now - 500.0, 3 * BatchRunner::kBatchPauseMs / 1000.0, 0.1) << "a pause before every row";
  ExpectIdleAfterRun();
}

TEST_F(BatchRunnerTest, NotCheckedFirstEachRowIsCheckedBeforeItsTurnAndAFailedOneStopsTheBatch) {
  ThreeRows();
  // Row 1 fails: row 0 is encoded, row 1 is checked at its turn, and the batch stops there without
  // encoding it.
  m_view.failsCheck = {1};
  ExpectStart(false);
  m_runner.runBatch();
  EXPECT_EQ(m_view.log, (std::vector<std::string>{"progress Video 1 of 3", "check 0", "encode 0",
                                                  "progress Video 2 of 3", "check 1"}))
      << "no final notice, no later row";
  ExpectIdleAfterRun();
}

TEST_F(BatchRunnerTest, ARowThatFailsTheCheckFirstStopsEverythingBeforeAnyEncoding) {
  ThreeRows();
  m_view.failsCheck = {1};
  ExpectStart(true);
  m_runner.runBatch();
  EXPECT_EQ(m_view.log, (std::vector<std::string>{"check 0", "check 1"}));
  EXPECT_EQ(m_view.shown, 1) << "the failed row is shown";
  // The clock has not moved, so no pause is taken when the check-first pass fails.
  EXPECT_EQ(m_clock.now, 500.0);
  ExpectIdleAfterRun();
}

TEST_F(BatchRunnerTest, NothingStartsWithoutVideosWhileAnotherEncodingRunsOrWhenTheUserSaysNo) {
  struct Case {
    const char* name;
    bool rows;
    bool encodingElsewhere;
  };
  // Three ways not to start: no rows, an encoding already running elsewhere (when no question is
  // asked), and the start question answered no.
  for (const Case& c :
       {Case{"no videos", false, false}, Case{"encoding elsewhere", true, true}, Case{"user says no", true, false}}) {
    SCOPED_TRACE(c.name);
    batchState batch;
    RecordingBatchView view;
    // Each case gets a fresh state and view but shares the fixture's prompts and progress panel.
    BatchRunner runner(batch, m_prompts, view, m_progress);
    runner.setClock(m_clock);
    view.encodingElsewhere = c.encodingElsewhere;
    if (c.rows) {
      batch.appendRow(VideoSettingsFile::createDocument(VideoSettings()));
      batch.setBatchMode(true);
    }
    if (!c.rows) m_prompts.Expect(Kind::kPlain, "Message", "No videos selected.");
    if (c.rows && !c.encodingElsewhere) {
      m_prompts.Expect(Kind::kQuestion, "Framewell", "Start Batch encoding ?").Answer(false);
    }
    runner.runBatch();
    m_prompts.VerifyAllShown();
    EXPECT_TRUE(view.log.empty());
    EXPECT_FALSE(batch.batchRunning());
    EXPECT_EQ(view.buttonLabel, "Encode") << "a batch that never started leaves the button";
    EXPECT_EQ(view.holds, 0) << "nor holds the window";
    EXPECT_EQ(view.progress, "Video 0 of 0");
    EXPECT_TRUE(view.preview);
  }
}

TEST_F(BatchRunnerTest, CancelDuringARowEndsTheBatchThereAndOnlyOnce) {
  ThreeRows();
  ExpectStart(false);
  m_prompts.Expect(Kind::kQuestion, "Framewell", "Cancel Batch encoding ?").Answer(true);
  // The batch button pressed twice while the first row encodes: the second press finds
  // the cancel already asked for.
  m_view.onEncode = [&](int row) {
    if (row != 0) return;
    // First press while row 0 encodes: the runner asks whether to cancel (scripted yes), tells the
    // running job to stop and resets the progress text while the encoding is still under way.
    m_runner.runBatch();
    EXPECT_TRUE(m_view.jobCancel) << "the running job is asked to stop";
    EXPECT_EQ(m_view.progress, "Video 0 of 0");
    // Second press while the cancel is pending: only one cancel question is scripted, so this
    // press must not ask again.
    m_runner.runBatch();
  };
  m_runner.runBatch();
  // Rows 1 and 2 never start.
  EXPECT_EQ(m_view.log, (std::vector<std::string>{"progress Video 1 of 3", "check 0", "encode 0"}));
  ExpectIdleAfterRun();
}

TEST_F(BatchRunnerTest, CancelDuringThePauseEndsItAtOnceBeforeTheRowStarts) {
  ThreeRows();
  ExpectStart(true);
  m_prompts.Expect(Kind::kQuestion, "Framewell", "Cancel Batch encoding ?").Answer(true);
  bool pressed = false;
  m_progress.onEvents = [&] {
    // Presses only once, only after the check-first pass is over, and only after the clock has
    // moved at least one second into the first pause.
    if (!m_batch.batchRunning() || m_batch.checkRunning() || pressed || m_clock.now < 501.0) return;
    pressed = true;
    m_runner.runBatch();
  };
  m_runner.runBatch();
  EXPECT_EQ(m_view.log, (std::vector<std::string>{"check 0", "check 1", "check 2"}));
  // Less than 1.1 s has passed in all, so the pause ended right after the press.
  EXPECT_LT(m_clock.now - 500.0, 1.1) << "the pause ends with the cancel";
  ExpectIdleAfterRun();
}

TEST_F(BatchRunnerTest, TheBatchButtonDuringTheCheckAsksWhetherToCancelIt) {
  // Runs once with the cancel answered yes and once with it answered no.
  for (bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled" : "going on");
    batchState batch;
    RecordingBatchView view;
    BatchRunner runner(batch, m_prompts, view, m_progress);
    runner.setClock(m_clock);
    for (const char* output : {"/out/a.fwf", "/out/b.fwf"}) {
      VideoSettings row;
      row.output = output;
      batch.appendRow(VideoSettingsFile::createDocument(row));
    }
    batch.setBatchMode(true);
    // The button's handler clears the check's flag, once, after the first row.
    bool pressed = false;
    m_progress.onEvents = [&] {
      if (pressed || !batch.checkRunning()) return;
      pressed = true;
      // Clearing the check flag part-way through the pass is what makes the runner ask "Cancel
      // check ?" after row 0.
      batch.setCheckRunning(false);
    };
    ExpectStart(true);
    m_prompts.Expect(Kind::kQuestion, "Framewell", "Cancel check ?").Answer(cancel);
    if (!cancel) m_prompts.ExpectStartingWith(Kind::kInfo, kTitle, "Batch encoding finished");
    runner.runBatch();
    m_prompts.VerifyAllShown();
    // Answered yes, the batch stops after the first check; answered no, the remaining row is
    // checked and both rows are encoded.
    EXPECT_EQ(view.log, cancel ? (std::vector<std::string>{"check 0"})
                               : (std::vector<std::string>{"check 0", "check 1", "progress Video 1 of 2", "encode 0",
                                                           "progress Video 2 of 2", "encode 1"}));
    EXPECT_FALSE(batch.checkRunning());
    EXPECT_FALSE(batch.batchRunning());
    EXPECT_EQ(view.buttonLabel, "Encode Batch");
  }
  // Clears the hook so it does not outlive the loop's locals that it captures by reference.
  m_progress.onEvents = nullptr;
}

TEST_F(BatchRunnerTest, TwoRowsThatWouldWriteOneOutputFileAreRefusedByEitherCheck) {
  // Rows 1 and 3 name the same file once "sub/.." is resolved, so outputs are compared as paths
  // and not as raw text.
  AddRows({{"/media/clip.avi", "/out/clip.fwf"},
           {"/media/other.avi", "/out/other.fwf"},
           {"/media/clip.mov", "/out/sub/../clip.fwf"}});
  // Rows in the message are numbered from 1, while the view's shown index counts from 0 (2 for the
  // third row).
  const wxString refused =
      "Two videos of the batch would write the same output file:\n\nrow 1: /media/clip.avi\n    into /out/clip.fwf\n"
      "row 3: /media/clip.mov\n    into /out/sub/../clip.fwf\n\nGive each video an output file of its own.";
  for (bool checkFirst : {true, false}) {
    SCOPED_TRACE(checkFirst ? "checked first" : "not checked first");
    m_view.log.clear();
    ExpectStart(checkFirst);
    m_prompts.Expect(Kind::kError, kTitle, refused);
    m_runner.runBatch();
    m_prompts.VerifyAllShown();
    // Checked first, every row's own check runs and only then is the clash refused; unchecked, it
    // is refused before any row starts.
    EXPECT_EQ(m_view.log,
              checkFirst ? (std::vector<std::string>{"check 0", "check 1", "check 2"}) : std::vector<std::string>())
        << "nothing is encoded";
    EXPECT_EQ(m_view.shown, 2) << "the later row is shown";
    ExpectIdleAfterRun();
  }
}

TEST_F(BatchRunnerTest, WhatThePagesCouldNotDoIsToldOnceAtTheEndOrWhenTheBatchStops) {
  ThreeRows();
  // Each encoding leaves one page problem for withWebPageProblems to collect.
  m_view.onEncode = [&](int row) { m_view.pageProblems.push_back("page " + std::to_string(row)); };
  ExpectStart(true);
  // A finished run lists the problems after the total time, each preceded by a blank line.
  m_prompts.Expect(Kind::kInfo, kTitle,
                   "Batch encoding finished \n\nTotal time: 00:00:30\n\npage 0\n\npage 1\n\npage 2");
  m_runner.runBatch();
  m_prompts.VerifyAllShown();

  // The second run reuses the fixture's state, so the same three rows run again, this time with
  // row 1 failing.
  m_view.failsCheck = {1};
  m_view.log.clear();
  ExpectStart(false);
  // Stopped at row 1, only row 0's problem has been collected, and it comes on its own as a
  // warning.
  m_prompts.Expect(Kind::kWarning, kTitle, "page 0");
  m_runner.runBatch();
  EXPECT_EQ(m_view.log, (std::vector<std::string>{"progress Video 1 of 3", "check 0", "encode 0",
                                                  "progress Video 2 of 3", "check 1"}));
}

TEST_F(BatchRunnerTest, TheWindowIsHeldFromTheStartOfABatchToItsEndHoweverItEnds) {
  struct Case {
    const char* name;
    bool checkFirst;
    std::set<int> failsCheck;
    bool cancelInThePause;
  };
  // Five endings: finished with and without checking first, a failed check in either mode, and a
  // cancel during a pause.
  for (const Case& c : {Case{"finished, checked first", true, {}, false}, Case{"finished unchecked", false, {}, false},
                        Case{"a row fails the check first", true, {1}, false},
                        Case{"a row fails its check before its turn", false, {1}, false},
                        Case{"cancelled in a pause", false, {}, true}}) {
    SCOPED_TRACE(c.name);
    batchState batch;
    RecordingBatchView view;
    BatchRunner runner(batch, m_prompts, view, m_progress);
    runner.setClock(m_clock);
    for (const char* output : {"/out/a.fwf", "/out/b.fwf", "/out/c.fwf"}) {
      VideoSettings row;
      row.output = output;
      batch.appendRow(VideoSettingsFile::createDocument(row));
    }
    batch.setBatchMode(true);
    view.failsCheck = c.failsCheck;
    // Every poll of the run, in its check and its pauses, finds the window held.
    bool heldAtEveryPoll = true;
    bool cancelled = false;
    m_progress.onEvents = [&] {
      heldAtEveryPoll = heldAtEveryPoll && view.held;
      // Only in the cancel case, only once, and only after something has been logged, presses the
      // button again so the cancel lands in a pause.
      if (!c.cancelInThePause || cancelled || view.log.empty()) return;
      cancelled = true;
      runner.runBatch();
    };
    ExpectStart(c.checkFirst);
    if (c.cancelInThePause) m_prompts.Expect(Kind::kQuestion, "Framewell", "Cancel Batch encoding ?").Answer(true);
    // A finished notice is scripted only for the two runs that end normally.
    if (c.failsCheck.empty() && !c.cancelInThePause) {
      m_prompts.ExpectStartingWith(Kind::kInfo, kTitle, "Batch encoding finished");
    }
    runner.runBatch();
    m_prompts.VerifyAllShown();
    EXPECT_FALSE(view.heldWhileWorking.empty());
    EXPECT_EQ(view.heldWhileWorking, std::vector<bool>(view.heldWhileWorking.size(), true));
    EXPECT_TRUE(heldAtEveryPoll);
    // However the run ends, the window is held once and released once.
    EXPECT_EQ(view.holds, 1);
    EXPECT_EQ(view.releases, 1);
    EXPECT_FALSE(view.held) << "released once the batch is over";
  }
  m_progress.onEvents = nullptr;
}

}  // namespace
