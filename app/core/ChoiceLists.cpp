/*
 * Builds each choice list on its first call and keeps it in a function-local static. Translation
 * therefore happens once, in the language active at that first call.
 */
#include "app/core/ChoiceLists.h"

#include <wx/intl.h>

namespace {

// Every entry goes through the translation catalogue, numbers included.
wxArrayString Translated(std::initializer_list<const char*> texts) {
  wxArrayString list;
  for (const char* text : texts) list.Add(wxGetTranslation(text));
  return list;
}

}  // namespace

const wxArrayString& ChoiceLists::frameSizeChoices() {
  static const wxArrayString list = [] {
    wxArrayString sizes;
    // Counting from 992 down to 32 in steps of 16 gives 61 sizes, largest first.
    for (int pixels = 992; pixels >= 32; pixels -= 16) sizes.Add(wxGetTranslation(wxString::Format("%d", pixels)));
    return sizes;
  }();
  return list;
}

const wxArrayString& ChoiceLists::frameRateChoices() {
  static const wxArrayString list =
      Translated({"3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12", "12.5", "13", "14",
                  "15", "16", "17", "18", "19", "20", "21", "22", "23", "24", "25",   "30"});
  return list;
}

const wxArrayString& ChoiceLists::audioBitrateChoices() {
  // The last is 196, not 192.
  static const wxArrayString list =
      Translated({"8", "12", "16", "22", "32", "40", "48", "56", "64", "80", "96", "112", "128", "144", "196"});
  return list;
}
