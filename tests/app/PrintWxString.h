#pragma once

#include <wx/string.h>

#include <ostream>

// Test failures show a wxString as its text, not as a list of character codes.
inline void PrintTo(const wxString& text, std::ostream* out) { *out << '"' << text.utf8_string() << '"'; }
