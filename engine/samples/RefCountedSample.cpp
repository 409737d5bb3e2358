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
  {
    std::lock_guard<aeMutex> guard(m_lock);
    if (m_refCount == 0) throw UsageError("release of a media sample that no consumer holds");
    if (--m_refCount > 0) return;
  }
  // The count is 0 and only the renderer, which waits for this event, takes
  // references, so nothing changes the count before the signal. The event is
  // the last thing this thread touches: once it is set the renderer may reuse
  // or destroy the sample.
  releaseToOwner();
  m_zeroRefEvent.set();
}

void RefCountedSample::waitReleased() { m_zeroRefEvent.wait(); }

bool RefCountedSample::waitReleasedFor(int64_t milliseconds) { return m_zeroRefEvent.waitFor(milliseconds); }

int32_t RefCountedSample::refCount() const {
  std::lock_guard<aeMutex> guard(m_lock);
  return m_refCount;
}
