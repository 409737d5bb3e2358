/*
 * Checks a job before it is built, in a fixed order, and stops at the first failure after showing
 * the user one message through UserPrompts. The input comes first. Then come the output's folder,
 * extension and characters, and whether it may be overwritten and opened. After that come the
 * number fields, the clip window and the crops against the source in Context, then the ticked
 * rows' cells, and last the temporary folder. canOpenForWriting probes the output without changing
 * an existing file's contents.
 */
#include "app/core/JobValidator.h"

#include "app/core/AppIdentity.h"
#include "app/core/AppUtils.h"
#include "app/core/JobPaths.h"
#include "app/core/JobPlan.h"
#include "app/core/ProbeDecision.h"
#include "engine/sources/SourceLimits.h"
#include "frameWellCommon/desktop/UserPrompts.h"

#include <wx/filename.h>
#include <wx/intl.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

bool JobValidator::canOpenForWriting(const wxString& path) {
  const bool existed = wxFileName::Exists(path, wxFILE_EXISTS_REGULAR | wxFILE_EXISTS_SYMLINK);
  // Without O_NONBLOCK, a name that leads to a pipe nobody reads would hold the
  // window here for ever; with it, such a pipe is refused at once.
  const int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | (existed ? 0 : O_CREAT | O_EXCL);
  // There is no O_TRUNC, so an existing file's contents stay as they are; a new name is created
  // exclusively and then removed again.
  const int fd = ::open(path.fn_str(), flags, 0666);
  if (fd < 0) return false;
  ::close(fd);
  if (!existed) ::unlink(path.fn_str());
  return true;
}

bool JobValidator::validate(const JobSettings& job, const Context& context, const AppUtils& utils, UserPrompts& prompts,
                            wxWindow* owner) {
  const wxString title = AppIdentity::kProductTitle;
  // Both helpers show one message and return false, so each check can end validate in one
  // statement.
  auto error = [&](const wxString& text) {
    prompts.ShowError(text, title, owner);
    return false;
  };
  auto plain = [&](const wxString& text) {
    prompts.ShowPlain(text, owner);
    return false;
  };

  if (!wxFileName::FileExists(job.video.input)) return error(_("Input file not found"));
  // An input that the probe already found unusable is refused with the codec message, shown as
  // information rather than as an error.
  if (!context.unusableInput.empty() && job.video.input == context.unusableInput) {
    prompts.ShowInfo(ProbeDecision::codecMessage(), title, owner);
    return false;
  }

  const wxString folder = JobPaths::folderPart(job.video.output);
  // An output with no '/' has no folder part and is refused here, as is a folder that does not
  // exist.
  if (folder.empty() || !wxFileName::DirExists(folder)) return error(_("Output dir does not exist"));
  if (JobPaths::extensionOf(job.video.output) != context.mediaExtension) {
    return error(wxGetTranslation("Invalid output file name: e.g. mymedia." + context.mediaExtension));
  }
  if (job.video.audioOnly && job.audioOnlyDataPath.empty()) {
    prompts.ShowError(
        "Some files are unavailable or corrupted\nAudioOnly feature not available\nReinstall the software", "Error",
        owner);
    return false;
  }
  if (!hasOnlyAllowedChars(job.video.output)) return plain("Output file name contains illegal characters");
  // Declining ends validate quietly, with no further message.
  if (wxFileName::FileExists(job.video.output) &&
      !prompts.AskYesNo(_("Output file already exists: overwrite it ?"), title, false, owner)) {
    return false;
  }
  if (!canOpenForWriting(job.video.output)) return error(_("Unable to open output file. (permission, writeable, ...)"));

  const std::pair<const char*, const wxString*> wholeNumbers[] = {
      {"Crop on top:", &job.video.cropTop},       {"Crop on right:", &job.video.cropRight},
      {"Crop on bottom:", &job.video.cropBottom}, {"Crop on left:", &job.video.cropLeft},
      {"Start Time:", &job.video.start},          {"End Time:", &job.video.end}};
  for (const auto& [name, text] : wholeNumbers) {
    if (!utils.checkIntegerOnly(wxGetTranslation(name), *text)) return false;
  }

  // These dereferences rely on checkIntegerOnly having accepted the same texts above.
  const std::int64_t start = *AppUtils::wholeNumber(job.video.start);
  const std::int64_t end = *AppUtils::wholeNumber(job.video.end);
  // An end of 0 means the file's end: start 10 with end 5 fails, while start 10 with end 0 passes
  // here.
  if (start >= end && end != 0) return error(_("Start time or End time incorrect"));
  // An audio-only job's picture is the black one, whatever the file's own rate.
  const double frameRate = job.video.audioOnly ? JobPlan::kAudioOnlyFrameRate : context.sourceFrameRate;
  if (!SourceLimits::emptyWindowReason(static_cast<double>(start), static_cast<double>(end), context.sourceEnd,
                                       frameRate)
           .empty()) {
    return error(_("Start time or End time incorrect"));
  }

  const std::int64_t top = *AppUtils::wholeNumber(job.video.cropTop);
  const std::int64_t right = *AppUtils::wholeNumber(job.video.cropRight);
  const std::int64_t bottom = *AppUtils::wholeNumber(job.video.cropBottom);
  const std::int64_t left = *AppUtils::wholeNumber(job.video.cropLeft);
  if (!job.video.audioOnly) {
    // Example: width 640 with left 320 and right 320 leaves 0 and is refused. An audio-only job
    // skips both checks.
    if (context.sourceWidth - left - right <= 0) return plain(_("Crop reduce video source Width to zero"));
    // Also with "Maintain Aspect Ratio": the job's aspect is the cropped width over the
    // cropped height, which has no value without a height.
    if (context.sourceHeight - bottom - top <= 0) return plain(_("Crop reduce video source Height to zero"));
  }

  for (const streamProfile& row : job.video.streams) {
    const auto& cells = row.cells;
    if (cells[streamProfile::kEncode].empty()) continue;
    if (cells[streamProfile::kName].empty()) return plain(_("Stream: invalid stream name"));
    if (cells[streamProfile::kAudioBitrate].empty()) return plain(_("Audio BitRate: invalid value"));
    // Besides its name and audio bit rate, an audio-only row needs only its width, since its
    // picture is the fixed black one.
    if (job.video.audioOnly) {
      if (cells[streamProfile::kWidth].empty()) return plain(_("Width: invalid value"));
      continue;
    }
    // Keeping the source size needs no width or height; keeping the aspect needs the width only.
    if (!job.video.keepSourceSize) {
      if (cells[streamProfile::kWidth].empty()) return plain(_("Width: invalid value"));
      if (!job.video.keepAspect && cells[streamProfile::kHeight].empty()) return plain(_("Height: invalid value"));
    }
    if (cells[streamProfile::kFrameRate].empty()) return plain(_("Frame rate: invalid value"));
    if (cells[streamProfile::kVideoBitrate].empty()) return plain(_("Video BitRate: invalid value"));
  }

  // Checked last, so this message appears only once every field the user typed has passed.
  if (context.tempDir.empty() || !wxFileName::DirExists(context.tempDir) ||
      !wxFileName::IsDirWritable(context.tempDir)) {
    return error(_("Temporary files directory not found or not writable"));
  }
  return true;
}
