#pragma once

#include <wx/string.h>

// Opens a web address in the desktop's browser. The utilities reach the browser only
// through this seam, so tests see the address that would be opened and no browser starts.
// GUI thread only.
class WebBrowser {
 public:
  virtual ~WebBrowser() = default;
  // True when a browser was started for `url`; a failure shows nothing.
  virtual bool OpenUrl(const wxString& url) = 0;
};
