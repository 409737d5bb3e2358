#pragma once

#include "app/core/WebBrowser.h"

#include <vector>

// A browser that starts nothing: it records every address it is asked to open and
// answers as told.
class RecordingWebBrowser : public WebBrowser {
 public:
  bool OpenUrl(const wxString& url) override {
    opened.push_back(url);
    return starts;
  }

  std::vector<wxString> opened;
  bool starts = true;
};
