/*
 * Keeps the key reversed and XORs each write in chunks of at most 1024 bytes, passing every chunk
 * to the inner stream.
 */
#include "engine/streams/aeCryptedCrxOutputStream.h"

#include <algorithm>

#include "frameWellCommon/aeHex.h"

bool aeCryptedCrxOutputStream::setKey(std::string_view hexKey) {
  m_key.clear();
  m_keyIndex = 0;
  if (hexKey.empty() || hexKey.size() % 2 != 0) return false;
  std::string decoded = hexDecode(hexKey);
  // Reversing lets the index run forward from 0: decoded bytes ab,cd,ef are walked as ef,cd,ab.
  m_key.assign(decoded.rbegin(), decoded.rend());
  return true;
}

Status aeCryptedCrxOutputStream::write(const void* data, std::size_t length) {
  if (m_key.empty()) return Status::Error("The content stream has no encryption key");
  const auto* in = static_cast<const std::uint8_t*>(data);
  while (length > 0) {
    std::size_t chunk = std::min(length, m_work.size());
    for (std::size_t i = 0; i < chunk; ++i) {
      m_work[i] = in[i] ^ m_key[m_keyIndex];
      if (++m_keyIndex == m_key.size()) m_keyIndex = 0;
    }
    // An inner failure ends the write after m_keyIndex has already advanced.
    FW_RETURN_IF_ERROR(m_inner->write(m_work.data(), chunk));
    in += chunk;
    length -= chunk;
  }
  return Status::Ok();
}
