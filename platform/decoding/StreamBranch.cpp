/*
 * Base of one stream's thread: start() runs body() on a StageThread, and body() runs the derived
 * stream(). body() turns escaping exceptions into a failure, tells the pace where the stream ended
 * and calls the renderer's EndOfStream unless aborted. deliver() and holdOver() wrap data in a
 * MediaSample. hand() passes the sample to the renderer and raises the graph's shared position.
 * keepPace() reports progress to the shared StreamPace and waits on the file's other streams.
 */
#include "platform/decoding/StreamBranch.h"

#include <exception>

#include "platform/BaseRenderer.h"
#include "platform/MediaSample.h"
#include "platform/decoding/StreamPace.h"

namespace dsl {

StreamBranch::StreamBranch(BaseRenderer* renderer, MediaType type, SourceTimes times, const std::atomic<bool>* abort,
                           std::atomic<REFERENCE_TIME>* position)
    : m_renderer(renderer), m_type(std::move(type)), m_window(times), m_abort(abort), m_position(position) {}

StreamBranch::~StreamBranch() { join(); }

void StreamBranch::start() {
  const Status started = m_thread.start("Stream Branch", [this] {
    body();
    return Status::Ok();
  });
  if (!started.ok()) {
    // No thread: the stream ends here, told as a failure, so nobody waits
    // for samples that will never come.
    fail(started.message());
    // The same ending as body(), run on the caller's thread.
    paceEnded(m_paceReached, m_paceReached != SourceClock::kNoTime);
    if (!aborted()) m_renderer->EndOfStream();
  }
}

void StreamBranch::join() { m_thread.join(); }

void StreamBranch::body() {
  try {
    stream();
  } catch (const std::exception& e) {
    fail(std::string("Decoding stopped: ") + e.what());
  } catch (...) {
    fail("Decoding stopped.");
  }
  // A branch that never told its end ends the others where it last reached;
  // one that read nothing ends nothing.
  paceEnded(m_paceReached, m_paceReached != SourceClock::kNoTime);
  if (!aborted()) m_renderer->EndOfStream();
}

REFERENCE_TIME StreamBranch::keepPace(REFERENCE_TIME reached, REFERENCE_TIME until, bool strictly) {
  if (!m_pace) return StreamPace::kNoEnd;
  // Reported only when it moves forward, so the pace sees rising progress and never kNoTime.
  if (reached != SourceClock::kNoTime && (m_paceReached == SourceClock::kNoTime || reached > m_paceReached)) {
    m_paceReached = reached;
    m_pace->reached(m_paceWho, reached);
  }
  // Waits even when nothing new was reported.
  return m_pace->waitFor(m_paceWho, until, strictly);
}

void StreamBranch::paceEnded(REFERENCE_TIME at, bool bounds) {
  if (m_pace) m_pace->ended(m_paceWho, at, bounds);
}

void StreamBranch::fail(const std::string& message) {
  if (m_failed || aborted()) return;
  m_failed = true;
  if (m_failureSink) m_failureSink(message);
}

bool StreamBranch::deliver(uint8_t* data, int32_t length, REFERENCE_TIME start, REFERENCE_TIME stop,
                           REFERENCE_TIME stamp) {
  MediaSample sample(data, length, start, stop, &m_type);
  // The media time spans the same length as the sample.
  if (stamp != SourceClock::kNoTime) sample.SetMediaTime(stamp, stamp + (stop - start));
  return hand(&sample, stop);
}

bool StreamBranch::holdOver(uint8_t* data, int32_t length, REFERENCE_TIME until) {
  // A zero-length sample at `until`.
  MediaSample sample(data, length, until, until, &m_type);
  sample.SetHoldOver();
  return hand(&sample, until);
}

bool StreamBranch::hand(MediaSample* sample, REFERENCE_TIME stop) {
  if (aborted()) return false;
  const HRESULT hr = m_renderer->Receive(sample);
  REFERENCE_TIME seen = m_position->load();
  // Several branches share the position. The loop raises it to `stop` only if that is larger, and
  // a failed exchange reloads `seen`, so it ends once the stored value is at least `stop`. This
  // runs even when the renderer refused the sample.
  while (stop > seen && !m_position->compare_exchange_weak(seen, stop)) {
  }
  // Any result but S_OK, S_FALSE included, ends the branch.
  return hr == S_OK;
}

}  // namespace dsl
