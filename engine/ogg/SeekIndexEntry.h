#pragma once

#include <cstddef>
#include <cstdint>

// One entry of a seek index: 28 bytes big-endian when written.
struct SeekIndexEntry {
  static constexpr std::size_t kSerializedSize = 28;

  std::int64_t byteOffset = 0;
  std::int32_t streamId = 0;
  std::int64_t sampleNumber = 0;
  std::int64_t sampleTime = 0;

  // Writes the entry at the cursor with `baseOffset` added to the byte offset.
  void write(std::uint8_t* buffer, std::size_t& cursor, std::int64_t baseOffset) const;
};
