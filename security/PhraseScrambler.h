#pragma once

#include <cstddef>

// The reversible scramble the secret phrase is stored under. It only hides the phrase
// from a casual look at the configuration file; anyone with this code can reverse it.
// Every function works in place on `n` bytes and keeps the length; n <= 0 changes
// nothing. Stateless: any thread.

// b[0] ^= 0x5D, then b[i] ^= b[i-1] for i = 1..n-1, each with the byte already changed.
void chainXor(unsigned char* bytes, std::ptrdiff_t n);
// The inverse of chainXor: b[i] ^= b[i-1] for i = n-1 down to 1, then b[0] ^= 0x5D.
void unchainXor(unsigned char* bytes, std::ptrdiff_t n);
// Swaps b[i] and b[n-1-i]; the middle byte of an odd length stays.
void reverseBytes(unsigned char* bytes, std::ptrdiff_t n);

// chainXor, reverseBytes, chainXor, reverseBytes. One byte comes out unchanged.
void scrambleBytes(unsigned char* bytes, std::ptrdiff_t n);
// reverseBytes, unchainXor, reverseBytes, unchainXor: the exact inverse.
void unscrambleBytes(unsigned char* bytes, std::ptrdiff_t n);
