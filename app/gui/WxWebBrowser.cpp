/*
 * Opens a link in the default browser, returning only success.
 */
#include "app/gui/WxWebBrowser.h"

#include <wx/log.h>
#include <wx/utils.h>

bool WxWebBrowser::OpenUrl(const wxString& url) {
  wxLogNull quiet;
  return wxLaunchDefaultBrowser(url);
}
