/*
 * Pins down hasOnlyAllowedChars byte by byte: a fixed refused set decides each single byte, and a
 * longer text passes only if every one of its bytes does.
 */
#include "frameWellCommon/desktop/AllowedChars.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(AllowedCharsTest, EverySingleByteIsJudgedByTheRefusedSet) {
  std::set<int> refused;
  for (int b = 0x00; b <= 0x1F; ++b) refused.insert(b);
  for (int b = 0x21; b <= 0x2C; ++b) refused.insert(b);
  for (int b = 0x3C; b <= 0x40; ++b) refused.insert(b);
  for (int b : {0x5B, 0x5E, 0x60}) refused.insert(b);
  for (int b = 0x7B; b <= 0x7F; ++b) refused.insert(b);
  // 57 refused bytes in all; every byte from 0x80 up lies outside the set and so is allowed.
  ASSERT_EQ(refused.size(), 32u + 12u + 5u + 3u + 5u);

  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(hasOnlyAllowedChars(one), refused.count(b) == 0) << "byte 0x" << std::hex << b;
  }
}

TEST(AllowedCharsTest, WholePathsAndTextsAreJudgedByEveryByte) {
  struct Case {
    std::string text;
    bool allowed;
  };
  const Case cases[] = {
      {"/d/Videos/my clip_1.fwf", true},
      {"D:\\Videos\\my clip_1.fwf", true},
      {"", true},
      {"caf\xE9", true},
      {"D:\\Program Files (x86)\\clip.fwf", false},
      {"a~b", false},
      {"a#b", false},
      {"a{b", false},
      {"a\tb", false},
      {"me@host", false},
      {std::string("ab\0cd", 5), false},  // a NUL inside does not end the text
  };
  // Each case is judged as a whole: one refused byte anywhere, even after a NUL, refuses the text,
  // and the empty text passes.
  for (const Case& c : cases) EXPECT_EQ(hasOnlyAllowedChars(c.text), c.allowed) << c.text;

  // A text is judged by its UTF-8 bytes: a non-ASCII character passes.
  EXPECT_TRUE(hasOnlyAllowedChars(wxString::FromUTF8("/home/andr\xC3\xA9/clip \xE5\x8B\x95.fwf")));
  EXPECT_FALSE(hasOnlyAllowedChars(wxString::FromUTF8("/home/andr\xC3\xA9/(1).fwf")));
  EXPECT_TRUE(hasOnlyAllowedChars(wxString()));
}
