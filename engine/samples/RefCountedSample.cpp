#include "engine/samples/RefCountedSample.h"

#include <mutex>

RefCountedSample::RefCountedSample() = default;

RefCountedSample::~RefCountedSample() {
  m_lock.close();
  m_zeroRefEvent.close();
}

void RefCountedSample::addRef() {
  std::lock_guard<aeMutex> guard(m_lock);
  ++m_refCount;
  m_zeroRefEvent.reset();
}

void RefCountedSample::release() {
  // The sample goes back to its pool and the event is signalled under the
  // sample's lock: with a pool of several samples the renderer may take this
  // one again as soon as it is back, and its addRef (which waits for this
  // lock) must come after the signal, never before it, or the event would say
  // "released" of a sample that is held again. The owner's lock is only ever
  // taken inside this one, never the other way round.
  std::lock_guard<aeMutex> guard(m_lock);
  if (m_refCount == 0) throw UsageError("release of a media sample that no consumer holds");
  if (--m_refCount > 0) return;
  releaseToOwner();
  m_zeroRefEvent.set();
}

void RefCountedSample::waitReleased() { m_zeroRefEvent.wait(); }

bool RefCountedSample::waitReleasedFor(int64_t milliseconds) { return m_zeroRefEvent.waitFor(milliseconds); }

int32_t RefCountedSample::refCount() const {
  std::lock_guard<aeMutex> guard(m_lock);
  return m_refCount;
}
