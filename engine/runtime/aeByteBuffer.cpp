/*
 * Does big-endian encoding over a caller's buffer. The typed forms build bytes by shifting the
 * value, so they work on any host. The IntBE forms copy an integer's bytes from memory and reverse
 * them on a little-endian host. Every call moves the cursor by exactly the bytes it touched and
 * checks no bounds.
 */
#include "engine/runtime/aeByteBuffer.h"

#include <cstring>

namespace {

// Shifts, not byte reversal, so the result is big-endian on any host.
void PutBE(std::uint64_t value, int width, std::uint8_t* buffer, std::size_t& cursor) {
  // Writes the most significant byte first, so the 32-bit value 1 becomes 00 00 00 01.
  for (int i = width - 1; i >= 0; --i) buffer[cursor++] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t GetBE(int width, const std::uint8_t* buffer, std::size_t& cursor) {
  std::uint64_t value = 0;
  // Each new byte shifts the earlier ones up, so 00 00 01 00 reads back as 256.
  for (int i = 0; i < width; ++i) value = (value << 8) | buffer[cursor++];
  return value;
}

}  // namespace

void bufferPutBytes(std::uint8_t* buffer, std::size_t& cursor, const void* source, std::size_t length) {
  // The guard keeps a zero-length call from handing memcpy a pointer that may be null; the cursor
  // still moves by 0.
  if (length) std::memcpy(buffer + cursor, source, length);
  cursor += length;
}

void bufferGetBytes(const std::uint8_t* buffer, std::size_t& cursor, void* destination, std::size_t length) {
  if (length) std::memcpy(destination, buffer + cursor, length);
  cursor += length;
}

void bufferPutU64BE(std::uint64_t value, std::uint8_t* buffer, std::size_t& cursor) { PutBE(value, 8, buffer, cursor); }
void bufferPutU32BE(std::uint32_t value, std::uint8_t* buffer, std::size_t& cursor) { PutBE(value, 4, buffer, cursor); }
void bufferPutU16BE(std::uint16_t value, std::uint8_t* buffer, std::size_t& cursor) { PutBE(value, 2, buffer, cursor); }

std::uint64_t bufferGetU64BE(const std::uint8_t* buffer, std::size_t& cursor) { return GetBE(8, buffer, cursor); }
std::uint32_t bufferGetU32BE(const std::uint8_t* buffer, std::size_t& cursor) {
  // GetBE reads only 4 bytes here, so the cast loses nothing.
  return static_cast<std::uint32_t>(GetBE(4, buffer, cursor));
}
std::uint16_t bufferGetU16BE(const std::uint8_t* buffer, std::size_t& cursor) {
  return static_cast<std::uint16_t>(GetBE(2, buffer, cursor));
}

namespace {

// Reversing host order gives big-endian only on a little-endian host; a
// big-endian host already holds the bytes in file order.
constexpr bool kHostIsLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

}  // namespace

void bufferPutIntBE(const void* value, int width, std::uint8_t* buffer, std::size_t& cursor) {
  const auto* bytes = static_cast<const std::uint8_t*>(value);
  // Output byte i is byte width-1-i of the value in memory. A little-endian host holds 1 as 01 00
  // 00 00, so this writes 00 00 00 01.
  for (int i = 0; i < width; ++i) buffer[cursor++] = bytes[kHostIsLittleEndian ? width - 1 - i : i];
}

void bufferGetIntBE(void* destination, int width, const std::uint8_t* buffer, std::size_t& cursor) {
  auto* bytes = static_cast<std::uint8_t*>(destination);
  for (int i = 0; i < width; ++i) bytes[kHostIsLittleEndian ? width - 1 - i : i] = buffer[cursor++];
}
