/*
 * Checks the parser for dates typed into grid cells and the two written forms of a date:
 * zero-padded with slashes, and unpadded with dashes appended to a given string.
 */
#include "security/SecurityDate.h"

#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>

// Only the whole text parses, as a day and month of one or two digits and a four-digit year; leap
// days follow the Gregorian rule for century years, and years below 1000 give kYearTooSmall,
// whether written with two digits or as 0999.
TEST(SecurityDateTest, GridDatesReadOnlyAsWholeRealCalendarDates) {
  struct Case {
    wxString text;
    DateCheck check;
    SecurityDate date;
  };
  const Case cases[] = {
      {"05/03/2010", DateCheck::kOk, {5, 3, 2010}},   {"5/3/2010", DateCheck::kOk, {5, 3, 2010}},
      {"29/02/2012", DateCheck::kOk, {29, 2, 2012}},  {"29/02/2000", DateCheck::kOk, {29, 2, 2000}},
      {"31/12/9999", DateCheck::kOk, {31, 12, 9999}}, {"1/1/1000", DateCheck::kOk, {1, 1, 1000}},
      {"29/02/2011", DateCheck::kInvalid, {}},        {"29/02/1900", DateCheck::kInvalid, {}},
      {"31/02/2010", DateCheck::kInvalid, {}},        {"31/04/2010", DateCheck::kInvalid, {}},
      {"0/1/2010", DateCheck::kInvalid, {}},          {"1/13/2010", DateCheck::kInvalid, {}},
      {"2010-02-01", DateCheck::kInvalid, {}},        {"5/3/2010x", DateCheck::kInvalid, {}},
      {" 5/3/2010", DateCheck::kInvalid, {}},         {"5/3/2010 ", DateCheck::kInvalid, {}},
      {"005/3/2010", DateCheck::kInvalid, {}},        {"5/3/20100", DateCheck::kInvalid, {}},
      {"5//2010", DateCheck::kInvalid, {}},           {"+5/3/2010", DateCheck::kInvalid, {}},
      {"5/3/2010\n", DateCheck::kInvalid, {}},        {"1/1/99", DateCheck::kYearTooSmall, {}},
      {"1/1/0999", DateCheck::kYearTooSmall, {}},     {"", DateCheck::kInvalid, {}},
  };
  for (const Case& c : cases) {
    // The output starts at -1 in every field, so the check below can tell whether a failed parse
    // wrote anything.
    SecurityDate date{-1, -1, -1};
    EXPECT_EQ(parseGridDate(c.text, &date), c.check) << c.text;
    if (c.check == DateCheck::kOk) {
      EXPECT_EQ(date, c.date) << c.text;
    } else {
      EXPECT_EQ(date, (SecurityDate{-1, -1, -1})) << c.text << ": untouched";
    }
  }
}

// pickerDateText pads day and month to two digits, while formatDayMonthYear appends to the string
// it is given and pads nothing.
TEST(SecurityDateTest, DatesAreWrittenInTheirTwoForms) {
  EXPECT_EQ(pickerDateText({5, 3, 2010}), "05/03/2010");
  EXPECT_EQ(pickerDateText({31, 12, 2011}), "31/12/2011");
  std::string text = "x,expire:";
  formatDayMonthYear(text, 5, 3, 2010);
  EXPECT_EQ(text, "x,expire:5-3-2010");
  std::string late;
  formatDayMonthYear(late, 31, 12, 2011);
  EXPECT_EQ(late, "31-12-2011");
}
