#pragma once

// Header only, over the toolkit's windows, like DialogCreation.h: only the window
// libraries include it.
#include <wx/display.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

// Where a top-level window opens, and how large it may be, on the screen it opens on.
// GUI thread only.
//
// The toolkit shows the first window of each kind of frame only once the window manager
// has told it how large its frame and title bar are; meanwhile the window has neither
// its size nor the position asked, and the window manager puts it at the screen's
// corner. So a window that is to open centred is centred again once it is shown at its
// size, and the position is asked for afresh.
class WindowPlacement {
 public:
  // The area of the screen `window` is on (the first screen when it is on none) that
  // windows may use: the screen less the desktop's panels.
  static wxRect UsableArea(const wxWindow& window) {
    const int index = wxDisplay::GetFromWindow(&window);
    return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
  }

  // `size` (a window's outer size) no larger than the usable area of its screen.
  static wxSize WithinScreen(const wxWindow& window, const wxSize& size) {
    const wxSize area = UsableArea(window).GetSize();
    return wxSize(std::min(size.x, area.x), std::min(size.y, area.y));
  }

  // Centres `window` now, on its parent or, without one, on the screen, and again once
  // it is first shown at its size, after `settle` (when given) has run: the window's
  // chance to size itself by what it learnt of its frame.
  static void CentreWhenShown(wxTopLevelWindow& window, std::function<void()> settle = nullptr) {
    window.Centre(wxBOTH);
    // Once shown, the window manager's placing shows as a move or an activation; the
    // size may come after it.
    enum class Stage { kHidden, kShown, kPlaced, kDone };
    auto stage = std::make_shared<Stage>(Stage::kHidden);
    auto onward = [&window, stage, settle = std::move(settle)](Stage reached) {
      if (*stage == Stage::kHidden || *stage == Stage::kDone) return;
      if (reached > *stage) *stage = reached;
      if (*stage != Stage::kPlaced || !HasItsSize(window)) return;
      *stage = Stage::kDone;
      // After the events already queued, the layout that the size brings among them.
      window.CallAfter([&window, settle] {
        if (settle) settle();
        Recentre(window);
      });
    };
    window.Bind(wxEVT_SHOW, [stage](wxShowEvent& event) {
      event.Skip();
      if (*stage == Stage::kHidden && event.IsShown()) *stage = Stage::kShown;
    });
    window.Bind(wxEVT_MOVE, [onward](wxMoveEvent& event) {
      event.Skip();
      onward(Stage::kPlaced);
    });
    window.Bind(wxEVT_ACTIVATE, [onward](wxActivateEvent& event) {
      event.Skip();
      onward(Stage::kPlaced);
    });
    window.Bind(wxEVT_SIZE, [onward](wxSizeEvent& event) {
      event.Skip();
      onward(Stage::kShown);
    });
  }

  // Centres `window`, shown, as CentreWhenShown does.
  static void Recentre(wxTopLevelWindow& window) {
    window.Centre(wxBOTH);
    // The toolkit asks the window manager only for a position that differs from the
    // one it holds, and it may hold one it never got: a step aside and back makes it
    // ask again.
    const wxPoint at = window.GetPosition();
    window.Move(at + wxPoint(1, 0));
    window.Move(at);
  }

 private:
  // Until the toolkit has its frame's size, a window shown has a token size.
  static bool HasItsSize(const wxTopLevelWindow& window) {
    const wxSize client = window.GetClientSize();
    return client.x > 1 && client.y > 1;
  }
};
