/*
 * Text checks made before values go into libxml2 DTD declarations; each check depends only on its
 * input string. IsEntityValue measures each reference in turn with ReferenceLength, and the name
 * checks rely on libxml2's validators.
 */
#include "xml/XmlTreeDtdText.h"

#include <libxml/tree.h>

#include <cctype>
#include <cstring>

namespace {

bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The reference that starts at text[at] ("&"), ending with ";"; its length, or 0.
size_t ReferenceLength(const std::string& text, size_t at) {
  const size_t end = text.find(';', at);
  // A missing ";" or an empty "&;" is not a reference; this also ensures body is not empty when
  // body[0] is read.
  if (end == std::string::npos || end == at + 1) return 0;
  const std::string body = text.substr(at + 1, end - at - 1);
  if (body[0] == '#') {
    // Only a lowercase "x" marks hex. For "&#x20;" at 0: end 5, body "#x20", digits 2, "20" is
    // hex, so the length is 6. "&#X20;" fails, because "X" is tested as a decimal digit.
    const bool hex = body.size() > 1 && body[1] == 'x';
    const size_t digits = hex ? 2 : 1;
    if (body.size() <= digits) return 0;
    for (size_t i = digits; i < body.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(body[i]);
      if (hex ? !std::isxdigit(c) : !std::isdigit(c)) return 0;
    }
  } else if (xmlValidateName(reinterpret_cast<const xmlChar*>(body.c_str()), 0) != 0) {
    return 0;
  }
  return end - at + 1;
}

}  // namespace

bool XmlTreeDtdText::IsPublicId(const std::string& text) {
  static const char kPunctuation[] = "-'()+,./:=?;!*#@$_% \r\n";
  for (char c : text)
    if (!IsAsciiAlnum(c) && (c == '\0' || std::strchr(kPunctuation, c) == nullptr)) return false;
  return true;
}

bool XmlTreeDtdText::IsSystemId(const std::string& text) {
  // A text holding one kind of quote can be written between the other kind.
  return text.find('"') == std::string::npos || text.find('\'') == std::string::npos;
}

bool XmlTreeDtdText::IsAttributeDefault(const std::string& text) {
  return text.find_first_of("<&") == std::string::npos;
}

bool XmlTreeDtdText::IsEntityValue(const std::string& text) {
  for (size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1)) {
    if (ReferenceLength(text, at) == 0) return false;
  }
  return true;
}

bool XmlTreeDtdText::IsNameToken(const std::string& text) {
  return !text.empty() && xmlValidateNMToken(reinterpret_cast<const xmlChar*>(text.c_str()), 0) == 0;
}

// Ignores every argument, so libxml2's message is dropped.
void XmlTreeDtdText::DiscardMessage(void*, const char*, ...) {}
