#include "security/md5Context.h"

#include "frameWellCommon/aeHex.h"

extern "C" {
#include <libavutil/md5.h>
#include <libavutil/mem.h>
}

#include <cstring>
#include <new>

void md5Context::ContextFree::operator()(AVMD5* context) const { av_free(context); }

md5Context::md5Context() {
  AVMD5* context = av_md5_alloc();
  if (context == nullptr) throw std::bad_alloc();
  m_context.reset(context);
  av_md5_init(m_context.get());
}

md5Context::~md5Context() = default;

void md5Context::update(const void* bytes, std::size_t n) {
  if (m_finished || n == 0) return;
  av_md5_update(m_context.get(), static_cast<const uint8_t*>(bytes), n);
}

void md5Context::final() {
  if (m_finished) return;
  av_md5_final(m_context.get(), m_digest);
  m_finished = true;
}

void md5Context::digest(unsigned char out[kDigestBytes]) const { std::memcpy(out, m_digest, kDigestBytes); }

std::string md5Context::hexDigest() const { return hexEncode(m_digest, kDigestBytes); }
