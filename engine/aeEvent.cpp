#include "engine/aeEvent.h"

#include <chrono>

aeEvent::aeEvent(bool initiallySet, const char* /*label*/) : m_set(initiallySet) {}

void aeEvent::wait() {
  std::unique_lock<std::mutex> lock(m_lock);
  m_changed.wait(lock, [&] { return m_set; });
}

bool aeEvent::waitFor(int64_t milliseconds) {
  std::unique_lock<std::mutex> lock(m_lock);
  if (milliseconds < 0) milliseconds = 0;
  return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return m_set; });
}

void aeEvent::set() {
  // Notify under the lock: a woken waiter may destroy the event's owner as soon
  // as it can take the lock.
  std::lock_guard<std::mutex> lock(m_lock);
  m_set = true;
  m_changed.notify_all();
}

void aeEvent::reset() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_set = false;
}

bool aeEvent::isSet() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_set;
}
