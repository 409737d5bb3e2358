#pragma once

// Header only, over the toolkit's windows, and no library's: only the window libraries
// include it (the application's and the security package's windows, which link the
// toolkit's windows themselves); scripts/check-layers.sh keeps every other folder out.
#include <wx/dialog.h>
#include <wx/sizer.h>

#include "frameWellCommon/windows/WindowPlacement.h"

#include <functional>
#include <utility>

// The second step of every dialog's two-step creation. Each dialog is constructed without
// a window (the class factory's way) or with one, whose constructor calls its `Create`;
// `Create` makes the window through `Window` and then does what is its own. `Window` keeps
// command events inside the dialog (they do not travel on to the parent), creates the
// toolkit's dialog under the window name "dialog", builds the controls with the dialog's
// own `buildControls`, sizes the dialog as asked and centres it, again once it is shown
// (WindowPlacement). False, and no controls, when the toolkit made no window. GUI thread
// only.
class DialogCreation {
 public:
  enum class Sizing {
    kAsGiven,     // the size the dialog was created with
    kSizeHints,   // at least its sizer's minimum size
    kFitToSizer,  // exactly its sizer's size
  };

  template <class Dialog>
  static bool Window(Dialog& dialog, wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                     const wxSize& size, long style, Sizing sizing) {
    dialog.SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!dialog.wxDialog::Create(parent, id, caption, pos, size, style, "dialog")) return false;
    dialog.buildControls();
    if (wxSizer* sizer = dialog.GetSizer()) {
      if (sizing == Sizing::kSizeHints) sizer->SetSizeHints(&dialog);
      if (sizing == Sizing::kFitToSizer) sizer->Fit(&dialog);
    }
    WindowPlacement::CentreWhenShown(dialog);
    return true;
  }

  // Escape does what the close box does, unless `keyIsTaken` says a control wants the key
  // for itself. For the dialogs without a Cancel or OK button of the toolkit's own: the
  // toolkit leaves Escape alone in them.
  static void CloseOnEscape(wxDialog& dialog, std::function<bool()> keyIsTaken = nullptr) {
    dialog.Bind(wxEVT_CHAR_HOOK, [&dialog, keyIsTaken = std::move(keyIsTaken)](wxKeyEvent& event) {
      if (event.GetKeyCode() == WXK_ESCAPE && !(keyIsTaken && keyIsTaken())) {
        dialog.Close();
        return;
      }
      event.Skip();
    });
  }
};
