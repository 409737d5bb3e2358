#pragma once

#include <condition_variable>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/DsTypes.h"

namespace dsl {

// Where the streams of one file end together: each stream's end is the
// shorter one's. No stream knows beforehand where another really ends (a
// length its file claims may be wrong, a file cut short ends anywhere), so
// they find out as they go. Each stream tells how far it has read (reached),
// in its running time, before it hands a sample on, and then waits until
// every other stream has read that far or ended (waitFor). What lies past a
// stream that ended is dropped: the first stream to end ends the others there.
//
// A stream that ends nothing joins as a follower: the black video of an
// audio-only job, which follows the sound to its end whatever length the file
// claims, and a still picture, which tells at its end that it bounds nothing.
//
// Waiting on what the others have *read*, never on what they handed on, leaves
// room: a stream always tells how far it has read before it waits, and it
// reads on (through holes, past frames held for their stamps) without waiting,
// so two streams never wait on each other, and a hole of any length in one
// lets the other run up to its far side.
//
// The graph resets it before a run, joins every branch before they start, and
// cancels it when it stops, so that nobody waits on a stream that was stopped.
// Any thread; waitFor blocks, the others never do.
class StreamPace {
 public:
  static constexpr REFERENCE_TIME kNoEnd = std::numeric_limits<REFERENCE_TIME>::max();
  static constexpr REFERENCE_TIME kCancelled = std::numeric_limits<REFERENCE_TIME>::min();

  void reset();
  // A new stream, before the run starts; its number for the calls below.
  // bounds: whether its end ends the others.
  int join(bool bounds);
  void reached(int who, REFERENCE_TIME at);
  // The stream ended at `at`; with bounds false (a still picture) its end
  // ends nothing. Only the first call counts.
  void ended(int who, REFERENCE_TIME at, bool bounds = true);
  void cancel();
  // Blocks until every other stream that bounds has reached `until` (past it,
  // when `strictly`) or ended, or the pace was cancelled. Returns the earliest
  // end among the others that ended (kNoEnd when none did), kCancelled after a
  // cancel.
  REFERENCE_TIME waitFor(int who, REFERENCE_TIME until, bool strictly);

 private:
  struct Stream {
    bool bounds = true;
    bool ended = false;
    REFERENCE_TIME reached = std::numeric_limits<REFERENCE_TIME>::min();
    REFERENCE_TIME end = kNoEnd;
  };

  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<Stream> m_streams;
  bool m_cancelled = false;
};

}  // namespace dsl
