/*
 * Reads and merges a stream's status under one lock, and marks the stream closed before signalling
 * its event.
 */
#include "engine/AbstractOutputStream.h"

Status AbstractOutputStream::status() const {
  std::lock_guard<std::mutex> lock(m_statusLock);
  return m_status;
}

void AbstractOutputStream::setClosed() {
  m_closed.store(true, std::memory_order_release);
  m_closedEvent.set();
}

Status AbstractOutputStream::fail(Status error) {
  std::lock_guard<std::mutex> lock(m_statusLock);
  m_status.KeepFirst(error);
  // Returns the merged status, which need not be the error passed in.
  return m_status;
}
