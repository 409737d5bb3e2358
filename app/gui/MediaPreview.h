#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <memory>

class wxButton;
class wxMediaCtrl;
class wxSizer;
class wxSlider;
class wxTimer;
class wxWindow;

// The source preview of the "Video" page: the picture, and under it a row of its own
// with play/pause and a position slider, so the user can move to a moment and take its
// time with "Set". The media back end here is GStreamer, and the toolkit's media control
// ends the whole process when GStreamer lacks its "playbin" element (the plug-ins
// package is not installed), so the control is created only when that element exists.
// Without it, or when the caller asks for no back end (the window tests do), a blank
// panel of the same size and identifier stands in, the row is disabled and `control()` is
// null: the preview is a convenience, never a reason to fail.
//
// Where the preview stands: while it plays, where the player is; otherwise where the
// slider was put or playing paused (a seek the player may still be carrying out).
// GUI thread only. The toolkit owns the windows through their parent; the preview owns
// the timer that keeps the row in step with the player.
class MediaPreview {
 public:
  MediaPreview();
  ~MediaPreview();
  MediaPreview(const MediaPreview&) = delete;
  MediaPreview& operator=(const MediaPreview&) = delete;

  // Creates the preview window under `parent`; always gives a window.
  wxWindow* Create(wxWindow* parent, int id, const wxSize& size, bool useBackend);
  // Creates the row of player controls under `parent` (after Create).
  wxSizer* CreateControls(wxWindow* parent);

  wxWindow* window() const { return m_window; }
  // The media control, or null when the preview has no back end.
  wxMediaCtrl* control() const { return m_control; }
  wxButton* playButton() const { return m_playButton; }
  wxSlider* positionSlider() const { return m_slider; }

  // Loads `path` and starts playing it; nothing without a back end.
  void loadAndPlay(const wxString& path);
  // Stops playing and stands at the start, its first picture shown.
  void stop();
  // Lets go of the medium: nothing shown, nothing to play or move to, the position the
  // start. For an input that cannot be previewed, so no earlier file stays on show.
  void clear();
  // Plays when paused or stopped, pauses when playing (the play/pause button); nothing
  // without a medium.
  void togglePlay();
  // Moves the preview to `milliseconds` from the start (the slider); nothing without a
  // medium.
  void seekTo(long long milliseconds);
  // Where the preview stands, in milliseconds; 0 without a back end or medium.
  long long positionMs() const;
  // A position as whole seconds, the remainder dropped: 12999 ms gives "12".
  static wxString wholeSecondsText(long long milliseconds);

  // GStreamer can be loaded and has "playbin".
  static bool BackendAvailable();

 private:
  // Where the player itself is (with a back end only).
  long long playerPositionMs() const;
  // The slider's range to the medium's length, its thumb to where the player is while it
  // plays, and the button's label to what it would do.
  void syncControls();

  wxWindow* m_window = nullptr;
  wxMediaCtrl* m_control = nullptr;
  wxButton* m_playButton = nullptr;
  wxSlider* m_slider = nullptr;
  bool m_hasMedium = false;
  // Asked to play and not at the end: the player itself takes a moment to change state.
  bool m_playing = false;
  std::unique_ptr<wxTimer> m_timer;
};
