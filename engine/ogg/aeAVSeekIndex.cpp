/*
 * Collects the sync-point entries the stream manager reports, thins them when the stream closes,
 * and serializes them for the output thread. Each member that touches the entries takes the index
 * lock, so adding, closing, sizing and writing may come from different threads. Before
 * streamClosed() runs, serializedSize() and write() still see the unthinned list.
 */
#include "engine/ogg/aeAVSeekIndex.h"

#include <cstdio>
#include <mutex>

#include "engine/runtime/aeByteBuffer.h"

aeAVSeekIndex::aeAVSeekIndex() : m_lock(false, "Index Mutex") {}

void aeAVSeekIndex::addEntry(std::int64_t byteOffset, std::int32_t streamId, std::int64_t sampleNumber,
                             std::int64_t sampleTime) {
  std::lock_guard<aeMutex> guard(m_lock);
  m_entries.push_back(SeekIndexEntry{byteOffset, streamId, sampleNumber, sampleTime});
}

void aeAVSeekIndex::streamClosed() {
  {
    std::lock_guard<aeMutex> guard(m_lock);
    std::vector<SeekIndexEntry> kept;
    std::size_t runStart = 0;
    // Walks runs of consecutive entries with one serial. Serials 1 1 1 2 1 1 keep entries 0, 2, 3
    // and 4, because the final run keeps only its first entry. An empty list stays empty.
    while (runStart < m_entries.size()) {
      std::size_t runEnd = runStart + 1;
      while (runEnd < m_entries.size() && m_entries[runEnd].streamId == m_entries[runStart].streamId) ++runEnd;
      bool finalRun = runEnd == m_entries.size();
      kept.push_back(m_entries[runStart]);
      if (runEnd - runStart >= 2 && !finalRun) kept.push_back(m_entries[runEnd - 1]);
      runStart = runEnd;
    }
    m_entries.swap(kept);
  }
  // Set only after the guarded block ends and the thinned list is swapped in, so a woken waiter
  // sees the final entries.
  m_closed.set();
}

std::int64_t aeAVSeekIndex::serializedSize() const {
  std::lock_guard<aeMutex> guard(m_lock);
  return static_cast<std::int64_t>(kHeaderSize + SeekIndexEntry::kSerializedSize * m_entries.size());
}

Status aeAVSeekIndex::write(IOutputStream& out, std::int64_t baseOffset) const {
  std::lock_guard<aeMutex> guard(m_lock);
  std::uint8_t header[kHeaderSize] = {};
  std::size_t cursor = 0;
  // The 12 name bytes plus three 32-bit words fill the 24-byte header exactly; zero-initializing
  // it leaves no byte unset.
  bufferPutBytes(header, cursor, "AVSeekIndex", 12);  // the name and its NUL
  bufferPutU32BE(1, header, cursor);
  bufferPutU32BE(0, header, cursor);
  bufferPutU32BE(static_cast<std::uint32_t>(m_entries.size()), header, cursor);
  FW_RETURN_IF_ERROR(out.write(header, sizeof header));
  for (const SeekIndexEntry& entry : m_entries) {
    std::uint8_t bytes[SeekIndexEntry::kSerializedSize];
    cursor = 0;
    entry.write(bytes, cursor, baseOffset);
    FW_RETURN_IF_ERROR(out.write(bytes, sizeof bytes));
  }
  return Status::Ok();
}

std::vector<SeekIndexEntry> aeAVSeekIndex::entries() const {
  std::lock_guard<aeMutex> guard(m_lock);
  return m_entries;
}

void aeAVSeekIndex::print() const {
  std::lock_guard<aeMutex> guard(m_lock);
  std::printf("--- SEEK INDEX ---\n");
  for (const SeekIndexEntry& entry : m_entries) {
    std::printf("byte_offset=%u ", static_cast<unsigned>(static_cast<std::uint32_t>(entry.byteOffset)));
    std::printf("stream_id=%d ", static_cast<int>(entry.streamId));
    std::printf("sample_number=%u ", static_cast<unsigned>(static_cast<std::uint32_t>(entry.sampleNumber)));
    std::printf("sample_time=%u \n", static_cast<unsigned>(static_cast<std::uint32_t>(entry.sampleTime)));
  }
  std::printf("------------------\n");
  std::fflush(stdout);
}
