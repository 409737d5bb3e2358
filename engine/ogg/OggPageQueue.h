#pragma once

#include <cstddef>
#include <cstdint>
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
// come before them in time. The bound is at least kMinQueuedSeconds of the
// stream (setSampleRate), however many bytes a second it takes: the source's
// streams keep one pace, so the manager may wait for a page of another stream
// that fills its pages slowly (seconds of sound at a low bit rate) while that
// stream waits for this one's source to read on; a stream held back by fewer
// seconds than that would hold them both.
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
  // Far more than any stream takes to fill a page.
  static constexpr std::int64_t kMinQueuedSeconds = 20;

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
  // Blocks while the queue holds kMaxQueuedBytes or more, and at least
  // kMinQueuedSeconds of the stream, and is open.
  void waitForSpace();
  // Samples (as the pages count them) a second of the stream; before pages
  // are pushed. Without it the bytes alone bound the queue.
  void setSampleRate(double samplesPerSecond);
  void close();

 private:
  // Waits for "newPageEvent", then returns take() run under the lock once the
  // queue holds a page or is closed; a wake-up that finds neither waits again.
  template <class Take>
  auto whenReady(Take take) -> decltype(take());
  // Under the lock.
  bool full() const { return m_bytes >= kMaxQueuedBytes && m_samples >= m_minSamples; }

  std::deque<std::unique_ptr<OggPageRecord>> m_records;
  std::size_t m_bytes = 0;
  std::int64_t m_samples = 0;
  std::int64_t m_minSamples = 0;
  aeEvent m_newPageEvent;
  // Set while the queue holds less than its bound, or is closed.
  aeEvent m_spaceEvent;
  aeMutex m_lock;
  bool m_closed = false;
  aeLogger m_logger;
};
