#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxMediaCtrl;
class wxWindow;

// The source preview of the "Video" page. The media back end here is GStreamer, and the
// toolkit's media control ends the whole process when GStreamer lacks its "playbin"
// element (the plug-ins package is not installed), so the control is created only when
// that element exists. Without it, or when the caller asks for no back end (the window
// tests do), a blank panel of the same size and identifier stands in and `control()` is
// null: the preview is a convenience, never a reason to fail.
// GUI thread only. The toolkit owns the window through its parent.
class MediaPreview {
 public:
  MediaPreview() = default;
  MediaPreview(const MediaPreview&) = delete;
  MediaPreview& operator=(const MediaPreview&) = delete;

  // Creates the preview window under `parent`; always gives a window.
  wxWindow* Create(wxWindow* parent, int id, const wxSize& size, bool useBackend);

  wxWindow* window() const { return m_window; }
  // The media control, or null when the preview has no back end.
  wxMediaCtrl* control() const { return m_control; }

  // Loads `path` and starts playing it; nothing without a back end.
  void loadAndPlay(const wxString& path);
  void stop();
  // Where playback stands, in milliseconds; 0 without a back end or medium.
  long long positionMs() const;
  // A position as whole seconds, the remainder dropped: 12999 ms gives "12".
  static wxString wholeSecondsText(long long milliseconds);

  // GStreamer can be loaded and has "playbin".
  static bool BackendAvailable();

 private:
  wxWindow* m_window = nullptr;
  wxMediaCtrl* m_control = nullptr;
};
