/*
 * Shares how far one stream has reached with the threads waiting on it. advance only moves forward
 * and wakes every waiter; end and cancel release them.
 */
#include "platform/StreamPace.h"

namespace dsl {

void StreamPace::reset() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_reached = 0;
  m_ended = false;
  m_cancelled = false;
}

void StreamPace::advance(REFERENCE_TIME reached) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (reached <= m_reached) return;
    m_reached = reached;
  }
  m_changed.notify_all();
}

void StreamPace::end() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_ended = true;
  }
  m_changed.notify_all();
}

void StreamPace::cancel() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_cancelled = true;
  }
  m_changed.notify_all();
}

bool StreamPace::waitFor(REFERENCE_TIME until) {
  std::unique_lock<std::mutex> lock(m_lock);
  m_changed.wait(lock, [&] { return m_reached >= until || m_ended || m_cancelled; });
  // False after an end or cancel short of until, so a waiter can tell being released apart from
  // progress.
  return m_reached >= until && !m_cancelled;
}

}  // namespace dsl
