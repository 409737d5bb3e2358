#pragma once

#include <string>
#include <vector>

// Copies of a well-formed XML file as a crash, a careless edit or a hostile hand leave
// them: each one the parser either cannot read or can read only by repairing it, so a
// reader that must take a file whole has to refuse every one.
struct DamagedXml {
  std::string what;
  std::string bytes;
};

// `intact` is a whole file as the program saves it: an XML declaration, one root element
// and a final line end. `inside` is a text of the file, found once, where the cuts and the
// bad characters go: right after it (a row or a host cut in half).
std::vector<DamagedXml> DamagedCopies(const std::string& intact, const std::string& inside);
