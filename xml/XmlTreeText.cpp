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
    wxUint32 c = static_cast<wxUint32>((*it).GetValue());
    // Past Unicode: no UTF-8 spells it, so it stands as a character XML forbids, which a
    // save refuses, naming the text.
    if (c > 0x10FFFF) c = 0xFFFF;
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
  // A character past Unicode means the caller's name is not what would be written.
  if (wxString::FromUTF8(utf8.c_str()) != name) return false;
  *out = std::move(utf8);
  return true;
}

wxString XmlTreeText::FromXml(const unsigned char* utf8) {
  if (utf8 == nullptr) return wxString();
  return FromXml(reinterpret_cast<const char*>(utf8), std::strlen(reinterpret_cast<const char*>(utf8)));
}

namespace {

// Decodes well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF)
// into `out`; false at the first byte that is not. The toolkit's own conversion measures
// the text, converts it into a buffer of its own and copies that into the string: one
// pass and one copy here, which a file of a million hosts notices.
bool DecodeUtf8(const unsigned char* in, size_t length, std::vector<wchar_t>& out) {
  out.resize(length);  // never more code points than bytes
  wchar_t* to = out.data();
  size_t i = 0;
  while (i < length) {
    const unsigned char lead = in[i];
    if (lead < 0x80) {
      *to++ = static_cast<wchar_t>(lead);
      ++i;
      continue;
    }
    size_t extra = 0;
    wxUint32 code = 0;
    wxUint32 least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      code = lead & 0x1F;
      least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      code = lead & 0x0F;
      least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      code = lead & 0x07;
      least = 0x10000;
    } else {
      return false;
    }
    if (length - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const unsigned char next = in[i + k];
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    *to++ = static_cast<wchar_t>(code);
    i += extra + 1;
  }
  out.resize(static_cast<size_t>(to - out.data()));
  return true;
}

}  // namespace

wxString XmlTreeText::FromXml(const char* utf8, size_t length) {
  if (utf8 == nullptr || length == 0) return wxString();
  static_assert(sizeof(wchar_t) == 4, "wxString holds UTF-32 here, one wchar_t per code point");
  // Short texts (every host, path and number) reuse one buffer; a long one has its own,
  // so the buffer never keeps the memory of the longest text read.
  constexpr size_t kReused = 4096;
  thread_local std::vector<wchar_t> reused;
  std::vector<wchar_t> own;
  std::vector<wchar_t>& decoded = length <= kReused ? reused : own;
  if (DecodeUtf8(reinterpret_cast<const unsigned char*>(utf8), length, decoded)) {
    return wxString(decoded.data(), decoded.size());
  }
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
