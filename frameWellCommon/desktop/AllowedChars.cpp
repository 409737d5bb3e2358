/*
 * Tests each byte against fixed refused ranges and stops at the first refused one; the wxString
 * form tests its UTF-8 encoding.
 */
#include "frameWellCommon/desktop/AllowedChars.h"

namespace {

bool IsRefusedByte(unsigned char b) {
  return b <= 0x1F || (b >= 0x21 && b <= 0x2C) || (b >= 0x3C && b <= 0x40) || b == 0x5B || b == 0x5E || b == 0x60 ||
         (b >= 0x7B && b <= 0x7F);
}

}  // namespace

bool hasOnlyAllowedChars(std::string_view bytes) {
  for (char c : bytes) {
    if (IsRefusedByte(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool hasOnlyAllowedChars(const wxString& text) {
  // The buffer has to outlive the view that is tested over it.
  const wxScopedCharBuffer bytes = text.utf8_str();
  return hasOnlyAllowedChars(std::string_view(bytes.data(), bytes.length()));
}
