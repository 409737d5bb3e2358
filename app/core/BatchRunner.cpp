/*
 * Runs a batch over the rows of a batchState. runBatch is the single entry point for both starting
 * and cancelling. runBatchSteps asks for confirmation, sets the running flags, optionally checks
 * every row first, and then pauses, shows and encodes each row in turn. Because the window's event
 * polls can call runBatch again while a row runs, the batchRunning, batchCancel and checkRunning
 * flags are what separate the two calls. Cleanup happens in runBatch, and only when runBatchSteps
 * reports that the flags were set.
 */
#include "app/core/BatchRunner.h"

#include "app/core/AppIdentity.h"
#include "app/core/AppUtils.h"
#include "app/core/JobPaths.h"
#include "app/core/JobRunView.h"
#include "app/core/UserPrompts.h"
#include "app/core/VideoSettings.h"
#include "app/core/VideoSettingsFile.h"
#include "app/core/batchState.h"
#include "xml/XmlTreeNode.h"

#include <wx/intl.h>

#include <optional>
#include <utility>
#include <vector>

BatchRunner::BatchRunner(batchState& batch, UserPrompts& prompts, BatchRunView& view, JobRunView& progress)
    : m_batch(batch), m_prompts(prompts), m_view(view), m_progress(progress) {}

void BatchRunner::resetBatchProgress() {
  m_view.setBatchProgress("Video 0 of 0");
  m_progress.setBatchGauge(0);
  m_progress.setBatchTotal("00:00:00");
}

void BatchRunner::runBatch() {
  // A call while the batch runs only offers to cancel it; the run itself keeps the window.
  if (m_batch.batchRunning()) {
    // Once a cancel has been requested, a further press asks nothing.
    if (m_batch.batchCancel()) return;
    if (m_prompts.AskYesNo(_("Cancel Batch encoding ?"), _("Framewell"), false, nullptr)) {
      m_batch.setBatchCancel(true);
      m_view.setJobCancel(true);
      resetBatchProgress();
    }
    return;
  }
  // The preview is unticked for the run and restored afterwards, whether or not the batch started.
  const bool previewTicked = m_view.takeSourcePreview();
  const bool started = runBatchSteps();
  // A batch stopped by a row that failed its check has not told what its pages could
  // not do: it does now, once.
  const wxString pageProblems = m_view.withWebPageProblems(wxString());
  if (!pageProblems.empty()) m_prompts.ShowWarning(pageProblems, AppIdentity::kProductTitle, m_view.window());
  if (previewTicked) m_view.restoreSourcePreview();
  resetBatchProgress();
  m_progress.setTotal("00:00:00");
  // Before any flag is set, runBatchSteps returns false, so there is nothing to clear.
  if (started) {
    m_batch.setBatchRunning(false);
    m_batch.setBatchCancel(false);
    m_batch.setCheckRunning(false);
    m_view.setBatchButtonLabel("Encode Batch");
    m_view.setBatchRunning(false);
    m_view.enableMenusForShownPage();
  }
}

bool BatchRunner::runBatchSteps() {
  if (!m_batch.batchMode()) {
    m_prompts.ShowPlain("No videos selected.", nullptr);
    return false;
  }
  if (m_view.isEncodingRunning()) return false;
  if (!m_prompts.AskYesNo(_("Start Batch encoding ?"), _("Framewell"), true, nullptr)) return false;

  m_batch.setBatchRunning(true);
  m_view.setBatchRunning(true);
  m_batch.setBatchCancel(false);
  m_view.setBatchSeconds(0);
  const bool checkedFirst = m_prompts.AskYesNo(_("Perform check on each file ?"), _("Framewell"), true, nullptr);
  // checkBatchFiles ends with the output check itself, so each branch checks outputs exactly once.
  // A failure still returns true because the running flags are already set.
  if (checkedFirst ? !checkBatchFiles() : !checkBatchOutputs()) return true;

  // rowCount is read on every pass, not just once.
  for (int row = 0; row < m_batch.rowCount(); ++row) {
    pauseBeforeBatchRow();
    if (m_batch.batchCancel()) break;
    m_view.setBatchButtonLabel("Cancel");
    m_view.enableBatchMenu(false);
    m_view.showBatchRow(row);
    m_view.setBatchProgress(wxString::Format("Video %d of %d", row + 1, m_batch.rowCount()));

    m_view.setJobCancel(m_batch.batchCancel());
    // A row the user did not have checked first is checked now, before it is encoded:
    // nothing reaches the engine unchecked, no file is replaced without the question.
    if (!m_view.encodeShownJob(!checkedFirst)) break;
    if (m_view.isJobCancelled()) break;
    // The report appears only after the last row finishes. A break on an earlier row skips it.
    if (row == m_batch.rowCount() - 1) {
      m_prompts.ShowInfo(m_view.withWebPageProblems(_("Batch encoding finished \n\nTotal time: ") +
                                                    AppUtils::formatSeconds(m_view.batchSeconds())),
                         AppIdentity::kProductTitle, m_view.window());
    }
  }
  return true;
}

void BatchRunner::pauseBeforeBatchRow() {
  // The window stays usable meanwhile: the batch button can cancel the run.
  const double start = m_clock->nowSeconds();
  // The pause polls events every 20 ms, so a 2000 ms pause makes about 100 polls, and a cancel
  // ends it at the next poll.
  while ((m_clock->nowSeconds() - start) * 1000.0 < kBatchPauseMs && !m_batch.batchCancel()) {
    m_progress.processPendingEvents();
    m_clock->sleepMs(20);
  }
}

bool BatchRunner::checkBatchFiles() {
  m_batch.setCheckRunning(true);
  m_view.setBatchButtonLabel("Cancel check");
  m_view.clearBatchSelection();
  for (int row = 0; row < m_batch.rowCount(); ++row) {
    m_view.showBatchRow(row);
    if (!m_view.checkShownJob()) {
      m_view.setBatchButtonLabel("Encode Batch");
      m_batch.setCheckRunning(false);
      return false;
    }
    m_progress.processPendingEvents();
    // The event poll is the only step between the check and this test, so a cleared flag here
    // comes from the window's events during that poll. Answering no sets it again and the check
    // goes on.
    if (!m_batch.checkRunning()) {
      if (m_prompts.AskYesNo(_("Cancel check ?"), _("Framewell"), false, nullptr)) {
        m_view.setBatchButtonLabel("Encode Batch");
        return false;
      }
      m_batch.setCheckRunning(true);
    }
  }
  m_batch.setCheckRunning(false);
  // Outputs are compared only after every row has passed its own check.
  if (!checkBatchOutputs()) {
    m_view.setBatchButtonLabel("Encode Batch");
    return false;
  }
  return true;
}

bool BatchRunner::checkBatchOutputs() {
  std::vector<VideoSettings> rows;
  std::vector<wxString> outputs;
  for (const XmlTreeDocument& document : m_batch.rowDocuments()) {
    // The output as the row shows it once loaded ("Manage IIS" sets its extension).
    VideoSettings row = VideoSettingsFile::read(document.GetRoot());
    VideoSettingsFile::normalizeLoaded(row);
    outputs.push_back(row.output);
    rows.push_back(std::move(row));
  }
  const std::optional<std::pair<size_t, size_t>> shared = JobPaths::firstSharedFile(outputs);
  if (!shared) return true;
  const auto [first, second] = *shared;
  // Indices are zero-based and the message adds 1, so rows 0 and 3 appear as "row 1" and "row 4".
  m_view.showBatchRow(static_cast<int>(second));
  m_prompts.ShowError(wxString::Format(_("Two videos of the batch would write the same output file:\n\n"
                                         "row %d: %s\n    into %s\n"
                                         "row %d: %s\n    into %s\n\n"
                                         "Give each video an output file of its own."),
                                       static_cast<int>(first) + 1, rows[first].input, rows[first].output,
                                       static_cast<int>(second) + 1, rows[second].input, rows[second].output),
                      AppIdentity::kProductTitle, m_view.window());
  return false;
}
