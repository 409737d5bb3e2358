/*
 * Scrambles in place with two rounds of a key-seeded XOR chain, each followed by a reversal;
 * unscrambling undoes the steps in reverse order.
 */
#include "security/PhraseScrambler.h"

#include <utility>

namespace {
constexpr unsigned char kScrambleKey = 0x5D;
}  // namespace

void chainXor(unsigned char* bytes, std::ptrdiff_t n) {
  if (n <= 0) return;
  bytes[0] ^= kScrambleKey;
  for (std::ptrdiff_t i = 1; i < n; ++i) bytes[i] ^= bytes[i - 1];
}

void unchainXor(unsigned char* bytes, std::ptrdiff_t n) {
  if (n <= 0) return;
  // Runs from the end down because each b[i] must be XORed with b[i-1] while that neighbour still
  // holds its chained value.
  for (std::ptrdiff_t i = n - 1; i >= 1; --i) bytes[i] ^= bytes[i - 1];
  bytes[0] ^= kScrambleKey;
}

void reverseBytes(unsigned char* bytes, std::ptrdiff_t n) {
  for (std::ptrdiff_t i = 0; i < n / 2; ++i) std::swap(bytes[i], bytes[n - 1 - i]);
}

// Two bytes a, b come out as b^K, b^a, where K is kScrambleKey.
void scrambleBytes(unsigned char* bytes, std::ptrdiff_t n) {
  chainXor(bytes, n);
  reverseBytes(bytes, n);
  chainXor(bytes, n);
  reverseBytes(bytes, n);
}

void unscrambleBytes(unsigned char* bytes, std::ptrdiff_t n) {
  reverseBytes(bytes, n);
  unchainXor(bytes, n);
  reverseBytes(bytes, n);
  unchainXor(bytes, n);
}
