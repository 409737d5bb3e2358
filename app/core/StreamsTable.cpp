/*
 * Keeps the built-in stream profiles and the rounding applied after a width or height edit; the
 * two functions share no state.
 */
#include "app/core/StreamsTable.h"

#include <charconv>
#include <climits>
#include <cstring>
#include <string>

const StreamsTable::Rows& StreamsTable::factoryStreamProfiles() {
  // A function-local static, so it is built once on first use and every caller gets the same rows;
  // rows 5 to 8 are default-constructed.
  static const Rows rows = {{
      {{"", "Modem", "240", "192", "10", "40", "12"}},
      {{"", "ISDN", "272", "218", "18", "110", "32"}},
      {{"1", "ADSL1", "320", "256", "25", "256", "40"}},
      {{"", "ADSL2", "400", "320", "25", "450", "48"}},
      {{"", "MEGA", "512", "410", "25", "750", "96"}},
  }};
  return rows;
}

std::optional<wxString> StreamsTable::roundUpTo16(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  const char* begin = utf8.data();
  const char* end = begin + std::strlen(begin);
  const char* digitsEnd = begin;
  while (digitsEnd != end && *digitsEnd >= '0' && *digitsEnd <= '9') ++digitsEnd;
  if (digitsEnd == begin) return std::nullopt;  // reads as 0

  int value = 0;
  // from_chars fails on a run too large for an int, so such text is left as typed.
  if (std::from_chars(begin, digitsEnd, value).ec != std::errc()) return std::nullopt;
  const int remainder = value % 16;
  if (remainder == 0) return std::nullopt;
  // Example: "100" gives remainder 4 and becomes "112"; this check keeps value + 12 from passing
  // INT_MAX.
  if (value > INT_MAX - (16 - remainder)) return std::nullopt;
  return wxString::Format("%d", value + 16 - remainder);
}
