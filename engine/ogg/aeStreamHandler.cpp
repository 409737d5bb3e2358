/*
 * Turns a provider into a page feed that the manager orders by time. init() waits for set-up and
 * copies the time scale and page source. Each page that advance() takes adds its samples to the
 * count that currentTime() converts to milliseconds.
 */
#include "engine/ogg/aeStreamHandler.h"

#include <algorithm>

#include "engine/ogg/OggPageRecord.h"
#include "engine/ogg/OggPageSource.h"
#include "engine/ogg/StreamProvider.h"
#include "engine/runtime/aeEvent.h"
#include "engine/streams/IOutputStream.h"

bool aeStreamHandler::init(const std::atomic<bool>& aborted, std::int64_t sliceMs) {
  // Polls in slices so that an abort is noticed within sliceMs, even while the event stays unset.
  while (!m_provider->setupCompletedEvent().waitFor(sliceMs))
    if (aborted.load()) return false;
  m_numerator = m_provider->timeNumerator();
  m_denominator = m_provider->timeDenominator();
  // Keeps timeOf from dividing by zero.
  if (m_denominator <= 0) m_denominator = 1;  // a provider that gave up has no scale
  m_source = m_provider->pageSource();
  m_samples = 0;
  m_finished = false;
  return true;
}

int aeStreamHandler::headerPageCount() const { return m_source ? m_source->headerPageCount() : 0; }

Status aeStreamHandler::writeHeaderPages(IOutputStream& out, int from, int to) const {
  to = std::min(to, headerPageCount());
  for (int i = from; i < to; ++i) FW_RETURN_IF_ERROR(m_source->headerPage(i).write(out));
  return Status::Ok();
}

// Multiplies before dividing: 96000 samples at 1000/48000 give 2000 ms, and only the final result
// is truncated.
std::int64_t aeStreamHandler::timeOf(std::int64_t samples) const { return samples * m_numerator / m_denominator; }

std::int64_t aeStreamHandler::currentTime() const { return timeOf(m_samples); }

OggPageRecord* aeStreamHandler::peekPage() { return m_source ? m_source->peekPage() : nullptr; }

void aeStreamHandler::advance() {
  std::unique_ptr<OggPageRecord> page = m_source->popPage();
  // A null page means the source closed with nothing left, which ends the stream the same way an
  // end-of-stream page does.
  if (!page) {
    m_finished = true;
    return;
  }
  m_samples += page->samples();
  m_finished = page->isEos();
}
