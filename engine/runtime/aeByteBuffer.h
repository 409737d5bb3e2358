#pragma once

#include <cstddef>
#include <cstdint>

// Big-endian writers and readers over a caller-owned buffer with a cursor. Each
// call reads or writes at the cursor and advances it. The caller guarantees the
// buffer is large enough; the file formats are sized before they are written.
void bufferPutBytes(std::uint8_t* buffer, std::size_t& cursor, const void* source, std::size_t length);
void bufferGetBytes(const std::uint8_t* buffer, std::size_t& cursor, void* destination, std::size_t length);

void bufferPutU64BE(std::uint64_t value, std::uint8_t* buffer, std::size_t& cursor);
void bufferPutU32BE(std::uint32_t value, std::uint8_t* buffer, std::size_t& cursor);
void bufferPutU16BE(std::uint16_t value, std::uint8_t* buffer, std::size_t& cursor);

// No caller in the program.
std::uint64_t bufferGetU64BE(const std::uint8_t* buffer, std::size_t& cursor);
std::uint32_t bufferGetU32BE(const std::uint8_t* buffer, std::size_t& cursor);
std::uint16_t bufferGetU16BE(const std::uint8_t* buffer, std::size_t& cursor);

// The same over an integer held in host byte order at `value`/`destination`,
// `width` (2, 4 or 8) bytes wide: on this little-endian host its bytes are
// written, and read back, in reversed order. The typed forms above say the
// same with less room for a wrong width; the engine's formats use those.
void bufferPutIntBE(const void* value, int width, std::uint8_t* buffer, std::size_t& cursor);
void bufferGetIntBE(void* destination, int width, const std::uint8_t* buffer, std::size_t& cursor);
