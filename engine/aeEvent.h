#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// A manual-reset event: once set it stays set, and every waiter passes, until
// reset. Any thread may set, reset or wait. The label only names the event for
// a reader of the code; it has no effect.
class aeEvent {
 public:
  explicit aeEvent(bool initiallySet = false, const char* label = nullptr);
  aeEvent(const aeEvent&) = delete;
  aeEvent& operator=(const aeEvent&) = delete;

  // Blocks until the event is set.
  void wait();
  // Blocks at most `milliseconds`; true only when the event is set.
  bool waitFor(int64_t milliseconds);
  void set();
  void reset();
  bool isSet() const;
  // Kept for the owners' tear-down order; the event holds no system handle.
  void close() {}

 private:
  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_set;
};
