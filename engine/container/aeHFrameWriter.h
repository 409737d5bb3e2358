#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/container/HFrameWriterBase.h"
#include "engine/streams/IOutputStream.h"

// Writes one HFrame file on the output thread: the header once every content's
// data is complete, then the contents back to back, then the zero padding.
//
// Layout: "hframe", 1, 5, H (8 bytes), 1 (2 bytes), a 40-byte random key; from
// byte 64 on the file metadata, the content count, the content table and
// "eoh", scrambled with the key; then the contents. All integers big-endian.
//
// setCancelled() may come from any thread at any time; the writer then skips
// the header and returns Cancelled as soon as it notices. The stream is not
// owned.
class aeHFrameWriter : public HFrameWriterBase {
 public:
  static constexpr std::int64_t kPreferredBitrate = 390000;
  static constexpr std::size_t kHeaderKeySize = 40;
  using HeaderKey = std::array<std::uint8_t, kHeaderKeySize>;

  explicit aeHFrameWriter(IOutputStream* out);
  ~aeHFrameWriter() override = default;

  // nullptr clears the value.
  void setSecurityKey(const char* key);
  void setExpireDate(const char* date);
  // The file's "encoder-type" entry; 0 unless set. No caller in the program.
  void setEncoderType(int type) { m_encoderType = type; }
  // The content whose required rate is nearest to this goes first in the table.
  // Neither has a caller in the program, so the default always holds.
  std::int64_t preferredBitrate() const { return m_preferredBitrate; }
  void setPreferredBitrate(std::int64_t bitsPerSecond) { m_preferredBitrate = bitsPerSecond; }
  void setCancelled(bool cancelled) { m_cancelled.store(cancelled); }
  bool isCancelled() const { return m_cancelled.load(); }

  // Ok once written; Cancelled when skipped; an error when a content's data or
  // the output failed (nothing usable is written then).
  Status writeHeader();
  // Copies every content and pads the file; then closes the stream. Stops with
  // Cancelled between contents once cancelled.
  Status writeContents();
  // After a cancel or a failure: ends every content's producers and removes
  // their temporary data.
  void abandonContents();

  // Scrambles bytes [start, end) of `buffer` in place with the 40-byte key.
  // Mode 1 is the only mode; any other ends the process, on purpose: it is a
  // caller's error that no file can survive.
  static void scrambleHeader(std::uint8_t* buffer, std::size_t start, std::size_t end, int mode,
                             const std::uint8_t* key);

 protected:
  // The header key; tests replace it to reach chosen key bytes.
  virtual HeaderKey makeHeaderKey();

 private:
  Status waitForContents();

  std::atomic<bool> m_cancelled{false};
  std::optional<std::string> m_securityKey;
  std::optional<std::string> m_expireDate;
  int m_encoderType = 0;
  std::int64_t m_preferredBitrate = kPreferredBitrate;
  IOutputStream* m_out;
  std::int64_t m_headerSize = 0;
};
