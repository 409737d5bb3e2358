#pragma once

#include <wx/string.h>

#include <string>

// A calendar date of the security package: a host's or a whole security file's expiry.
// Three texts of one date meet here:
//   grid text     what the user types into an "Expire Date" cell and what the project
//                 file stores: day "/" month "/" year ("05/03/2010", "5/3/2010");
//   picker text   the whole-file expiry as the project file stores it: "%d/%m/%Y",
//                 two-digit day and month, four-digit year ("05/03/2010");
//   file text     day "-" month "-" year without leading zeros, as the security file
//                 writes it ("5-3-2010").
// Pure functions, no locale, any thread.
struct SecurityDate {
  int day = 0;
  int month = 0;
  int year = 0;

  bool operator==(const SecurityDate& other) const {
    return day == other.day && month == other.month && year == other.year;
  }
  bool operator!=(const SecurityDate& other) const { return !(*this == other); }
};

enum class DateCheck { kOk, kInvalid, kYearTooSmall };

// Reads a grid text. The whole text must be one or two digits of day, "/", one or two
// digits of month, "/", one to four digits of year, and a real date of the Gregorian
// calendar: "31/02/2010", "2010-02-01", "5/3/2010x" or " 5/3/2010" are kInvalid. A real
// date whose year is below 1000 ("1/1/99") is kYearTooSmall. *date is set only for kOk.
DateCheck parseGridDate(const wxString& text, SecurityDate* date);

// "%02d/%02d/%04d": the picker text.
wxString pickerDateText(const SecurityDate& date);

// Appends the three numbers in decimal, without leading zeros, joined by "-".
void formatDayMonthYear(std::string& buffer, int a, int b, int c);
