#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

// An event: a manual-reset event, once set, stays set and lets every waiter
// pass until reset; an auto-reset event lets one waiter pass per set and resets
// itself as that waiter leaves. Any thread may set, reset or wait.
//
// The engine's events are manual-reset and unnamed: the label only names the
// event for a reader of the code. The named form shares one event among every
// aeEvent created under the same name in this process while one of them lives;
// the first creates it with its reset kind and state, the others open it as it
// stands.
class aeEvent {
 public:
  explicit aeEvent(bool initiallySet = false, const char* label = nullptr);
  aeEvent(bool manualReset, bool initiallySet, const char* name);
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
  struct State {
    State(bool manual, bool initiallySet) : manualReset(manual), set(initiallySet) {}
    std::mutex lock;
    std::condition_variable changed;
    const bool manualReset;
    bool set;
  };

  std::shared_ptr<State> m_state;
};
