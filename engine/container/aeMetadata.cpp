/*
 * Builds the key=value list and its block form. add() refuses over-long entries and keeps the
 * first refusal in the status; write() emits exactly the bytes serializedSize() counts; read()
 * appends entries only after a whole block has parsed.
 */
#include "engine/container/aeMetadata.h"

#include "engine/runtime/aeByteBuffer.h"

int aeMetadata::add(const std::string& key, const std::string& value) {
  std::string entry = key + "=" + value;
  // The limit covers the whole "key=value" string: a 10-byte key with a 65525-byte value makes
  // 65536 bytes and is refused.
  if (entry.size() > kMaxEntryLength) {
    m_status.KeepFirst(Status::Error("The value of \"" + key + "\" is too long to be stored (" +
                                     std::to_string(entry.size()) + " bytes; at most 65535)"));
    return -1;
  }
  m_entries.push_back(std::move(entry));
  return count();
}

void aeMetadata::write(std::uint8_t* buffer, std::size_t& cursor) const {
  bufferPutU32BE(static_cast<std::uint32_t>(m_entries.size()), buffer, cursor);
  for (const std::string& entry : m_entries) {
    bufferPutU16BE(static_cast<std::uint16_t>(entry.size()), buffer, cursor);
    bufferPutBytes(buffer, cursor, entry.data(), entry.size());
  }
}

bool aeMetadata::read(const std::uint8_t* buffer, std::size_t size, std::size_t& cursor) {
  std::size_t at = cursor;
  // Testing at > size first keeps the unsigned subtraction from wrapping.
  if (at > size || size - at < 4) return false;
  std::uint32_t n = bufferGetU32BE(buffer, at);
  std::vector<std::string> parsed;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (size - at < 2) return false;
    std::size_t length = bufferGetU16BE(buffer, at);
    if (size - at < length) return false;
    parsed.emplace_back(reinterpret_cast<const char*>(buffer + at), length);
    at += length;
  }
  // A block that fails partway leaves both the list and the cursor untouched.
  m_entries.insert(m_entries.end(), parsed.begin(), parsed.end());
  cursor = at;
  return true;
}

std::int64_t aeMetadata::serializedSize() const {
  std::int64_t size = 4;
  // Each entry also costs its 2-byte length: "a=b" and "k=vv" give 4 + 5 + 6 = 15.
  for (const std::string& entry : m_entries) size += static_cast<std::int64_t>(entry.size()) + 2;
  return size;
}
