#pragma once

#include <wx/string.h>

#include <utility>
#include <vector>

// One element read by XmlHelpers::readElementList: its text and its attributes as
// (name, value) pairs in document order.
struct XmlElementEntry {
  wxString text;
  std::vector<std::pair<wxString, wxString>> attributes;
};
