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
// Every wait between a file and the pages, what it waits for, and why that
// comes:
// - waitFor (a branch): the other streams to have read up to the end of what
//   it hands on next. It hands on at most SourceClock::kPaceStep at a time
//   (sound in pieces, a picture held over a hole or before a late first
//   picture in steps), and before it waits it tells how far it has read,
//   which is at least as far as what it hands on. So the stream that has read
//   least never waits here, and no two streams wait on each other.
// - The renderers' samples (the video pool of kLookAhead frames, a sound
//   sample until every encoder released it) and the encoders' queues: an
//   encoder takes and releases every sample unless its page queue is full.
// - The page queue (OggPageQueue): full only with kMinQueuedSeconds (20 s) of
//   its stream, which the stream manager takes in time order.
// - The stream manager: a page of every stream that has not ended. The stream
//   it waits for is behind the queued pages by 20 s; every other stream has
//   handed on at least as far as the least read stream less one step, so the
//   stream waited for is not held back by the pace, nor by a queue, and reads
//   on until its page comes.
// So the chain has no loop as long as a step and an encoder's delay stay well
// under the page queue's 20 s, whatever the holes and late starts.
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
