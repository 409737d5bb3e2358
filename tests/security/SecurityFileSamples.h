#pragma once

#include <string>
#include <vector>

// Security files the player reads, written out by hand line by line from its layout; their
// match keys were computed apart from the code under test, for the phrase "abcdefgh". The
// file tests and the window tests compare what the program writes against these.
namespace securitySamples {

inline const std::string kDashes = "#-------------------------------------------";

// The lines as they stand on disk: each one ends in CR LF.
inline std::string Crlf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// Every security file starts with the warning, its key and the code-base tag.
inline std::vector<std::string> HeadWithKey(const std::string& matchKey) {
  return {"# WARNING: DO NOT EDIT OR DELETE THIS SECURITY FILE!",
          "# WARNING: Date Format Is: dd/m(m)/yyyy",
          "",
          "$security-match-key",
          matchKey,
          "",
          "$start-security-key-update",
          "",
          "",
          "#------------- Codebase list ---------------",
          "$code-base-list",
          ""};
}

// One code-base host, "www.example.com", the document-base list kept in a file of its own.
inline std::vector<std::string> OneHostExternal() {
  std::vector<std::string> lines = HeadWithKey("5bf73e1d8a71ef6966ce3cc77288efc8");
  lines.insert(lines.end(), {"www.example.com", "", kDashes, "#------ Document base list is external -----",
                             "$external-document-base-list", "", kDashes});
  return lines;
}

// Two code-base hosts, one with its own expiry, the document-base list attached and an
// expiry for the whole file.
inline std::vector<std::string> AttachedWithDates() {
  std::vector<std::string> lines = HeadWithKey("5f0bf6a845f5dd5aa5ae9df56eadfb1f");
  lines.insert(lines.end(), {"www.example.com", "cdn.example.com,expire:5-3-2010", "", kDashes, "",
                             "#------------ Document base list -----------", "$document-base-list", "",
                             "blog.example.org", "", kDashes, "", "#-------------- Expire date ----------------",
                             "$security-expire-date", "", "31-12-2011", "", kDashes});
  return lines;
}

}  // namespace securitySamples
