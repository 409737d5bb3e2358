#pragma once

#include <cstdint>
#include <vector>

#include "engine/ogg/SeekIndexEntry.h"
#include "engine/ogg/StreamListener.h"
#include "engine/runtime/aeEvent.h"
#include "engine/runtime/aeMutex.h"
#include "engine/streams/IOutputStream.h"

// The seek index of one stream profile, in the "AVSeekIndex" form: a 24-byte
// header, then 28 bytes per entry. The stream manager's thread adds entries and
// closes it; the output thread waits for the close and then writes it. Closing
// thins out runs of entries of one stream (first and last of every run; only the
// first of the final run), which is the form the player expects.
class aeAVSeekIndex : public StreamListener {
 public:
  static constexpr std::size_t kHeaderSize = 24;

  aeAVSeekIndex();

  void begin() override {}
  void headerBytes(std::int64_t /*bytes*/) override {}
  void addEntry(std::int64_t byteOffset, std::int32_t streamId, std::int64_t sampleNumber,
                std::int64_t sampleTime) override;
  void streamClosed() override;

  void waitClosed() { m_closed.wait(); }
  bool waitClosedFor(std::int64_t milliseconds) { return m_closed.waitFor(milliseconds); }
  std::int64_t serializedSize() const;
  // One write for the header, then one per entry.
  Status write(IOutputStream& out, std::int64_t baseOffset) const;
  std::vector<SeekIndexEntry> entries() const;
  // No caller in the program.
  // A developer's dump of the entries to standard output; the 64-bit values
  // show through their low 32 bits.
  void print() const;

 private:
  mutable aeMutex m_lock;
  std::vector<SeekIndexEntry> m_entries;
  aeEvent m_closed{false, "streamClosedEvent AVSeekIndex"};
};
