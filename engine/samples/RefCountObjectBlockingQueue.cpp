/*
 * Moves sample pointers from put to take through a bounded deque; two events gate the waits
 * outside the shared named lock, which guards the deque and the closed flag.
 */
#include "engine/samples/RefCountObjectBlockingQueue.h"

#include <mutex>

RefCountObjectBlockingQueue::RefCountObjectBlockingQueue() = default;

RefCountObjectBlockingQueue::~RefCountObjectBlockingQueue() {
  m_samples.clear();
  m_lock.close();
  m_spaceEvent.close();
  m_objectEvent.close();
}

bool RefCountObjectBlockingQueue::put(RefCountedSample* sample) {
  if (!sample) return false;
  // The loop, rather than a single wait, keeps the queue within its bound even
  // if a second producer slips in between the wait and the lock.
  for (;;) {
    m_spaceEvent.wait();
    std::lock_guard<aeMutex> guard(m_lock);
    if (m_closed) return false;
    if (m_samples.size() >= kCapacity) continue;
    m_samples.push_back(sample);
    m_objectEvent.set();
    // Example: the tenth sample brings the size to 10, so the space event is reset and the next
    // put waits.
    if (m_samples.size() >= kCapacity) m_spaceEvent.reset();
    return true;
  }
}

RefCountedSample* RefCountObjectBlockingQueue::take() {
  for (;;) {
    m_objectEvent.wait();
    std::lock_guard<aeMutex> guard(m_lock);
    if (m_samples.empty()) {
      if (m_closed) return nullptr;
      continue;
    }
    RefCountedSample* sample = m_samples.front();
    m_samples.pop_front();
    // After close the events stay set so later waits never block; resetting them here would let a
    // taker of the drained queue sleep for ever.
    if (!m_closed) {
      m_spaceEvent.set();
      if (m_samples.empty()) m_objectEvent.reset();
    }
    return sample;
  }
}

void RefCountObjectBlockingQueue::close() {
  std::lock_guard<aeMutex> guard(m_lock);
  m_closed = true;
  m_spaceEvent.set();
  m_objectEvent.set();
}

bool RefCountObjectBlockingQueue::hasSample() const {
  std::lock_guard<aeMutex> guard(m_lock);
  return !m_samples.empty();
}
