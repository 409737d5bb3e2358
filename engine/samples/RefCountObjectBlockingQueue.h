#pragma once

#include <cstddef>
#include <deque>

#include "engine/runtime/aeEvent.h"
#include "engine/runtime/aeMutex.h"

class RefCountedSample;

// Carries samples from a streaming thread (put, inside a consumer's consume) to
// one encoder thread (take). It holds at most kCapacity samples: put blocks
// while it is full, which is how a slow encoder holds the source back. The queue
// does not count references; whoever put a sample still owes its release.
//
// "atLeastOneSpaceEvent" is set exactly while fewer than kCapacity samples are
// queued and "atLeastOneObjectEvent" exactly while at least one is; both change
// only under the lock, and the waits happen outside it.
//
// close() ends the hand-over, so that neither side can stay blocked for ever
// when the other stops early (a cancel, an encoder thread that failed): it sets
// both events for good and wakes every waiter. Afterwards put() refuses the
// sample and returns false (the caller must release it itself), and take()
// returns the samples still queued, in order, then nullptr. Draining after close
// is how an encoder that stops early releases what it was given, so the renderer
// waiting on those samples is freed.
//
// Destruction does not release or delete the samples still queued: they belong
// to their factory, which may already be gone.
class RefCountObjectBlockingQueue {
 public:
  static constexpr size_t kCapacity = 10;

  RefCountObjectBlockingQueue();
  RefCountObjectBlockingQueue(const RefCountObjectBlockingQueue&) = delete;
  RefCountObjectBlockingQueue& operator=(const RefCountObjectBlockingQueue&) = delete;
  virtual ~RefCountObjectBlockingQueue();

  // Blocks while the queue is full. False, without queuing, when the queue is
  // closed or the sample is null.
  bool put(RefCountedSample* sample);
  // Blocks while the queue is empty and open. Null once closed and drained.
  RefCountedSample* take();
  void close();

  // No caller in the program.
  bool hasSample() const;
  const aeEvent& atLeastOneSpaceEvent() const { return m_spaceEvent; }
  const aeEvent& atLeastOneObjectEvent() const { return m_objectEvent; }

 private:
  std::deque<RefCountedSample*> m_samples;
  aeEvent m_spaceEvent{true, "atLeastOneSpaceEvent"};
  aeEvent m_objectEvent{false, "atLeastOneObjectEvent"};
  mutable aeMutex m_lock{false, "RefCountObjectBlockingQueue Mutex"};
  bool m_closed = false;
};
