/*
 * Keeps the recorded status behind a lock and holds only the first error any call reports.
 */
#include "engine/streams/AbstractOutputStream.h"

Status AbstractOutputStream::status() const {
  std::lock_guard<std::mutex> lock(m_statusLock);
  return m_status;
}

void AbstractOutputStream::setClosed() {
  m_closed.store(true, std::memory_order_release);
  m_closedEvent.set();
}

Status AbstractOutputStream::fail(const Status& error) {
  bool first;
  Status kept;
  {
    std::lock_guard<std::mutex> lock(m_statusLock);
    first = m_status.ok() && !error.ok();
    m_status.KeepFirst(error);
    kept = m_status;
  }
  // The listener runs outside the lock, and only for the call that turned an ok status into an
  // error.
  if (first && m_failureListener) m_failureListener(kept);
  return kept;
}
