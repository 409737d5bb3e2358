/*
 * Builds the About box texts from build-time macros and the toolkit's version constants.
 */
#include "app/core/AboutTexts.h"

#include "app/core/AppIdentity.h"

#include <wx/tokenzr.h>
#include <wx/version.h>

#ifndef FW_VERSION
// These defaults apply when the build defines no version, build number or component list.
#define FW_VERSION "0.0.0"
#endif
#ifndef FW_BUILD_NUMBER
#define FW_BUILD_NUMBER "0"
#endif
#ifndef FW_COMPONENTS
#define FW_COMPONENTS ""
#endif

namespace {

constexpr int kEntriesOnFirstLine = 5;

}  // namespace

wxString AboutTexts::ProductTitle() { return AppIdentity::kProductTitle; }

wxString AboutTexts::VersionText() { return wxString("Version ") + FW_VERSION; }

wxString AboutTexts::BuildText() { return wxString("Build ") + FW_BUILD_NUMBER; }

// __DATE__ is the date this file was compiled, not when the program runs.
wxString AboutTexts::DateText() { return FormatBuildDate(__DATE__); }

wxString AboutTexts::NoticeText() { return "Copyright (C) Brightmoor Works. All rights reserved."; }

wxString AboutTexts::ComponentText() { return FormatComponentLine(Components()); }

wxString AboutTexts::FormatBuildDate(const wxString& compilerDate) {
  static const char* const kShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static const char* const kLong[] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
  wxArrayString parts = wxStringTokenize(compilerDate, " ", wxTOKEN_STRTOK);
  long day = 0;
  // Tokenising with wxTOKEN_STRTOK merges the double blank the compiler puts before a one-digit
  // day. A day outside 1..31, a year that is not four characters long or an extra token returns
  // the input unchanged.
  if (parts.size() != 3 || !parts[1].ToLong(&day) || day < 1 || day > 31 || parts[2].length() != 4) return compilerDate;
  for (int month = 0; month < 12; ++month) {
    if (parts[0] == kShort[month]) return wxString::Format("%ld %s %s", day, kLong[month], parts[2]);
  }
  return compilerDate;
}

wxString AboutTexts::FormatComponentLine(const std::vector<Component>& components) {
  wxString first;
  wxString second;
  for (size_t i = 0; i < components.size(); ++i) {
    // Entries 0 to 4 go on the first line. With 7 components the second line holds the last 2;
    // with 5 or fewer it stays empty.
    wxString& line = static_cast<int>(i) < kEntriesOnFirstLine ? first : second;
    if (!line.empty()) line += "-";
    line += components[i].first + ":" + components[i].second;
  }
  return "   " + first + " \n" + second;
}

std::vector<AboutTexts::Component> AboutTexts::Components() {
  std::vector<Component> components{
      {"WX", wxString::Format("%d.%d.%d", wxMAJOR_VERSION, wxMINOR_VERSION, wxRELEASE_NUMBER)}};
  // FW_COMPONENTS holds "|"-separated "TAG:version" entries, and empty entries are skipped. An
  // entry with no ":" becomes a tag with an empty version.
  for (const wxString& entry : wxStringTokenize(FW_COMPONENTS, "|", wxTOKEN_STRTOK)) {
    components.emplace_back(entry.BeforeFirst(':'), entry.AfterFirst(':'));
  }
  return components;
}
