#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/DsTypes.h"

namespace dsl {

// How far one branch (the leader) has handed its stream on, for a branch that
// must end where the leader ends without knowing beforehand where that is: the
// black video of an audio-only job follows the sound, which may run past any
// length its file claims, or stop short of it.
//
// The leader tells each time it handed a sample on (advance) and, once, that
// its stream ended (end), however it ended. The follower waits before each of
// its samples until the leader has reached its start or ended. The graph
// resets it before a run and cancels it when it stops, so that no follower
// waits on a leader that was stopped.
//
// Any thread; waitFor blocks, the others never do.
class StreamPace {
 public:
  void reset();
  // Times from the window's start, as the branches deliver them.
  void advance(REFERENCE_TIME reached);
  void end();
  void cancel();
  // Blocks until the leader has reached `until`, has ended, or the pace was
  // cancelled; true when what the leader handed on reaches `until`.
  bool waitFor(REFERENCE_TIME until);

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  REFERENCE_TIME m_reached = 0;
  bool m_ended = false;
  bool m_cancelled = false;
};

}  // namespace dsl
