#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frameWellCommon/Status.h"

// An ordered list of key=value entries and its block form: a 4-byte count, then
// per entry a 2-byte length and that many bytes (all big-endian). The HFrame
// file's metadata and every content's metadata use it. An entry longer than
// the 2-byte length can say is refused and leaves the list failed, so a header
// with a wrapped length is never written.
class aeMetadata {
 public:
  static constexpr std::size_t kMaxEntryLength = 65535;

  virtual ~aeMetadata() = default;

  // Appends key=value; returns the new count, or -1 when the entry is refused.
  int add(const std::string& key, const std::string& value);
  // Writes the block form at the cursor; the buffer holds serializedSize() bytes.
  void write(std::uint8_t* buffer, std::size_t& cursor) const;
  // Parses a block at the cursor and appends its entries; false when the block
  // runs past `size` (the cursor is then unchanged).
  bool read(const std::uint8_t* buffer, std::size_t size, std::size_t& cursor);
  int count() const { return static_cast<int>(m_entries.size()); }
  std::int64_t serializedSize() const;
  const std::vector<std::string>& entries() const { return m_entries; }
  // Ok, or why an entry was refused.
  const Status& metadataStatus() const { return m_status; }

 private:
  std::vector<std::string> m_entries;
  Status m_status;
};
