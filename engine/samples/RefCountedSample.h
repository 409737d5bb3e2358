#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>

#include "engine/runtime/aeEvent.h"
#include "engine/runtime/aeMutex.h"

// A pooled media sample shared by every encoder of a job.
//
// Protocol: the distributor takes one reference per consumer (addRef) before the
// first consumer sees the sample; each consumer's encoder thread calls release()
// exactly once when it has finished with it; the renderer waits in
// waitReleased() before it produces the next sample. The release that brings the
// count to 0 first hands the sample back to its owner (releaseToOwner, the
// factory's free list) and only then signals "zeroRefEvent": a renderer that
// wakes finds the sample back in its pool and can never race the releasing
// thread into a factory it is about to replace.
//
// Threads: addRef on the streaming thread, release on any encoder thread,
// waitReleased on the streaming thread. The private lock guards the count and
// the event; the releasing thread holds it while it hands the sample back to
// its owner, so a renderer that takes the sample again straight from its pool
// adds its reference only after the signal.
// The last flag and the times are atomics: the renderer writes them on the
// streaming thread and the encoder threads read them.
//
// Errors: release() on a sample whose count is already 0 is a programming
// error; it throws UsageError and changes nothing. Encoder threads catch it at
// their top level and end their stream.
class RefCountedSample {
 public:
  class UsageError : public std::logic_error {
   public:
    using std::logic_error::logic_error;
  };

  RefCountedSample();
  RefCountedSample(const RefCountedSample&) = delete;
  RefCountedSample& operator=(const RefCountedSample&) = delete;

  // Gives the sample back to the pool that made it.
  virtual void releaseToOwner() = 0;
  virtual ~RefCountedSample();

  void addRef();
  void release();
  // Blocks until no consumer holds the sample.
  void waitReleased();
  // The same with a limit; true when no consumer holds the sample.
  bool waitReleasedFor(int64_t milliseconds);
  int32_t refCount() const;

  bool isLast() const { return m_last.load(); }
  void setLast(bool last) { m_last.store(last); }
  // Times in 100-ns units; -1 until the renderer stamps them.
  int64_t startTime() const { return m_startTime.load(); }
  int64_t stopTime() const { return m_stopTime.load(); }
  void setTimes(int64_t start, int64_t stop) {
    m_startTime.store(start);
    m_stopTime.store(stop);
  }

 private:
  mutable aeMutex m_lock;
  int32_t m_refCount = 0;
  aeEvent m_zeroRefEvent{true, "zeroRefEvent"};
  std::atomic<bool> m_last{false};
  std::atomic<int64_t> m_startTime{-1};
  std::atomic<int64_t> m_stopTime{-1};
};
