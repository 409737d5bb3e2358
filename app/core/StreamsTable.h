#pragma once

#include "app/core/streamProfile.h"

#include <wx/string.h>

#include <array>
#include <optional>

// The streams table apart from any window: its nine rows, the factory profiles and the
// rule an edited width or height goes through. The main window's grid is the table's only
// store; it moves its cells through `Rows` to and from files and these rules.
// Stateless; any thread.
class StreamsTable {
 public:
  static constexpr int kRows = 9;
  using Rows = std::array<streamProfile, kRows>;

  // The built-in profiles in rows 0 to 4, only "ADSL1" ticked; rows 5 to 8 empty. The
  // heights 218 and 410 are not multiples of 16 and stay so: the width and height rule
  // runs after edits only.
  static const Rows& factoryStreamProfiles();

  // The width and height rule after an edit: the text's leading decimal digits, when not
  // a multiple of 16, go up to the next multiple of 16, written as a plain number. Gives
  // the new text, or nothing when the cell stays as it is: no leading digits (empty
  // text, "-5", " 7"), a multiple of 16 (0 included), or a number too large for an int
  // or for its next multiple, which is left as typed rather than wrapped.
  static std::optional<wxString> roundUpTo16(const wxString& text);
};
