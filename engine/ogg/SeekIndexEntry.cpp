/*
 * Writes one seek index entry as 8 + 4 + 8 + 8 = 28 big-endian bytes at the cursor, with its byte
 * offset shifted by the caller's base.
 */
#include "engine/ogg/SeekIndexEntry.h"

#include "engine/runtime/aeByteBuffer.h"

void SeekIndexEntry::write(std::uint8_t* buffer, std::size_t& cursor, std::int64_t baseOffset) const {
  bufferPutU64BE(static_cast<std::uint64_t>(byteOffset + baseOffset), buffer, cursor);
  bufferPutU32BE(static_cast<std::uint32_t>(streamId), buffer, cursor);
  bufferPutU64BE(static_cast<std::uint64_t>(sampleNumber), buffer, cursor);
  bufferPutU64BE(static_cast<std::uint64_t>(sampleTime), buffer, cursor);
}
