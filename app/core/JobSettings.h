#pragma once

#include "app/core/VideoSettings.h"

#include <wx/string.h>

// What the "Video" page holds for one job, taken from the page's settings at the moment
// the job is checked and built: the video's settings as they stand (texts exactly as
// typed, so the checks can judge them) and what only a job has besides. The job
// controller keeps one copy per job; nothing in it refers back to a window. A plain
// value; any thread.
struct JobSettings {
  // The job of a video's settings; `audioOnlyDataPath` is where "sync.bvs" was found
  // (empty when it is missing).
  static JobSettings fromVideoSettings(const VideoSettings& video, const wxString& audioOnlyDataPath);

  // The expiry date as "%d-%m-%Y"; empty when the settings have no date (none was ever
  // picked), whether or not the expiry is enabled.
  wxString expireDateText() const;

  VideoSettings video;
  // The audio-only data file "sync.bvs" beside the program; empty when it is missing.
  wxString audioOnlyDataPath;
};
