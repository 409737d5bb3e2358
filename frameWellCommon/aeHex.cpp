/*
 * Converts bytes to lower-case hex through a digit table, and back by combining the values of
 * character pairs.
 */
#include "frameWellCommon/aeHex.h"

namespace {

unsigned NibbleValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  // 16 marks a non-digit; hexDecode folds it into the byte instead of refusing it.
  return 16;
}

}  // namespace

std::string hexEncode(const void* bytes, std::size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  const auto* in = static_cast<const unsigned char*>(bytes);
  std::string out(2 * n, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = kDigits[in[i] >> 4];
    out[2 * i + 1] = kDigits[in[i] & 0x0F];
  }
  return out;
}

std::string hexDecode(std::string_view text) {
  std::string out(text.size() / 2, '\0');
  for (std::size_t i = 0; i < out.size(); ++i) {
    // A 16 from either character still adds in: "g1" gives 16*16+1 = 257, which the mask cuts to
    // 0x01.
    unsigned value = NibbleValue(text[2 * i]) * 16 + NibbleValue(text[2 * i + 1]);
    out[i] = static_cast<char>(value & 0xFF);
  }
  return out;
}
