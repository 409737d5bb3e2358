#include "security/md5Context.h"

#include "frameWellCommon/aeHex.h"

#include <string.h>  // explicit_bzero

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr std::uint32_t kInitialState[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// The additive constant of each of the 64 steps: the integer part of |sin(i + 1)| * 2^32,
// written out because sin is not a constant expression and must not differ by platform.
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Each round of 16 steps turns by its own four amounts, in turn.
constexpr int kRotation[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Each round reads the block's 16 words in an order of its own: first, then every stride-th.
constexpr int kWordFirst[4] = {0, 1, 5, 0};
constexpr int kWordStride[4] = {1, 5, 3, 7};

// Words are little-endian whatever the host is, so they are read and written a byte at a
// time: the digest must not depend on the machine that made the file.
std::uint32_t loadWord(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void storeWord(std::uint32_t word, unsigned char* p) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(word >> (8 * i));
}

std::uint32_t rotateLeft(std::uint32_t x, int n) { return x << n | x >> (32 - n); }

void compressBlock(std::uint32_t state[4], const unsigned char* block) {
  std::uint32_t words[16];
  for (std::size_t i = 0; i < 16; ++i) words[i] = loadWord(block + 4 * i);
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int step = 0; step < 64; ++step) {
    const int round = step / 16;
    std::uint32_t mixed = 0;
    switch (round) {
      case 0: mixed = (b & c) | (~b & d); break;
      case 1: mixed = (d & b) | (~d & c); break;
      case 2: mixed = b ^ c ^ d; break;
      default: mixed = c ^ (b | ~d); break;
    }
    const int word = (kWordFirst[round] + kWordStride[round] * step) % 16;
    const std::uint32_t next = b + rotateLeft(a + mixed + kSine[step] + words[word], kRotation[round][step % 4]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

md5Context::md5Context() { std::copy(std::begin(kInitialState), std::end(kInitialState), m_state); }

// The bytes waiting in the block may be the secret phrase's: they do not outlive the context.
md5Context::~md5Context() { explicit_bzero(m_block, sizeof m_block); }

void md5Context::update(const void* bytes, std::size_t n) {
  if (m_finished || n == 0) return;
  const auto* in = static_cast<const unsigned char*>(bytes);
  const auto waiting = static_cast<std::size_t>(m_length % kBlockBytes);
  m_length += n;
  if (waiting > 0) {
    const std::size_t taken = std::min(n, kBlockBytes - waiting);
    std::memcpy(m_block + waiting, in, taken);
    in += taken;
    n -= taken;
    if (waiting + taken < kBlockBytes) return;
    compressBlock(m_state, m_block);
  }
  // Whole blocks are read where they lie; only a tail is copied to wait for more.
  for (; n >= kBlockBytes; in += kBlockBytes, n -= kBlockBytes) compressBlock(m_state, in);
  std::memcpy(m_block, in, n);
}

void md5Context::final() {
  if (m_finished) return;
  // The length is counted in bits, modulo 2^64, and taken before the padding adds to it.
  unsigned char length[8];
  const std::uint64_t bits = m_length * 8;
  for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(bits >> (8 * i));
  // One 0x80 byte, then zeros until 8 bytes short of a block end, leaving room for the length.
  static constexpr unsigned char kPadding[kBlockBytes] = {0x80};
  const auto waiting = static_cast<std::size_t>(m_length % kBlockBytes);
  update(kPadding, waiting < kBlockBytes - 8 ? kBlockBytes - 8 - waiting : 2 * kBlockBytes - 8 - waiting);
  update(length, sizeof length);
  for (std::size_t i = 0; i < 4; ++i) storeWord(m_state[i], m_digest + 4 * i);
  m_finished = true;
}

void md5Context::digest(unsigned char out[kDigestBytes]) const { std::memcpy(out, m_digest, kDigestBytes); }

std::string md5Context::hexDigest() const { return hexEncode(m_digest, kDigestBytes); }
