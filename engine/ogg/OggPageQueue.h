#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "engine/ogg/OggPageRecord.h"
#include "engine/runtime/aeEvent.h"
#include "engine/runtime/aeLogger.h"
#include "engine/runtime/aeMutex.h"

// A first-in first-out queue of owned Ogg pages between one producer (an
// encoder thread) and one consumer (its stream manager's thread).
//
// The queue holds about kMaxQueuedBytes: the producer calls waitForSpace()
// before it submits more, outside every lock. Without the bound, a profile's
// audio (fast to decode and encode) runs ahead of its video for the whole
// source and its pages pile up while the manager waits for the video pages that
// come before them in time. The bound is many seconds of a stream, so a stream
// that is behind in time is never held back by it.
//
// "newPageEvent" is set while the queue holds a page or is closed, so a waiter
// wakes for either. pop() and peek() block until then; once the queue is closed
// they hand out what is left and then nullptr, which the consumer reads as the
// end of the stream. close() never blocks and may come from either side: the
// producer when its thread ends (with or without an eos page), the consumer on
// abort. A page pushed after close() is discarded.
//
// The lock is the class-wide "Page Queue Mutex", held only briefly and never
// while waiting.
class OggPageQueue {
 public:
  static constexpr std::size_t kMaxQueuedBytes = std::size_t{512} * 1024;

  // ownerName: the owner's name, to which the logger adds "OggPageQueue".
  explicit OggPageQueue(const std::string& ownerName);
  OggPageQueue(const OggPageQueue&) = delete;
  OggPageQueue& operator=(const OggPageQueue&) = delete;
  ~OggPageQueue();

  void push(std::unique_ptr<OggPageRecord> record);
  // The first page, removed; nullptr once the queue is closed and drained.
  std::unique_ptr<OggPageRecord> pop();
  // The first page, still owned by the queue and valid until the next pop();
  // nullptr once the queue is closed and drained.
  OggPageRecord* peek();
  // Blocks until the queue holds a page or is closed.
  void waitNewPage();
  // Blocks while the queue holds kMaxQueuedBytes or more and is open.
  void waitForSpace();
  void close();

 private:
  // Waits for "newPageEvent", then returns take() run under the lock once the
  // queue holds a page or is closed; a wake-up that finds neither waits again.
  template <class Take>
  auto whenReady(Take take) -> decltype(take());

  std::deque<std::unique_ptr<OggPageRecord>> m_records;
  std::size_t m_bytes = 0;
  aeEvent m_newPageEvent;
  // Set while fewer than kMaxQueuedBytes are queued, or the queue is closed.
  aeEvent m_spaceEvent;
  aeMutex m_lock;
  bool m_closed = false;
  aeLogger m_logger;
};
