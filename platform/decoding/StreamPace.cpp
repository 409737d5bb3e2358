/*
 * Tracks, under one lock, how far each joined stream has read and where it ended, and wakes every
 * waiter on one condition variable whenever that changes or a cancel comes; the numbers join hands
 * out index the vector that reset clears.
 */
#include "platform/decoding/StreamPace.h"

#include <algorithm>

namespace dsl {

void StreamPace::reset() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_streams.clear();
  m_cancelled = false;
}

int StreamPace::join(bool bounds) {
  std::lock_guard<std::mutex> guard(m_lock);
  Stream stream;
  stream.bounds = bounds;
  m_streams.push_back(stream);
  return static_cast<int>(m_streams.size()) - 1;
}

void StreamPace::reached(int who, REFERENCE_TIME at) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (who < 0 || static_cast<size_t>(who) >= m_streams.size()) return;
    Stream& stream = m_streams[static_cast<size_t>(who)];
    // Reached only moves forward: an equal or earlier time is ignored and wakes nobody.
    if (at <= stream.reached) return;
    stream.reached = at;
  }
  m_changed.notify_all();
}

void StreamPace::ended(int who, REFERENCE_TIME at, bool bounds) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (who < 0 || static_cast<size_t>(who) >= m_streams.size()) return;
    Stream& stream = m_streams[static_cast<size_t>(who)];
    if (stream.ended) return;
    stream.ended = true;
    // Bounds can only be cleared here, so a stream that ends as a follower drops out of both the
    // readiness test and the earliest end in waitFor.
    stream.bounds = stream.bounds && bounds;
    stream.end = at;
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

REFERENCE_TIME StreamPace::waitFor(int who, REFERENCE_TIME until, bool strictly) {
  std::unique_lock<std::mutex> lock(m_lock);
  auto others = [&](auto&& each) {
    for (size_t i = 0; i < m_streams.size(); ++i)
      if (static_cast<int>(i) != who && m_streams[i].bounds) each(m_streams[i]);
  };
  m_changed.wait(lock, [&] {
    if (m_cancelled) return true;
    bool ready = true;
    others([&](const Stream& s) {
      // A non-strict wait passes at equality: a stream at 5 frees a wait for 5, but a strict wait
      // for 5 needs 6. A stream that never reported sits at the minimum and holds the waiter until
      // it reports or ends.
      if (!s.ended && (strictly ? s.reached <= until : s.reached < until)) ready = false;
    });
    return ready;
  });
  if (m_cancelled) return kCancelled;
  REFERENCE_TIME end = kNoEnd;
  others([&](const Stream& s) {
    if (s.ended) end = std::min(end, s.end);
  });
  return end;
}

}  // namespace dsl
