#pragma once

#include <wx/string.h>

#include <utility>
#include <vector>

// The texts the About box shows, fixed when the program is built: the product title,
// version, build number and build date, the maker's notice and the versions of the
// components the program is built with. Plain functions of the build; any thread.
class AboutTexts {
 public:
  using Component = std::pair<wxString, wxString>;  // tag, dotted version

  static wxString ProductTitle();
  // "Version " and the three-number product version.
  static wxString VersionText();
  // "Build " and the build number.
  static wxString BuildText();
  // The build date as day, English month name and four-digit year ("5 March 2024").
  static wxString DateText();
  static wxString NoticeText();
  // Two lines: three blanks, then "TAG:version" entries joined by "-", the first five on
  // the first line, which ends with a blank and a line break, the rest on the second.
  static wxString ComponentText();

  // The compiler's date ("Mar  5 2024") as DateText writes it; the text unchanged when it
  // is not of that form.
  static wxString FormatBuildDate(const wxString& compilerDate);
  static wxString FormatComponentLine(const std::vector<Component>& components);
  // The widget toolkit first, then the libraries the build found; the versions built with.
  static std::vector<Component> Components();
};
