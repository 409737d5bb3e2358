#pragma once

#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frameWellCommon/Status.h"

class IOutputStream;

// One Ogg page, deep-copied out of the Ogg library's buffers, so it stays valid
// after the next call on the stream state that produced it. Besides the bytes it
// carries the encoder's own accounting: how many samples the page covers and
// whether (and where) a sync point falls on it. Sample counts are 64-bit so long
// streams never wrap.
//
// A record is built and filled by the encoder thread, then handed over (owned)
// through a page queue; from then on only the reading thread touches it.
class OggPageRecord {
 public:
  // Copies header and body; eos is the page's own flag; no sync point yet.
  explicit OggPageRecord(const ogg_page& page);

  void setSamples(std::int64_t samples) { m_samples = samples; }
  std::int64_t samples() const { return m_samples; }
  void setSerial(int serial) { m_serial = serial; }
  int serial() const { return m_serial; }
  void setSyncPoint(std::int64_t sample);
  bool hasSyncPoint() const { return m_syncPoint; }
  std::int64_t syncSample() const { return m_syncSample; }
  bool isEos() const { return m_eos; }
  // Header length + body length.
  std::size_t size() const { return m_header.size() + m_body.size(); }

  // Writes the header, then the body, one write call each (an empty body is not
  // written at all). Returns the first error; nothing after it is written.
  Status write(IOutputStream& out) const;

 private:
  std::int64_t m_samples = 0;
  bool m_eos = false;
  bool m_syncPoint = false;
  std::int64_t m_syncSample = 0;
  int m_serial = 0;
  std::vector<std::uint8_t> m_header;
  std::vector<std::uint8_t> m_body;
};
