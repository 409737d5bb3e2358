/*
 * Checks the reversible byte scramble behind stored phrases: known outputs for fixed phrases, its
 * two separate steps (a chained XOR and a byte reversal), round trips for every length up to 300,
 * and the edge cases of a single byte and of lengths of zero or below. Every call works in place
 * on a byte buffer with a signed length.
 */
#include "security/PhraseScrambler.h"

#include "frameWellCommon/aeHex.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Scrambles a copy of the text's bytes in place and returns them as hex, so expected values can be
// written as strings; empty text gives empty hex.
std::string ScrambledHex(const std::string& text) {
  Bytes bytes = BytesOf(text);
  scrambleBytes(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size()));
  return hexEncode(bytes.data(), bytes.size());
}

class PhraseScramblerTest : public ::testing::Test {};

}  // namespace

// The one-byte phrase comes back as the same byte, which agrees with the single-byte test below.
TEST_F(PhraseScramblerTest, ScrambledPhrasesMatchTheKnownStoredTexts) {
  // Computed with a separate implementation of the scramble.
  EXPECT_EQ(ScrambledHex("a"), "61");
  EXPECT_EQ(ScrambledHex("ab"), "3f03");
  EXPECT_EQ(ScrambledHex("abcdefgh"), "5569370a536f3508");
  EXPECT_EQ(ScrambledHex("abc defJ"), "300c526f720b176d");
  EXPECT_EQ(ScrambledHex("Secret phrase 1"), "281245268d9b1544c0a24b1aaf7e0b");
  EXPECT_EQ(ScrambledHex(""), "");
}

// For this phrase the scrambled form holds a zero byte at index 7, so the bytes cannot be handled
// as a C string; the round trip has to go by the explicit length.
TEST_F(PhraseScramblerTest, ScrambledBytesMayHoldAZeroAndStillComeBackWhole) {
  Bytes bytes = BytesOf("Secret phrase 1");
  scrambleBytes(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size()));
  ASSERT_EQ(bytes.size(), 15u);
  EXPECT_EQ(bytes[7], 0x00);
  unscrambleBytes(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size()));
  EXPECT_EQ(bytes, BytesOf("Secret phrase 1"));
}

// Each step is undone by its partner: unchainXor reverses chainXor, and reverseBytes must handle
// both an odd length, where the middle byte stays put, and an even one.
TEST_F(PhraseScramblerTest, EachStepDoesWhatItSays) {
  Bytes chained{0x01, 0x02, 0x03};
  chainXor(chained.data(), 3);
  EXPECT_EQ(chained, (Bytes{0x5C, 0x5E, 0x5D}));  // 01^5D, 02^5C, 03^5E
  unchainXor(chained.data(), 3);
  EXPECT_EQ(chained, (Bytes{0x01, 0x02, 0x03}));

  Bytes odd{1, 2, 3, 4, 5};
  reverseBytes(odd.data(), 5);
  EXPECT_EQ(odd, (Bytes{5, 4, 3, 2, 1}));
  Bytes even{1, 2, 3, 4};
  reverseBytes(even.data(), 4);
  EXPECT_EQ(even, (Bytes{4, 3, 2, 1}));
}

// Random bytes from a fixed seed make any failure repeat; the 256-byte buffer holding each value
// once checks the round trip for every byte value in one pass.
TEST_F(PhraseScramblerTest, UnscrambleUndoesScrambleForEveryLength) {
  std::mt19937 random(20240305);
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::size_t n = 0; n <= 300; ++n) {
    Bytes original(n);
    for (auto& b : original) b = static_cast<unsigned char>(byte(random));
    Bytes bytes = original;
    scrambleBytes(bytes.data(), static_cast<std::ptrdiff_t>(n));
    ASSERT_EQ(bytes.size(), n);
    // Lengths 0 and 1 are left out because a single byte scrambles to itself and an empty buffer
    // has nothing to change.
    if (n > 1) {
      EXPECT_NE(bytes, original) << n;
    }
    unscrambleBytes(bytes.data(), static_cast<std::ptrdiff_t>(n));
    ASSERT_EQ(bytes, original) << n;
  }
  Bytes every(256);
  for (int v = 0; v < 256; ++v) every[static_cast<std::size_t>(v)] = static_cast<unsigned char>(v);
  Bytes bytes = every;
  scrambleBytes(bytes.data(), 256);
  unscrambleBytes(bytes.data(), 256);
  EXPECT_EQ(bytes, every);
}

// A signed length lets callers pass negative values, and every step, scrambling or not, must treat
// them like zero and leave the buffer as it is.
TEST_F(PhraseScramblerTest, OneByteStaysAndLengthsOfZeroOrLessChangeNothing) {
  for (int v = 0; v < 256; ++v) {
    unsigned char one = static_cast<unsigned char>(v);
    scrambleBytes(&one, 1);
    EXPECT_EQ(one, v);
  }
  Bytes bytes{1, 2, 3};
  for (std::ptrdiff_t n : {0, -1, -100}) {
    scrambleBytes(bytes.data(), n);
    unscrambleBytes(bytes.data(), n);
    chainXor(bytes.data(), n);
    unchainXor(bytes.data(), n);
    reverseBytes(bytes.data(), n);
  }
  EXPECT_EQ(bytes, (Bytes{1, 2, 3}));
}
