/*
 * Lays out and writes an HFrame file. writeHeader adds the file metadata, gives each AV content a
 * seek index content, numbers and starts every content, waits for their data, then builds the
 * whole header in memory, scrambles it and writes it. writeContents then copies each content's
 * data in table order, pads and closes the stream. abandonContents is the ending after a cancel or
 * failure.
 */
#include "engine/container/aeHFrameWriter.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/runtime/aeByteBuffer.h"
#include "engine/runtime/aeRandom.h"

namespace {

constexpr std::int64_t kWaitSliceMs = 200;
constexpr const char* kFeatureMask = "0000000000000000-0000000000000000-0000000000000000";

}  // namespace

aeHFrameWriter::aeHFrameWriter(IOutputStream* out) : m_out(out) {}

void aeHFrameWriter::setSecurityKey(const char* key) {
  m_securityKey = key ? std::optional<std::string>(key) : std::nullopt;
}

void aeHFrameWriter::setExpireDate(const char* date) {
  m_expireDate = date ? std::optional<std::string>(date) : std::nullopt;
}

aeHFrameWriter::HeaderKey aeHFrameWriter::makeHeaderKey() {
  std::vector<std::uint8_t> bytes = randomBytes(kHeaderKeySize);
  HeaderKey key;
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

// Waits for every content's data in list order and picks the content whose
// required bit rate is nearest the preferred one (the earlier on a tie), which
// then leads the table. Waits in slices so a cancel is noticed at once.
Status aeHFrameWriter::waitForContents() {
  // Larger than any real distance, so the first positive rate always wins; chosen equal to the
  // size means none qualified.
  std::int64_t best = 1000000000000;
  std::size_t chosen = m_contents.size();
  for (std::size_t i = 0; i < m_contents.size(); ++i) {
    HFrameContent& content = *m_contents[i];
    while (!content.waitClosedFor(kWaitSliceMs))
      if (isCancelled()) return Status::Cancelled();
    if (isCancelled()) return Status::Cancelled();
    FW_RETURN_IF_ERROR(content.dataStatus());
    content.fillMetadata();
    std::int64_t rate = content.requiredBitrate();
    // Contents without a positive rate, such as seek indexes (-1), never lead.
    if (rate > 0) {
      std::int64_t distance = std::llabs(rate - m_preferredBitrate);
      if (distance < best) {
        best = distance;
        chosen = i;
      }
    }
  }
  // Preferred 800000 with rates 500000, -1, 1000000 picks the third (200000 against 300000); the
  // rotate gives order 3, 1, 2 and leaves ids unchanged.
  if (chosen < m_contents.size())
    std::rotate(m_contents.begin(), m_contents.begin() + static_cast<std::ptrdiff_t>(chosen),
                m_contents.begin() + static_cast<std::ptrdiff_t>(chosen) + 1);
  return Status::Ok();
}

Status aeHFrameWriter::writeHeader() {
  const HeaderKey key = makeHeaderKey();
  if (isCancelled()) return Status::Cancelled();

  add("security-model", "2");
  if (m_securityKey) {
    add("use-security", "true");
    add("security-key", *m_securityKey);
  } else {
    add("use-security", "false");
  }
  if (m_expireDate) add("content-expire-date", *m_expireDate);
  add("encoder-type", std::to_string(m_encoderType));
  add("feature-mask", kFeatureMask);

  // Each AV content appends its seek index to the list being walked: walk by
  // index over the contents present before the walk.
  const std::size_t avContents = m_contents.size();
  for (std::size_t i = 0; i < avContents; ++i) m_contents[i]->addSeekIndex(*this);
  // Ids follow list order before waitForContents moves the leader to the front, so table position
  // and id can differ.
  for (std::size_t i = 0; i < m_contents.size(); ++i) m_contents[i]->setId(static_cast<int>(i));
  for (auto& content : m_contents) content->startStreams();

  FW_RETURN_IF_ERROR(waitForContents());
  if (isCancelled()) return Status::Cancelled();

  FW_RETURN_IF_ERROR(metadataStatus());
  for (const auto& content : m_contents) FW_RETURN_IF_ERROR(content->metadataStatus());

  m_headerSize = headerSize();
  // Every byte is overwritten by the layout below; the assert checks that it matches headerSize().
  std::vector<std::uint8_t> header(static_cast<std::size_t>(m_headerSize), 0xFF);
  std::uint8_t* buffer = header.data();
  std::size_t cursor = 0;
  bufferPutBytes(buffer, cursor, "hframe", 6);
  bufferPutU32BE(1, buffer, cursor);
  bufferPutU32BE(5, buffer, cursor);
  bufferPutU64BE(static_cast<std::uint64_t>(m_headerSize), buffer, cursor);
  bufferPutU16BE(1, buffer, cursor);
  bufferPutBytes(buffer, cursor, key.data(), key.size());
  write(buffer, cursor);
  bufferPutU32BE(static_cast<std::uint32_t>(m_contents.size()), buffer, cursor);
  // Data starts right after the header, each entry [start, end): header 453 and sizes 1000 and 20
  // give 453-1453 and 1453-1473.
  std::int64_t position = m_headerSize;
  for (const auto& content : m_contents) {
    std::int64_t end = position + content->dataSize();
    bufferPutU64BE(static_cast<std::uint64_t>(position), buffer, cursor);
    bufferPutU64BE(static_cast<std::uint64_t>(end), buffer, cursor);
    content->write(buffer, cursor);
    position = end;
  }
  bufferPutBytes(buffer, cursor, "eoh", 3);
  assert(cursor == header.size());

  if (isCancelled()) return Status::Cancelled();
  // Bytes from 64 to the header's end are scrambled with the key written before them.
  scrambleHeader(buffer, 64, header.size(), 1, key.data());
  return m_out->write(buffer, header.size());
}

Status aeHFrameWriter::writeContents() {
  // Counting from what the header wrote, each content must add exactly its dataSize(); otherwise
  // the offsets already written are wrong.
  std::int64_t expected = m_out->bytesWritten();
  for (auto& content : m_contents) {
    // The file of a cancelled job is deleted: copying the rest is wasted time.
    if (isCancelled()) return Status::Cancelled();
    expected += content->dataSize();
    FW_RETURN_IF_ERROR(content->copyData(*m_out));
    if (m_out->bytesWritten() != expected)
      return Status::Error("A content's data changed size while the media file was written");
  }
  FW_RETURN_IF_ERROR(m_out->padTo(m_headerSize));
  return m_out->close();
}

void aeHFrameWriter::abandonContents() {
  // Stopping a producer that never started is harmless, so stop them all.
  for (auto& content : m_contents) content->stopStreams();
  // All producers stop before any data is discarded, so none writes into a file being removed.
  for (auto& content : m_contents) content->discardData();
}

void aeHFrameWriter::scrambleHeader(std::uint8_t* buffer, std::size_t start, std::size_t end, int mode,
                                    const std::uint8_t* key) {
  // Only mode 1 exists; any other ends the process with exit code 1.
  if (mode != 1) {
    std::fprintf(stderr, "aeHFrameWriter: unknown scramble mode %d\n", mode);
    std::exit(1);  // NOLINT(concurrency-mt-unsafe): a caller broke the contract; the process ends on purpose
  }
  // An empty range changes nothing and also avoids the modulo by zero below.
  if (end <= start) return;
  const std::size_t length = end - start;
  // The key is read backwards: m = 0 takes the last key byte, and m = kHeaderKeySize wraps to it
  // again.
  for (std::size_t m = 0; m < length; ++m) buffer[start + m] ^= key[kHeaderKeySize - 1 - (m % kHeaderKeySize)];
  // Seven passes of swaps, one set per whole 128 bytes: 300 bytes make 2 blocks, and under 128
  // only the XOR applies.
  const std::size_t blocks = length / 128;
  for (std::size_t pass = 0; pass < 7; ++pass)
    for (std::size_t block = 0; block < blocks; ++block)
      for (std::size_t j = 0; j + 1 < kHeaderKeySize; ++j) {
        // Positions wrap modulo the range length, so every swap stays inside it.
        std::size_t a = start + (key[j] + 128 * block + pass) % length;
        std::size_t c = start + (key[j + 1] + 128 * block + pass) % length;
        std::swap(buffer[a], buffer[c]);
      }
}
