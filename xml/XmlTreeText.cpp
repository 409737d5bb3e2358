#include "xml/XmlTreeText.h"

#include <libxml/tree.h>

#include <cstdio>
#include <cstring>
#include <vector>

bool XmlTreeText::IsXmlChar(wxUint32 c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

std::string XmlTreeText::ToXml(const wxString& text) {
  std::string out;
  out.reserve(text.length());
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    const wxUint32 c = static_cast<wxUint32>((*it).GetValue());
    if (!IsXmlChar(c)) continue;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool XmlTreeText::ToXmlName(const wxString& name, std::string* out) {
  std::string utf8 = ToXml(name);
  if (utf8.empty() || xmlValidateName(reinterpret_cast<const xmlChar*>(utf8.c_str()), 0) != 0) return false;
  // A dropped character means the caller's name is not what would be written.
  if (wxString::FromUTF8(utf8.c_str()) != name) return false;
  *out = std::move(utf8);
  return true;
}

wxString XmlTreeText::FromXml(const unsigned char* utf8) {
  if (utf8 == nullptr) return wxString();
  return FromXml(reinterpret_cast<const char*>(utf8), std::strlen(reinterpret_cast<const char*>(utf8)));
}

wxString XmlTreeText::FromXml(const char* utf8, size_t length) {
  if (utf8 == nullptr || length == 0) return wxString();
  wxString text = wxString::FromUTF8(utf8, length);
  if (text.empty()) text = wxString(utf8, wxConvISO8859_1, length);
  return text;
}

wxString XmlTreeText::FromFormat(const char* format, va_list args) {
  if (format == nullptr) return wxString();
  va_list sizing;
  va_copy(sizing, args);
  const int length = std::vsnprintf(nullptr, 0, format, sizing);
  va_end(sizing);
  if (length <= 0) return wxString();
  std::vector<char> text(static_cast<size_t>(length) + 1);
  std::vsnprintf(text.data(), text.size(), format, args);
  return FromXml(text.data(), static_cast<size_t>(length));
}
