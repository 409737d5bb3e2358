#pragma once

#include "app/core/VideoSettings.h"

#include <wx/datetime.h>
#include <wx/string.h>

// The settings of one video with every value away from what a fresh page shows, for
// the tests of the files and of the jobs that carry them.
inline VideoSettings FullVideoSettings() {
  VideoSettings s;
  s.input = wxString::FromUTF8("/in/R&D <one> clip.avi");
  s.output = wxString::FromUTF8("/out/Z\xC3\xBCrich.fwf");
  s.start = "3";
  s.end = "12";
  s.cropTop = "8";
  s.cropRight = "16";
  s.cropBottom = "4";
  s.cropLeft = "2";
  s.deinterlace = true;
  s.audioOnly = false;
  s.keepAspect = false;
  s.keepSourceSize = true;
  s.generateHtml = false;
  s.showVideo = true;
  s.graphicToolbar = true;
  s.secureVideo = true;
  s.manageIIS = false;
  s.audioGain = -36;
  s.expireEnabled = true;
  s.expireDate = wxDateTime(5, wxDateTime::Mar, 2009);
  s.streams[2] = streamProfile{{"1", "Web", "320", "240", "25", "256", "40"}};
  s.streams[5] = streamProfile{{"", " ", "", "", "12.5", "", "196"}};
  return s;
}
