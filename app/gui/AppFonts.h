#pragma once

#include <wx/font.h>

// The windows' fonts. The face the design names (Tahoma, Arial) is used where it is
// installed; otherwise the default sans face of the same size and weight stands in
// (DejaVu Sans on a plain Debian), so the text never falls back to a serif or fixed face.
// GUI thread only.
class AppFonts {
 public:
  static wxFont Make(int points, wxFontWeight weight, const wxString& preferredFace);
  // Tahoma 8, the main window's font; bold for its read-only values and headings.
  static wxFont MainWindow(wxFontWeight weight = wxFONTWEIGHT_NORMAL);
  // Arial 10 bold, the About box's title.
  static wxFont AboutTitle();
};
