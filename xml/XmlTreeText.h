#pragma once

#include <wx/string.h>

#include <cstdarg>
#include <string>

// Text crossing between the toolkit's strings and libxml2's UTF-8 (internal to the
// layer). Everything the layer writes into a tree goes through ToXml, which keeps every
// character, those XML 1.0 forbids too: libxml2 would write them raw, and a file holding
// one loads with errors, so a save refuses a tree holding one (XmlTreeSaveCheck), naming
// the text, rather than write a file that would load as something else.
class XmlTreeText {
 public:
  // Whether the code point may appear in an XML 1.0 document.
  static bool IsXmlChar(wxUint32 codePoint);
  // UTF-8 of the text, every character kept (one past Unicode as U+FFFF, which XML forbids).
  static std::string ToXml(const wxString& text);
  // UTF-8 of a name; false when it is not an XML name.
  static bool ToXmlName(const wxString& name, std::string* out);
  // Text of libxml2 UTF-8; null gives "". Bytes that are not UTF-8 are read as
  // Latin-1, so a parser message about a bad byte is never lost.
  static wxString FromXml(const unsigned char* utf8);
  static wxString FromXml(const char* utf8, size_t length);
  // A message of libxml2's printf-style callbacks, formatted by the C library: the
  // toolkit's formatting of a narrow va_list gives an empty text.
  static wxString FromFormat(const char* format, va_list args);
};
