#pragma once

#include "app/core/StreamsTable.h"

#include <wx/datetime.h>
#include <wx/string.h>

// Everything the "Video" page holds for one video, as the settings file and every batch
// row keep it: the texts exactly as typed (numbers included, never checked here), the
// check boxes, the audio gain, the expiry and the streams table. A plain value; any
// thread.
struct VideoSettings {
  wxString input;
  wxString output;
  wxString start = "0";
  wxString end = "0";
  wxString cropTop = "0";
  wxString cropRight = "0";
  wxString cropBottom = "0";
  wxString cropLeft = "0";

  bool deinterlace = false;
  bool audioOnly = false;
  bool keepAspect = true;
  bool keepSourceSize = false;
  bool generateHtml = true;
  bool showVideo = false;
  bool graphicToolbar = false;
  bool secureVideo = false;
  bool manageIIS = false;

  // -36 to 36.
  int audioGain = 0;
  // The expiry date applies only when enabled; `expireDate` is then a valid calendar date
  // (its time of day is not part of it).
  bool expireEnabled = false;
  wxDateTime expireDate;

  StreamsTable::Rows streams;

  bool operator==(const VideoSettings& other) const;
  bool operator!=(const VideoSettings& other) const { return !(*this == other); }
};
