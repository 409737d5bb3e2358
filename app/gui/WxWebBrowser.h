#pragma once

#include "app/core/WebBrowser.h"

// The program's browser: the desktop's default browser, started without waiting for it.
// A failure is only the result; the toolkit's own error message is kept quiet, because
// callers of the utilities ignore a page that could not be shown.
class WxWebBrowser : public WebBrowser {
 public:
  bool OpenUrl(const wxString& url) override;
};
