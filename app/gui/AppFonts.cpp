/*
 * Builds swiss-family fonts, taking the named face only when the font enumerator finds it
 * installed.
 */
#include "app/gui/AppFonts.h"

#include <wx/fontenum.h>

wxFont AppFonts::Make(int points, wxFontWeight weight, const wxString& preferredFace) {
  // Otherwise an empty face leaves the choice to the toolkit.
  const wxString face = wxFontEnumerator::IsValidFacename(preferredFace) ? preferredFace : wxString();
  return wxFont(points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, weight, false, face);
}

wxFont AppFonts::MainWindow(wxFontWeight weight) { return Make(8, weight, "Tahoma"); }

wxFont AppFonts::AboutTitle() { return Make(10, wxFONTWEIGHT_BOLD, "Arial"); }
