#pragma once

#include "app/core/AppServices.h"
#include "app/core/AppUtils.h"
#include "app/core/HtmlPageWriter.h"
#include "app/core/JobSettings.h"
#include "app/core/ProbeDecision.h"
#include "app/core/RunClock.h"
#include "engine/EncodeJob.h"

#include <wx/string.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "frameWellCommon/Status.h"

class HFrameOutput;
struct JobPlan;
class JobRunView;
class MyWorkerThread;
class NorvaleAvEncoder;
class aeAVFileSource;
class aeEngineFactory;
class aeEvent;
class wxThread;
class wxWindow;

// The job controller the main window derives from: the state of one encoding job and of
// the window's input side, and every step of a job that needs no window of its own.
//
// One single encoding, in order: setCancelRequested(false), bindJobControls (what the
// "Video" page holds), bindProgressControls (where the run shows its progress),
// waitAndValidate, buildJob with the window's factory, runJob, then the factory goes.
//
// Threads and ownership. The engine's job owner (EncodeJob) holds the source, the
// encoders and the output, and the controller holds the job. Everything runs on the
// GUI thread except the run's worker, which starts the job, waits for its end and
// signals `finishedEvent` (finishJob). The controller releases the job in cleanupJob,
// only after `finishedEvent` is signalled and the worker has ended. A cancel goes to the
// job, which stops every stage itself; a cancel that arrives before the worker started
// anything keeps it from starting. A run that ended by itself before the cancel took
// effect is reported as it ended.
//
// A run ends in one of three ways, each reported to the user: finished (the media file
// is complete), cancelled or failed (the output reported an error: the error is shown;
// it is never reported as finished). The media file takes its name only when complete,
// so after a cancel or a failure no partial file exists and a file of that name from
// an earlier run is left exactly as it was.
//
// The name stays as the design gives it, though the class is neither abstract nor a
// window: the main window is built as `mainFrame` deriving from `abstractMainFrame`,
// and the window's code, its tests and ARCHITECTURE.md all call the controller so. A
// name of our own would only part the code from that structure.
class abstractMainFrame {
 public:
  enum class RunOutcome { kFinished, kCancelled, kFailed, kNotStarted };

  // The probe of a newly chosen input: the six information texts and what they mean for
  // the window. A file that gave neither a picture nor a sound (one that cannot be read)
  // has no frame rate, channels or sample rate to show: those are then empty.
  struct ProbeReport {
    wxString width;
    wxString height;
    wxString duration;
    wxString frameRate;
    wxString channels;
    wxString sampleRate;
    ProbeDecision::Outcome outcome;
  };

  explicit abstractMainFrame(AppServices& services);
  ~abstractMainFrame();
  abstractMainFrame(const abstractMainFrame&) = delete;
  abstractMainFrame& operator=(const abstractMainFrame&) = delete;

  // Registers the source-filter modules and creates the finished event (signalled: no
  // run is pending). Runs before any window of the program exists.
  void initEngineSupport();
  void unregisterFilterModule();

  // ---- Input and output files ----------------------------------------------------------

  // The open-file dialog for the input. On a choice, `input` becomes the chosen path and
  // `output` the output folder (the input's when `output` is empty) with the input's base
  // name and the media extension; true. Cancelled: false, nothing changes.
  bool chooseInputFile(wxString& input, wxString& output, wxWindow* parent);
  // The file dialog for the output; on a choice `output` becomes the chosen path.
  void chooseOutputFile(wxString& output, wxWindow* parent);

  // Probes `input` through the engine and decides what it means, asking whether to encode
  // the sound only when the video cannot be used and `audioOnlyUsable` (the "Encode audio
  // only" box is shown and enabled), and telling the user when the file cannot be
  // encoded. Nothing when `input` names no existing file (nothing changes then). The
  // source size becomes the probed one; the input and its outcome are remembered, and
  // validation refuses that input while its last probe failed, and a clip window that
  // holds nothing of it where the probe measured its end.
  std::optional<ProbeReport> probeInput(const wxString& input, bool audioOnlyUsable, wxWindow* parent);
  bool isAudioOnlySelected() const { return m_audioOnlyAvailable; }
  void setAudioOnlySelected(bool available) { m_audioOnlyAvailable = available; }
  // The input of the last probe ("" before any).
  const wxString& probedInput() const { return m_probedInput; }

  // ---- One job ---------------------------------------------------------------------------

  void bindJobControls(const JobSettings& job);
  // The view must outlive every run.
  void bindProgressControls(JobRunView& view);
  bool isCancelRequested() const { return m_cancelRequested.load(); }
  void setCancelRequested(bool requested) { m_cancelRequested.store(requested); }
  // Waits until no run is in progress; then true when `skipValidation`, otherwise the
  // result of validateJob.
  bool waitAndValidate(bool skipValidation, wxWindow* parent);
  bool validateJob(wxWindow* parent);
  // Whether the bound job has a ticked row of the streams table: a job without one has
  // nothing to encode and is never built.
  bool hasStreamProfiles() const;

  // Builds the bound job's engine objects with `factory`, which must outlive the run:
  // the source, the output with its metadata, the security key when `securityKey` is
  // not null, the expiry date, and one encoder per ticked row. Expects validation passed
  // and no job held. A job that cannot be opened (its output or temporary files cannot
  // be created, say) is still held: its run reports why it failed.
  void buildJob(aeEngineFactory& factory, const char* securityKey);
  // The engine job a built job is made from: what the "Video" page asks for.
  EncodeJobDescription jobDescription(const char* securityKey) const;

  // Runs the built job to its end on a worker thread, polling its progress every 300 ms
  // and processing window events between polls (the user's Cancel among them), reports
  // how it ended and releases the job. `batch`: a video of the batch run (no completion
  // box; its time adds to the batch total). The HTML page is asked for after a finished
  // run when `generateHtml` is set.
  RunOutcome runJob(bool batch, bool generateHtml, bool graphicToolbar, bool showVideo, wxWindow* parent);
  // Writes the progress of `percent` into the view; returns the elapsed seconds.
  int updateProgress(int percent, bool batch);
  void updateBatchProgress(int percent, int elapsedSeconds);
  void showFinalizing(const wxString& text);
  void updateElapsedWhileFinalizing(int elapsedAtEndOfPolling, bool batch);
  // Signals the end of the run. The worker calls it; so does cleanupJob, for a run whose
  // worker never started.
  void finishJob();
  // Releases the job: its output, its encoders (last first) and its source. `discardFile`:
  // the run did not finish, so it may have had no worker to signal its end; its media
  // file never took its name, and the previous file of that name stays.
  void cleanupJob(bool discardFile);
  // The HTML page beside the job's finished media file, with the player's files from the
  // program's data folder copied beside it (and the toolbar skin with `graphicToolbar`);
  // opened in the browser after a single encoding with `showVideo`. The page is written
  // even when the player's files are not at hand; what could not be written or copied is
  // kept for the end-of-run report (a single encoding's, or the batch's at its end),
  // never shown in a box of its own.
  void writeWebPage(bool batch, bool graphicToolbar, bool showVideo);
  // The pages that could not do all since last taken, oldest first; forgotten once taken.
  std::vector<HtmlPageWriter::Result> takeWebPageProblems();
  // `report` followed, after a blank line, by what the pages could not do, each thing
  // told once (HtmlPageWriter::report); what it adds is then forgotten.
  wxString withWebPageProblems(const wxString& report);

  // ---- Temporary-files directory ---------------------------------------------------------

  // The stored directory. When none is stored, asks whether to set one: Yes opens the
  // directory dialog (and asks again while nothing is stored), No stores the home folder.
  wxString getTempDir(wxWindow* parent);
  // Opens the directory dialog, then takes the stored directory (asking as above).
  void chooseTempDir(wxWindow* parent);
  // How the directory dialog is opened; the window sets it before it asks.
  void setTempDirDialog(std::function<void(wxWindow*)> open) { m_tempDirDialog = std::move(open); }

  // ---- State -------------------------------------------------------------------------------

  aeEvent* finishedEvent() const { return m_finishedEvent.get(); }
  const AppUtils& utils() const { return m_utils; }
  const wxString& tempDir() const { return m_tempDir; }
  const wxString& mediaExtension() const { return m_mediaExtension; }
  void setMediaExtension(const wxString& extension) { m_mediaExtension = extension; }
  int streamCount() const { return m_streamCount; }
  int batchSeconds() const { return m_batchSeconds; }
  void setBatchSeconds(int seconds) { m_batchSeconds = seconds; }
  double cropAspect() const { return m_cropAspect; }
  int sourceWidth() const { return m_sourceWidth; }
  int sourceHeight() const { return m_sourceHeight; }
  int encodedWidth() const { return m_encodedWidth; }
  int encodedHeight() const { return m_encodedHeight; }
  // The job's objects; for the worker thread, and for what a test checks of a built job.
  HFrameOutput* getOutput();
  aeAVFileSource* getSource();
  const std::vector<std::unique_ptr<NorvaleAvEncoder>>& encoders() const;

  // Seams for tests: the clock of the run, and how the worker's native thread is made.
  void setRunClock(RunClock& clock) { m_clock = &clock; }
  void setThreadCreation(std::function<bool(wxThread&)> create) { m_createThread = std::move(create); }

 protected:
  AppServices& m_services;
  AppUtils m_utils;
  wxString m_tempDir;

 private:
  // The engine job of the bound job's plan, already made.
  static EncodeJobDescription jobDescription(const JobPlan& plan, const char* securityKey);
  // The worker's run: starts the job unless a cancel came first, waits for its end, then
  // finishJob.
  void runWorker();
  // The cancel of a run in progress; false when the run had already ended by itself.
  bool cancelRun();

  int m_streamCount = 0;
  int m_batchSeconds = 0;
  std::atomic<bool> m_cancelRequested{false};
  std::unique_ptr<aeEvent> m_finishedEvent;
  double m_cropAspect = 1.0;
  int m_sourceWidth = 720;
  int m_sourceHeight = 576;
  int m_encodedWidth = 0;
  int m_encodedHeight = 0;
  int m_sizeStep = 16;
  wxString m_mediaExtension = "fwf";
  bool m_audioOnlyAvailable = false;
  wxString m_probedInput;
  bool m_probeUsable = true;
  // Of the last probe: where the input really ends (< 0: its end was not measured) and
  // the frame rate its picture is encoded at. Validation judges the clip window by them.
  double m_probedEnd = -1.0;
  double m_probedFrameRate = 0.0;

  JobSettings m_job;
  JobRunView* m_view = nullptr;
  // The media file the built job writes, which its web page shows.
  wxString m_jobOutputPath;

  // Guards m_encodeJob against its release while the GUI's cancel or a test reads it;
  // and m_runResult, which the worker writes.
  std::mutex m_jobLock;
  std::unique_ptr<EncodeJob> m_encodeJob;
  Status m_runResult;
  std::unique_ptr<MyWorkerThread> m_worker;

  double m_runStartTime = 0;
  double m_finalizeStartTime = 0;
  RunClock m_steadyClock;
  RunClock* m_clock = &m_steadyClock;
  std::function<bool(wxThread&)> m_createThread;
  std::function<void(wxWindow*)> m_tempDirDialog;
  std::vector<HtmlPageWriter::Result> m_webPageProblems;
};
