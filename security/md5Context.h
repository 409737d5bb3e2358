#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct AVMD5;

// One MD5 computation (RFC 1321): feed bytes with update, close it with final, then read
// the 16-byte digest. The match key of a security file is one of these over the secret
// phrase and the file's content lines. Not copyable; one thread at a time.
//
// Updates after final are ignored, and final a second time changes nothing, so the digest
// always belongs to the bytes fed before the first final. A failed allocation throws
// std::bad_alloc from the constructor, as any allocation would.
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
  // Frees the context with the library's own call, in the .cpp beside the others: this
  // header needs none of the library's headers, and the package nothing of the media layer.
  struct ContextFree {
    void operator()(AVMD5* context) const;
  };

  std::unique_ptr<AVMD5, ContextFree> m_context;
  unsigned char m_digest[kDigestBytes] = {};
  bool m_finished = false;
};
