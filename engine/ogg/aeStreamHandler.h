#pragma once

#include <atomic>
#include <cstdint>

#include "frameWellCommon/Status.h"

class IOutputStream;
class OggPageRecord;
class OggPageSource;
class StreamProvider;

// The stream manager's handle on one elementary stream: its page source and the
// samples of the pages taken so far, from which its current time follows. Used
// only on the manager's thread.
class aeStreamHandler {
 public:
  explicit aeStreamHandler(StreamProvider* provider) : m_provider(provider) {}

  // Waits until the provider's set-up is complete or `aborted` turns true,
  // checking every `sliceMs`; false when aborted.
  bool init(const std::atomic<bool>& aborted, std::int64_t sliceMs);

  StreamProvider* provider() const { return m_provider; }
  int headerPageCount() const;
  // Writes header pages [from, to) to `out`; `to` is cut to the pages there are.
  Status writeHeaderPages(IOutputStream& out, int from, int to) const;
  // Start time, in milliseconds, of the next page.
  std::int64_t currentTime() const;
  // The next page, waiting for it; nullptr when the stream has no more pages.
  OggPageRecord* peekPage();
  // Takes the page just peeked: counts its samples and notes its end flag.
  void advance();
  // Milliseconds of a sample position in this stream.
  std::int64_t timeOf(std::int64_t samples) const;
  bool isFinished() const { return m_finished; }
  void setFinished() { m_finished = true; }

 private:
  StreamProvider* m_provider;
  std::int64_t m_samples = 0;
  OggPageSource* m_source = nullptr;
  std::int64_t m_numerator = 0;
  std::int64_t m_denominator = 1;
  bool m_finished = false;
};
