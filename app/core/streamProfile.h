#pragma once

#include <wx/string.h>

#include <array>

// One row of the streams table: the seven cell texts of one output stream profile, by
// column. Texts are kept exactly as the table or a file holds them, never converted:
// "1" or "" for Encode, a free name, and the numbers as typed or chosen ("12.5" frames
// per second stays "12.5"). A row takes part in files only when its name is not empty.
struct streamProfile {
  enum Column : int { kEncode, kName, kWidth, kHeight, kFrameRate, kVideoBitrate, kAudioBitrate, kColumnCount };

  std::array<wxString, kColumnCount> cells;

  bool isNamed() const { return !cells[kName].empty(); }
  bool operator==(const streamProfile& other) const { return cells == other.cells; }
  bool operator!=(const streamProfile& other) const { return !(*this == other); }
};
