/*
 * Checks the hex codec on all 256 byte values in order, expecting two lowercase digits per byte.
 * Decoding must accept upper case too. Odd, empty and non-hex inputs must decode to exactly the
 * bytes each case stores.
 */
#include "frameWellCommon/aeHex.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

TEST(aeHexTest, EncodesEveryByteValueAndDecodesBothCases) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string text = hexEncode(all);
  ASSERT_EQ(text.size(), 512u);
  EXPECT_EQ(text.substr(0, 6), "000102");
  // Byte 0xab is the 171st value, so its two digits start at offset 2 * 171 = 342.
  EXPECT_EQ(text.substr(2 * 0xab, 2), "ab");
  EXPECT_EQ(text.substr(510), "ff");
  EXPECT_EQ(hexDecode(text), all);

  std::string upper = text;
  // Upper-casing goes through unsigned char because std::toupper on a negative char is undefined.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(hexDecode(upper), all);
}

TEST(aeHexTest, DecodesOddEmptyAndForeignCharactersAsStored) {
  struct Case {
    const char* text;
    std::string bytes;
  };
  const Case cases[] = {
      {"00abff", std::string("\x00\xab\xff", 3)},
      {"00ABFF", std::string("\x00\xab\xff", 3)},
      {"abcde", std::string("\xab\xcd", 2)},  // trailing odd character ignored
      {"", ""},
      {"zz", "\x10"},  // 16 * 16 + 16, low 8 bits
      {"z1", "\x01"},  // (16 * 16 + 1) & 0xFF
  };
  for (const Case& c : cases) {
    std::string decoded = hexDecode(c.text);
    EXPECT_EQ(decoded, c.bytes) << c.text;
    // Every decoded string must still end in a NUL right after its last byte, including the empty
    // one.
    EXPECT_EQ(decoded.c_str()[decoded.size()], '\0');
  }
}
