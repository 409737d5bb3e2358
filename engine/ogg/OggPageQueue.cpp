#include "engine/ogg/OggPageQueue.h"

#include <mutex>
#include <utility>

OggPageQueue::OggPageQueue(const std::string& ownerName)
    : m_newPageEvent(false, "newPageEvent"),
      m_spaceEvent(true, "spaceEvent"),
      m_lock(false, "Page Queue Mutex"),
      m_logger(ownerName + "OggPageQueue") {}

OggPageQueue::~OggPageQueue() {
  {
    std::lock_guard<aeMutex> guard(m_lock);
    m_records.clear();
  }
  m_lock.close();
  m_newPageEvent.close();
}

void OggPageQueue::push(std::unique_ptr<OggPageRecord> record) {
  std::lock_guard<aeMutex> guard(m_lock);
  if (m_closed) {
    // Nobody will read it; keeping it would only grow memory after an abort.
    m_logger.log("page pushed after close discarded");
    return;
  }
  m_bytes += record->size();
  m_samples += record->samples();
  if (full()) m_spaceEvent.reset();
  m_records.push_back(std::move(record));
  m_newPageEvent.set();
}

template <class Take>
auto OggPageQueue::whenReady(Take take) -> decltype(take()) {
  for (;;) {
    m_newPageEvent.wait();
    std::lock_guard<aeMutex> guard(m_lock);
    if (!m_records.empty() || m_closed) return take();
    // The event said "page" but the page is gone: only possible with a second
    // consumer. Re-arm under the lock, so a push after this wakes us again.
    m_newPageEvent.reset();
  }
}

std::unique_ptr<OggPageRecord> OggPageQueue::pop() {
  return whenReady([this]() -> std::unique_ptr<OggPageRecord> {
    if (m_records.empty()) return nullptr;
    std::unique_ptr<OggPageRecord> record = std::move(m_records.front());
    m_records.pop_front();
    m_bytes -= record->size();
    m_samples -= record->samples();
    if (!full()) m_spaceEvent.set();
    // A closed queue keeps its event set, so every later call returns at once.
    if (m_records.empty() && !m_closed) m_newPageEvent.reset();
    return record;
  });
}

OggPageRecord* OggPageQueue::peek() {
  return whenReady([this]() -> OggPageRecord* { return m_records.empty() ? nullptr : m_records.front().get(); });
}

void OggPageQueue::waitNewPage() { m_newPageEvent.wait(); }

void OggPageQueue::waitForSpace() { m_spaceEvent.wait(); }

void OggPageQueue::setSampleRate(double samplesPerSecond) {
  std::lock_guard<aeMutex> guard(m_lock);
  m_minSamples = samplesPerSecond > 0.0 ? static_cast<std::int64_t>(samplesPerSecond * kMinQueuedSeconds) : 0;
  if (!full()) m_spaceEvent.set();
}

void OggPageQueue::close() {
  std::lock_guard<aeMutex> guard(m_lock);
  m_closed = true;
  m_newPageEvent.set();
  m_spaceEvent.set();
}
