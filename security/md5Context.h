#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One MD5 computation: feed bytes with update, close it with final, then read the 16-byte
// digest. The match key of a security file is one of these over the secret phrase and the
// file's content lines. Not copyable; one thread at a time.
//
// Updates after final are ignored, and final a second time changes nothing, so the digest
// always belongs to the bytes fed before the first final.
class md5Context {
 public:
  static constexpr std::size_t kDigestBytes = 16;

  md5Context();
  ~md5Context();
  md5Context(const md5Context&) = delete;
  md5Context& operator=(const md5Context&) = delete;

  void update(const void* bytes, std::size_t n);
  void final();
  // Copies the 16 digest bytes; all zero before final.
  void digest(unsigned char out[kDigestBytes]) const;
  // The digest as 32 lower-case hex characters, digest byte 0 first.
  std::string hexDigest() const;

 private:
  static constexpr std::size_t kBlockBytes = 64;

  std::uint32_t m_state[4] = {};
  // Bytes fed so far; its remainder by kBlockBytes is how much of m_block is waiting.
  std::uint64_t m_length = 0;
  unsigned char m_block[kBlockBytes] = {};
  unsigned char m_digest[kDigestBytes] = {};
  bool m_finished = false;
};
