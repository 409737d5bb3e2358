#pragma once

struct VideoSettings;

// The options of the "Video" page that depend on another: "Show video" and "Graphic
// Toolbar" belong to the HTML page, so they are enabled exactly while "Generate HTML
// page" is ticked; "Enable Video expire date" belongs to a secured video, so it is
// enabled exactly while "Secure this Video" is ticked, and the date picker exactly while
// the expiry box is ticked. The window copies the boxes into a `State`, runs one
// operation and shows the result, as with the streams table's interlocks; check boxes
// set that way run no handler. Stateless; any thread.
class VideoOptionInterlocks {
 public:
  struct State {
    bool generateHtml = true;
    bool showVideoTicked = false;
    bool showVideoEnabled = true;
    bool graphicToolbarTicked = false;
    bool graphicToolbarEnabled = true;
    bool secureVideo = false;
    bool expiryTicked = false;
    bool expiryEnabled = false;
    bool expireDateEnabled = false;

    bool operator==(const State& other) const;
  };

  // After a click on "Generate HTML page": unticked, it unticks its two options too;
  // ticked again, it leaves them unticked.
  static void applyGenerateHtml(State& state);
  // After a click on "Secure this Video": unticked, it unticks the expiry box; ticked,
  // it enables only the expiry box.
  static void applySecureVideo(State& state);
  // After a click on "Enable Video expire date".
  static void applyExpiry(State& state);
  // The boxes as a loaded settings file shows them: its ticks as they stand (an expiry
  // only on a secured video), each option enabled as the box it belongs to decides.
  static State loaded(const VideoSettings& settings);
  // A new row of the batch: the HTML page's two options, the security and its expiry
  // unticked; "Generate HTML page" stays as it is.
  static void reset(State& state);
};
