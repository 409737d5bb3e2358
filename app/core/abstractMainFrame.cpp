/*
 * Drives one encoding job for the main window. The file choosers and probeInput fill members
 * (source size, probed file, end and frame rate) that validateJob and JobPlan read later. buildJob
 * turns the bound JobSettings into an EncodeJob, and runJob starts a worker thread running
 * runWorker, polls progress on the GUI thread, waits for the finished event, then reports and
 * cleans up. m_jobLock guards m_encodeJob and m_runResult between the two threads, and
 * m_finishedEvent is the handshake the worker sets when it ends. initEngineSupport must run first,
 * and bindJobControls and bindProgressControls must run before buildJob and runJob.
 */
#include "app/core/abstractMainFrame.h"

#include "app/core/AboutTexts.h"
#include "app/core/AppIdentity.h"
#include "app/core/AppPaths.h"
#include "app/core/EngineSupport.h"
#include "app/core/HtmlPageWriter.h"
#include "app/core/JobPaths.h"
#include "app/core/JobPlan.h"
#include "app/core/JobRunView.h"
#include "app/core/JobValidator.h"
#include "app/core/MyWorkerThread.h"
#include "engine/aeEngineFactory.h"
#include "engine/container/HFrameOutput.h"
#include "engine/encoders/NorvaleAvEncoder.h"
#include "engine/runtime/aeEvent.h"
#include "engine/sources/MediaFileInfo.h"
#include "engine/sources/aeAVFileSource.h"
#include "frameWellCommon/desktop/ConfigStore.h"
#include "frameWellCommon/desktop/UserPrompts.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include <exception>
#include <string>
#include <utility>

namespace {

// Interval between progress polls in runJob.
constexpr int kPollMs = 300;
// Length of each wait for the worker while finalizing; each wait that times out adds one animation
// round.
constexpr int kFinishWaitMs = 500;
// Pause per dot of the "Finalize" animation, so one round of three dots takes about 450 ms.
constexpr int kFinalizeStepMs = 150;

wxString ProductTitle() { return AppIdentity::kProductTitle; }

}  // namespace

abstractMainFrame::abstractMainFrame(AppServices& services)
    : m_services(services),
      m_utils(services.prompts, services.browser),
      m_createThread([](wxThread& thread) { return thread.Create() == wxTHREAD_NO_ERROR; }) {}

abstractMainFrame::~abstractMainFrame() {
  // A window never closes while a run is on; a job still held here was never run.
  if (m_worker) m_worker->Wait();
}

void abstractMainFrame::initEngineSupport() {
  m_services.engine.RegisterFilterModules();
  // waitAndValidate, runJob and finishJob all use this event, so it must exist before any of them
  // runs.
  m_finishedEvent = std::make_unique<aeEvent>(true, "encodingFinishedEvent AbstractMainFrame");
}

void abstractMainFrame::unregisterFilterModule() { m_services.engine.UnregisterFilterModule(); }

// ---- Input and output files ----------------------------------------------------------------

bool abstractMainFrame::chooseInputFile(wxString& input, wxString& output, wxWindow* parent) {
  UserPrompts::FileChoice choice;
  choice.mode = UserPrompts::FileChoice::Mode::kOpen;
  choice.message = _("Choose your source file name ");
  // Opens in the folder of the current input, or in the home folder when there is none.
  choice.directory = input.empty() ? wxGetHomeDir() : JobPaths::folderPart(input);
  choice.wildcard =
      "Files (avi,mpg,mpeg,mov,mp4,3gp,mp3,wav,flv)|*.avi;*.mpg;*.mpeg;*.mov;*.mp4;*.3gp;*.mp3;*.wav;*.flv|"
      "All files (*.*)|*.*";
  const wxString chosen = m_services.prompts.ChooseFile(choice, parent);
  if (chosen.empty()) return false;
  // The old output is kept so the new one can be derived from it; cancelling above leaves both
  // paths unchanged.
  const wxString oldOutput = output;
  input = chosen;
  // The output gets the extension set for this frame, m_mediaExtension.
  output = JobPaths::deriveOutputPath(chosen, oldOutput, m_mediaExtension);
  return true;
}

void abstractMainFrame::chooseOutputFile(wxString& output, wxWindow* parent) {
  UserPrompts::FileChoice choice;
  // A save chooser, so a new name can be typed; an existing file is asked about when the
  // job is checked, not here.
  choice.mode = UserPrompts::FileChoice::Mode::kSave;
  choice.message = _("Set your output file name");
  choice.directory = output.empty() ? wxGetHomeDir() : JobPaths::folderPart(output);
  const wxString& e = m_mediaExtension;
  // Example: with extension "fwf" the filter reads "fwf files (.fwf)|*.fwf".
  choice.wildcard = wxGetTranslation(e + " files (." + e + ")|*." + e);
  const wxString chosen = m_services.prompts.ChooseFile(choice, parent);
  if (!chosen.empty()) output = chosen;
}

std::optional<abstractMainFrame::ProbeReport> abstractMainFrame::probeInput(const wxString& input, bool audioOnlyUsable,
                                                                            wxWindow* parent) {
  // For a missing file the earlier probe's members stay as they were.
  if (!wxFileName::FileExists(input)) return std::nullopt;
  // Cleared first, so a probe that reads nothing leaves no earlier source size behind.
  m_sourceWidth = 0;
  m_sourceHeight = 0;

  aeEngineFactory factory;
  std::unique_ptr<MediaFileInfo> info = factory.createMediaFileInfo(input.utf8_string());
  ProbeDecision::Facts facts;
  facts.valid = info->isValid();
  facts.hasAudio = info->hasAudio();
  facts.audioRendered = !info->audioNotRendered();
  facts.renderable = info->isRenderable();
  facts.hasVideo = info->hasVideo();
  facts.videoRendered = !info->videoNotRendered();
  facts.width = info->width();
  facts.height = info->height();

  m_sourceWidth = info->width();
  m_sourceHeight = info->height();
  ProbeReport report;
  report.width = wxString::Format("%d", info->width());
  report.height = wxString::Format("%d", info->height());
  report.duration = AppUtils::formatSeconds(static_cast<int>(info->duration()));
  // When width, height and sample rate are all zero, frame rate, channels and sample rate are left
  // empty in the report.
  const bool readNothing = info->width() == 0 && info->height() == 0 && info->sampleRate() == 0;
  if (!readNothing) {
    report.frameRate = wxString::Format("%2.2f", info->frameRate());
    // Any channel count other than 1 is shown as "Stereo".
    report.channels = info->channels() == 1 ? "Mono" : "Stereo";
    report.sampleRate = wxString::Format("%d", info->sampleRate());
  }

  const wxString title = ProductTitle();
  // The yes/no question is asked only if decide calls the callback.
  report.outcome = ProbeDecision::decide(facts, audioOnlyUsable, [&] {
    return m_services.prompts.AskYesNo(_("Video cannot be encoded: encode only audio ?"), title, false, parent);
  });
  if (report.outcome.showCodecMessage) {
    // The engine's own reason, naming the stream, follows the general message.
    wxString message = ProbeDecision::codecMessage();
    if (!info->refusal().empty()) message += "\n\n" + wxString::FromUTF8(info->refusal());
    m_services.prompts.ShowInfo(message, title, parent);
  }
  // These members describe this input for validateJob; m_probedEnd is -1 when the duration was not
  // measured.
  m_audioOnlyAvailable = audioOnlyUsable;
  m_probedInput = input;
  m_probeUsable = report.outcome.encodable;
  m_probedEnd = info->durationMeasured() ? info->duration() : -1.0;
  m_probedFrameRate = info->frameRate();
  info->release();
  return report;
}

// ---- One job -----------------------------------------------------------------------------------

void abstractMainFrame::bindJobControls(const JobSettings& job) { m_job = job; }

void abstractMainFrame::bindProgressControls(JobRunView& view) { m_view = &view; }

bool abstractMainFrame::waitAndValidate(bool skipValidation, wxWindow* parent) {
  // Blocks until the finished event is set, so checking never overlaps a run that is still ending.
  m_finishedEvent->wait();
  return skipValidation || validateJob(parent);
}

bool abstractMainFrame::validateJob(wxWindow* parent) {
  JobValidator::Context context;
  context.mediaExtension = m_mediaExtension;
  context.sourceWidth = m_sourceWidth;
  context.sourceHeight = m_sourceHeight;
  context.tempDir = m_tempDir;
  // Only an input the probe found unusable is handed to the validator as such.
  if (!m_probeUsable) context.unusableInput = m_probedInput;
  // What a probe found holds only for the file it probed.
  if (m_job.video.input == m_probedInput) {
    context.sourceEnd = m_probedEnd;
    context.sourceFrameRate = m_probedFrameRate;
  }
  return JobValidator::validate(m_job, context, m_utils, m_services.prompts, parent);
}

bool abstractMainFrame::hasStreamProfiles() const {
  for (const streamProfile& row : m_job.video.streams) {
    // A row counts as a stream profile when its encode cell is not empty.
    if (!row.cells[streamProfile::kEncode].empty()) return true;
  }
  return false;
}

EncodeJobDescription abstractMainFrame::jobDescription(const char* securityKey) const {
  // Plans from the current members, so a later probe or temporary-folder change alters the
  // description.
  return jobDescription(JobPlan::build(m_job, m_sourceWidth, m_sourceHeight, m_tempDir, m_sizeStep), securityKey);
}

EncodeJobDescription abstractMainFrame::jobDescription(const JobPlan& plan, const char* securityKey) {
  EncodeJobDescription job;
  job.input = plan.input;
  job.output = plan.output;
  job.temporaryDirectory = plan.tempDir;
  job.clipStart = plan.clipStart;
  job.clipEnd = plan.clipEnd;
  // The black video file is passed only for an audio-only job.
  if (plan.audioOnly) job.blackVideoFile = plan.blackVideoFile;
  job.cropTop = plan.cropTop;
  job.cropRight = plan.cropRight;
  job.cropBottom = plan.cropBottom;
  job.cropLeft = plan.cropLeft;
  job.deinterlace = plan.deinterlace;
  job.metadata = {{"vendor", AppIdentity::kVendorName},
                  {"encoder-version", AboutTexts::VersionText().utf8_string()},
                  {"encoder-build", AboutTexts::BuildText().utf8_string()},
                  {"encoder-build-date", AboutTexts::DateText().utf8_string()}};
  // A null key leaves the description's own default key.
  if (securityKey) job.securityKey = securityKey;
  job.expireDate = plan.expireDate;
  job.profiles = plan.streams;
  return job;
}

void abstractMainFrame::buildJob(aeEngineFactory& factory, const char* securityKey) {
  const JobPlan plan = JobPlan::build(m_job, m_sourceWidth, m_sourceHeight, m_tempDir, m_sizeStep);
  auto job = std::make_unique<EncodeJob>(factory, jobDescription(plan, securityKey));
  // A job that cannot open is run all the same: its run ends at once with the reason.
  (void)job->open();
  {
    // The job and its result are replaced together under the lock that getOutput, getSource,
    // cancelRun and the worker also take.
    std::lock_guard<std::mutex> lock(m_jobLock);
    m_encodeJob = std::move(job);
    m_runResult = Status::Ok();
  }
  // A copy of what this job writes, so writeWebPage does not depend on fields edited during the
  // run.
  m_jobOutputPath = m_job.video.output;
  m_cropAspect = plan.cropAspect;
  m_streamCount = static_cast<int>(plan.streams.size());
  m_encodedWidth = plan.encodedWidth;
  m_encodedHeight = plan.encodedHeight;
}

HFrameOutput* abstractMainFrame::getOutput() {
  std::lock_guard<std::mutex> lock(m_jobLock);
  return m_encodeJob ? m_encodeJob->output() : nullptr;
}

aeAVFileSource* abstractMainFrame::getSource() {
  std::lock_guard<std::mutex> lock(m_jobLock);
  return m_encodeJob ? m_encodeJob->source() : nullptr;
}

const std::vector<std::unique_ptr<NorvaleAvEncoder>>& abstractMainFrame::encoders() const {
  // An empty vector that lives for the whole program, so a valid reference is returned when no job
  // is held.
  static const std::vector<std::unique_ptr<NorvaleAvEncoder>> kNone;
  return m_encodeJob ? m_encodeJob->encoders() : kNone;
}

void abstractMainFrame::runWorker() {
  Status result;
  try {
    EncodeJob* job;
    {
      std::lock_guard<std::mutex> lock(m_jobLock);
      // Only the pointer is read under the lock. The job runs unlocked so that cancelRun can take
      // the lock meanwhile.
      job = m_encodeJob.get();
    }
    if (job) {
      // A cancel that came before the worker started keeps the job from starting.
      if (m_cancelRequested.load()) job->cancel();
      job->start();
      result = job->wait();
    } else {
      // With no job held, the run counts as cancelled.
      result = Status::Cancelled();
    }
  } catch (const std::exception& e) {
    // The run still ends, as a failure: the window must never wait for it in vain.
    result = Status::Error(std::string("The encoding stopped: ") + e.what());
  }
  {
    std::lock_guard<std::mutex> lock(m_jobLock);
    m_runResult = result;
  }
  // Sets the finished event that runJob and waitAndValidate wait on.
  finishJob();
}

void abstractMainFrame::finishJob() { m_finishedEvent->set(); }

bool abstractMainFrame::cancelRun() {
  std::lock_guard<std::mutex> lock(m_jobLock);
  // False when no job is held or when the job does not accept the cancel.
  return m_encodeJob && m_encodeJob->cancel();
}

abstractMainFrame::RunOutcome abstractMainFrame::runJob(bool batch, bool generateHtml, bool graphicToolbar,
                                                        bool showVideo, wxWindow* parent) {
  const wxString title = ProductTitle();
  // The preview is stopped before the run starts.
  m_view->stopPreview();
  m_runStartTime = m_clock->nowSeconds();
  // Cleared before the worker exists, so a set left over from an earlier run is not read as this
  // run's end.
  m_finishedEvent->reset();
  auto worker = std::make_unique<MyWorkerThread>([this] { runWorker(); });
  if (!m_createThread(*worker) || worker->Run() != wxTHREAD_NO_ERROR) {
    // Nothing was started: the job goes as a cancelled one does, its file with it.
    m_finishedEvent->set();
    m_services.prompts.ShowError(_("Can't create thread!"), title, parent);
    cleanupJob(true);
    return RunOutcome::kNotStarted;
  }
  // Held until the run ends, and by the destructor, which waits on it.
  m_worker = std::move(worker);

  bool cancelled = false;
  int elapsed = 0;
  for (;;) {
    m_clock->sleepMs(kPollMs);
    // Pumping events here lets the window handle clicks, such as a cancel that sets
    // m_cancelRequested.
    m_view->processPendingEvents();
    if (m_cancelRequested.load()) {
      // `cancelled` is true only when the job accepted the cancel; the result below may still say
      // cancelled.
      cancelled = cancelRun();
      break;
    }
    const int percent = m_encodeJob->progressPercent();
    elapsed = updateProgress(percent, batch);
    // A run whose output ended early (it failed) never reaches 100 %.
    if (percent >= 100 || m_finishedEvent->isSet()) break;
  }

  m_finalizeStartTime = m_clock->nowSeconds();
  // Waits for the worker in 500 ms steps, showing one round of the animation and the growing time
  // after each step that times out.
  while (!m_finishedEvent->waitFor(kFinishWaitMs)) {
    showFinalizing("Finalize");
    updateElapsedWhileFinalizing(elapsed, batch);
  }
  // The worker is joined before its result is read.
  m_worker->Wait();
  m_worker.reset();

  Status result;
  {
    std::lock_guard<std::mutex> lock(m_jobLock);
    result = m_runResult;
  }
  if (cancelled || result.cancelled()) {
    // A cancel ends a batch: what its earlier pages could not do is told now.
    m_services.prompts.ShowInfo(batch ? withWebPageProblems(_("Batch Encoding Canceled")) : _("Encoding Canceled"),
                                title, parent);
    cleanupJob(true);
    return RunOutcome::kCancelled;
  }
  if (result.failed()) {
    m_services.prompts.ShowError(_("Encoding failed") + "\n\n" + wxString::FromUTF8(result.message()), title, parent);
    cleanupJob(true);
    return RunOutcome::kFailed;
  }

  // Counts from the start of the run, finalizing included.
  const int seconds = static_cast<int>(m_clock->nowSeconds() - m_runStartTime);
  // The page goes first, so that what it could not do joins the one report of the run.
  if (generateHtml) writeWebPage(batch, graphicToolbar, showVideo);
  if (batch) {
    // In a batch the seconds are added to the batch total, and the report comes when the batch
    // ends.
    m_batchSeconds += seconds;
  } else {
    m_services.prompts.ShowInfo(
        withWebPageProblems(_("Finished Encoding    \n\nTotal Time:     ") + AppUtils::formatSeconds(seconds)), title,
        parent);
    m_view->setTotal("00:00:00");
  }
  cleanupJob(false);
  return RunOutcome::kFinished;
}

int abstractMainFrame::updateProgress(int percent, bool batch) {
  const int elapsed = static_cast<int>(m_clock->nowSeconds() - m_runStartTime);
  // Example: 30 s elapsed at 25 % gives 30 * 100 / 25 - 30 = 90 s remaining; at 0 % the remaining
  // time shows 0.
  int remaining = percent > 0 ? static_cast<int>(elapsed * 100.0 / percent) - elapsed : 0;
  if (remaining < 0) remaining = 0;
  m_view->setElapsed(AppUtils::formatSeconds(elapsed));
  m_view->setRemaining(AppUtils::formatSeconds(remaining));
  m_view->setTotal(AppUtils::formatSeconds(elapsed));
  m_view->setGauge(percent);
  m_view->setStatus(wxString::Format("%d Stream(s) : Done %d %%  ", m_streamCount, percent));
  if (batch) updateBatchProgress(percent, elapsed);
  return elapsed;
}

void abstractMainFrame::updateBatchProgress(int percent, int elapsedSeconds) {
  m_view->setBatchGauge(percent);
  // Earlier jobs of the batch plus the current job's elapsed time.
  m_view->setBatchTotal(AppUtils::formatSeconds(m_batchSeconds + elapsedSeconds));
}

void abstractMainFrame::showFinalizing(const wxString& text) {
  m_view->setStatusRed(true);
  wxString shown = text;
  // Shows "Finalize.", "Finalize.." and "Finalize...", pumping events between the steps.
  for (const char* dots : {".", "..", "..."}) {
    shown += dots;
    m_view->setStatus(shown);
    m_clock->sleepMs(kFinalizeStepMs);
    m_view->processPendingEvents();
  }
  m_view->setStatus(shown);
}

void abstractMainFrame::updateElapsedWhileFinalizing(int elapsedAtEndOfPolling, bool batch) {
  // The polling time plus the time since finalizing began, so the total keeps growing after the
  // gauge has stopped.
  const int total = elapsedAtEndOfPolling + static_cast<int>(m_clock->nowSeconds() - m_finalizeStartTime);
  if (batch) m_view->setBatchTotal(AppUtils::formatSeconds(m_batchSeconds + total));
  m_view->setTotal(AppUtils::formatSeconds(total));
}

void abstractMainFrame::cleanupJob(bool discardFile) {
  // The flag only decides whether the finished event is set first; the job is released either way.
  if (discardFile) finishJob();
  std::unique_ptr<EncodeJob> job;
  {
    std::lock_guard<std::mutex> lock(m_jobLock);
    job = std::move(m_encodeJob);
  }
  // Released outside the lock: a job still running (one whose worker never started
  // is not) would be stopped and joined first. A job that did not finish never gave
  // its media file its name, so the previous file of that name stays as it was.
  job.reset();
  // The path belonged to the released job.
  m_jobOutputPath.clear();
}

void abstractMainFrame::writeWebPage(bool batch, bool graphicToolbar, bool showVideo) {
  // The page describes the file the job wrote, whatever the page's fields show by now.
  HtmlPageWriter::Page page;
  page.mediaPath = m_jobOutputPath;
  // The audio-only tick and the streams are taken from the bound job settings.
  page.audioOnly = m_job.video.audioOnly;
  page.streams = m_job.video.streams;
  page.encodedWidth = m_encodedWidth;
  page.encodedHeight = m_encodedHeight;
  page.graphicToolbar = graphicToolbar;
  const HtmlPageWriter::Result result = HtmlPageWriter::write(page, m_services.paths.sharedDataDir());
  // Only results with a problem are kept, to be told later by withWebPageProblems.
  if (!result.problem.empty()) m_webPageProblems.push_back(result);
  // The browser opens only for a single run, and only once the page was written.
  if (result.written && showVideo && !batch) (void)m_utils.openUrlInBrowser(result.pagePath);
}

std::vector<HtmlPageWriter::Result> abstractMainFrame::takeWebPageProblems() {
  // Empties the list, so each problem is reported once.
  return std::exchange(m_webPageProblems, {});
}

wxString abstractMainFrame::withWebPageProblems(const wxString& report) {
  const wxString problems = HtmlPageWriter::report(takeWebPageProblems());
  if (problems.empty()) return report;
  // The report and the problems are joined by a blank line; either one alone is returned as it is.
  return report.empty() ? problems : report + "\n\n" + problems;
}

// ---- Temporary-files directory ----------------------------------------------------------------

wxString abstractMainFrame::getTempDir(wxWindow* parent) {
  for (;;) {
    const wxString stored = m_services.config.TmpDir();
    // A stored folder ends the questions at once.
    if (!stored.empty()) return stored;
    const bool choose = m_services.prompts.AskYesNo(_("Your temporary files directory is not defined. Do you want "
                                                      "to set it? (if no you mantain default direcotry) "),
                                                    _("Framewell temporary files direcotry manager"), false, nullptr);
    if (!choose) break;
    // The dialog may end without storing anything: then the question comes again.
    if (!m_tempDirDialog) return stored;
    // The loop reads the store again, so the folder the dialog stored is returned next time round.
    m_tempDirDialog(parent);
  }
  // Answering no falls back to storing the home folder, and the result is then read back from the
  // store.
  if (!m_services.config.SetTmpDir(wxGetHomeDir())) {
    m_services.prompts.ShowPlain(_("Unable to save default directory!!"), nullptr);
  }
  return m_services.config.TmpDir();
}

void abstractMainFrame::chooseTempDir(wxWindow* parent) {
  // The dialog runs first; getTempDir then asks only if the store is still empty.
  if (m_tempDirDialog) m_tempDirDialog(parent);
  m_tempDir = getTempDir(parent);
}
