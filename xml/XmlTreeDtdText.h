#pragma once

#include <string>

// What libxml2 may be given for a DTD without writing a file that then fails to
// load (internal to the layer). libxml2 writes identifiers, default values and
// entity values between quotes as they are held, escaping only some characters;
// these checks refuse what it would write broken. All texts are UTF-8.
class XmlTreeDtdText {
 public:
  // Only the characters a public identifier may hold.
  static bool IsPublicId(const std::string& text);
  // Not both kinds of quote: no quoting could hold it.
  static bool IsSystemId(const std::string& text);
  // No "<" and no "&": libxml2 writes the held value without escaping them.
  static bool IsAttributeDefault(const std::string& text);
  // Every "&" starts a complete entity or character reference.
  static bool IsEntityValue(const std::string& text);
  // A name token, as the values of an enumerated attribute must be.
  static bool IsNameToken(const std::string& text);

  // A message callback for libxml2's declaration calls: a refused declaration is
  // answered with false, so libxml2's complaint about it goes nowhere.
  static void DiscardMessage(void* context, const char* format, ...);
};
