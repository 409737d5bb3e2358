#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Lower-case hexadecimal text and back. Used for content keys, and by the
// application and the security package for the stored secret phrase.

// 2n lower-case characters, high nibble first.
std::string hexEncode(const void* bytes, std::size_t n);
inline std::string hexEncode(std::string_view bytes) { return hexEncode(bytes.data(), bytes.size()); }

// len/2 bytes; a trailing odd character is ignored. Upper-case digits are
// accepted. A character that is not a hex digit counts as 16, so "zz" decodes to
// 0x10: stored configuration written by earlier versions may depend on that.
std::string hexDecode(std::string_view text);
