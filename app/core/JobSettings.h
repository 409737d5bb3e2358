#pragma once

#include "app/core/StreamsTable.h"
#include "app/core/VideoSettings.h"

#include <wx/string.h>

// What the "Video" page holds for one job, taken from the page's settings at the moment
// the job is checked and built: the texts exactly as typed (numbers included, so the
// checks can judge them) and the states of the check boxes that shape the encoding. The
// job controller keeps one copy per job; nothing in it refers back to a window. A plain
// value; any thread.
struct JobSettings {
  // The job of a video's settings; `audioOnlyDataPath` is where "sync.bvs" was found
  // (empty when it is missing).
  static JobSettings fromVideoSettings(const VideoSettings& video, const wxString& audioOnlyDataPath);

  wxString input;
  wxString output;
  // Whole seconds; an end of 0 means the end of the file.
  wxString start = "0";
  wxString end = "0";
  // Pixels.
  wxString cropTop = "0";
  wxString cropRight = "0";
  wxString cropLeft = "0";
  wxString cropBottom = "0";
  bool audioOnly = false;
  bool keepAspect = false;
  bool keepSourceSize = false;
  bool deinterlace = false;
  // The audio gain slider, -36 to 36; 0 leaves the gain alone.
  int audioGain = 0;
  bool expireEnabled = false;
  // The expiry date as "%d-%m-%Y".
  wxString expireDate;
  StreamsTable::Rows streams;
  // The audio-only data file "sync.bvs" beside the program; empty when it is missing.
  wxString audioOnlyDataPath;
};
