/*
 * Parses grid dates with a digit-and-slash scanner, checks them against the Gregorian calendar,
 * and writes the picker and file forms of a date.
 */
#include "security/SecurityDate.h"

namespace {

// 2000 is a leap year, 1900 is not.
bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int month, int year) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && isLeapYear(year)) return 29;
  return kDays[month - 1];
}

// Reads 1 to maxDigits decimal digits at text[*pos]; false when there is none.
bool readNumber(const wxString& text, size_t* pos, size_t maxDigits, int* value) {
  size_t digits = 0;
  int number = 0;
  while (*pos < text.length() && digits < maxDigits) {
    const wxUniChar c = text[*pos];
    if (c < '0' || c > '9') break;
    number = number * 10 + static_cast<int>(c.GetValue() - '0');
    ++*pos;
    ++digits;
  }
  *value = number;
  return digits > 0;
}

bool readSlash(const wxString& text, size_t* pos) {
  if (*pos >= text.length() || text[*pos] != '/') return false;
  ++*pos;
  return true;
}

}  // namespace

DateCheck parseGridDate(const wxString& text, SecurityDate* date) {
  SecurityDate read;
  size_t pos = 0;
  // Digit limits split the text: in "123/4/2010" the day takes "12" and the next character "3" is
  // no slash, so it is kInvalid; the final position check refuses trailing text.
  if (!readNumber(text, &pos, 2, &read.day) || !readSlash(text, &pos) || !readNumber(text, &pos, 2, &read.month) ||
      !readSlash(text, &pos) || !readNumber(text, &pos, 4, &read.year) || pos != text.length()) {
    return DateCheck::kInvalid;
  }
  // The month range is tested first, so daysInMonth is never given a month outside 1 to 12.
  if (read.month < 1 || read.month > 12 || read.day < 1 || read.day > daysInMonth(read.month, read.year)) {
    return DateCheck::kInvalid;
  }
  // Only a real date can be kYearTooSmall: "29/2/99" is kInvalid, since 99 is not a leap year.
  if (read.year < 1000) return DateCheck::kYearTooSmall;
  if (date != nullptr) *date = read;
  return DateCheck::kOk;
}

wxString pickerDateText(const SecurityDate& date) {
  return wxString::Format("%02d/%02d/%04d", date.day, date.month, date.year);
}

// Appends without clearing buffer: 5, 3, 2010 adds "5-3-2010".
void formatDayMonthYear(std::string& buffer, int a, int b, int c) {
  buffer += std::to_string(a);
  buffer += '-';
  buffer += std::to_string(b);
  buffer += '-';
  buffer += std::to_string(c);
}
