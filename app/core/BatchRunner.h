#pragma once

#include "app/core/RunClock.h"

#include <wx/string.h>

class JobRunView;
class UserPrompts;
class batchState;
class wxWindow;

// What a batch run needs of the window besides its progress controls: the batch page's
// button, progress text and menu, the "Video" page that shows one row at a time, and the
// job controller that checks and encodes what the page shows. The main window implements
// it over its controls; tests record what a run does. GUI thread only.
class BatchRunView {
 public:
  virtual ~BatchRunView() = default;
  // The owner of the boxes that belong to the window.
  virtual wxWindow* window() = 0;
  virtual void setBatchButtonLabel(const wxString& label) = 0;
  virtual void setBatchProgress(const wxString& text) = 0;
  virtual void enableBatchMenu(bool enabled) = 0;
  // After a run: the menus as the page shown wants them.
  virtual void enableMenusForShownPage() = 0;
  // A batch runs, from its start to its end: its per-file check, every pause and every
  // row. Its event polls let the window's events through, so meanwhile the window keeps
  // itself open and leaves disabled, between the rows too, what would close it or start
  // another encoding.
  virtual void setBatchRunning(bool running) = 0;
  // No row of the list selected.
  virtual void clearBatchSelection() = 0;
  // Selects the row, scrolls it into view and shows it on the "Video" page.
  virtual void showBatchRow(int row) = 0;
  // An encoding started elsewhere runs.
  virtual bool isEncodingRunning() const = 0;
  // Unticks "Video source preview"; whether it was ticked.
  virtual bool takeSourcePreview() = 0;
  virtual void restoreSourcePreview() = 0;
  // Binds the job the "Video" page shows and checks it; a failed check has said why.
  virtual bool checkShownJob() = 0;
  // Binds the job the "Video" page shows, checks it when `validate`, then builds and runs
  // it to its end with the window busy. False when it was refused before it started (it
  // has said why).
  virtual bool encodeShownJob(bool validate) = 0;
  // The job controller's cancel request and batch total.
  virtual void setJobCancel(bool cancel) = 0;
  virtual bool isJobCancelled() const = 0;
  virtual void setBatchSeconds(int seconds) = 0;
  virtual int batchSeconds() const = 0;
  // `report` followed by what the web pages could not do since last asked.
  virtual wxString withWebPageProblems(const wxString& report) = 0;
};

// The batch run and its checks, over the rows of a batch state: asks to start (or, while
// a run is on, to cancel), checks the rows when the user asks for it, then shows and
// encodes every row in turn after a short pause, and reports the batch's total time.
// Every row is checked before it is encoded: all of them first when the user asks for the
// check, otherwise each one just before its turn; a row that fails stops the batch there.
// Rows that would write one output file never start.
//
// The run re-enters itself through the window's event polls (the batch button pressed
// while a row encodes asks to cancel); the batch state's flags tell the two calls apart.
// The pauses go by the clock given, which tests replace. GUI thread only; the state,
// prompts, views and clock must outlive the runner.
class BatchRunner {
 public:
  // The pause before each row of a batch run.
  static constexpr int kBatchPauseMs = 2000;

  BatchRunner(batchState& batch, UserPrompts& prompts, BatchRunView& view, JobRunView& progress);

  void setClock(RunClock& clock) { m_clock = &clock; }

  void runBatch();
  // Shows and checks every row in turn, then that no two rows write one output file;
  // false at the first row that fails, or when the user cancels the check.
  bool checkBatchFiles();
  // That no two rows write one output file (named alike once resolved, or one file under
  // two names). Otherwise says which two, shows the later one and gives false.
  bool checkBatchOutputs();

 private:
  // The steps of runBatch between its start and its end; true when the batch was started.
  bool runBatchSteps();
  // The pause before each row, with the window's events handled meanwhile.
  void pauseBeforeBatchRow();
  void resetBatchProgress();

  batchState& m_batch;
  UserPrompts& m_prompts;
  BatchRunView& m_view;
  JobRunView& m_progress;
  RunClock m_steadyClock;
  RunClock* m_clock = &m_steadyClock;
};
