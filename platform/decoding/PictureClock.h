#pragma once

#include <cstdint>

#include "platform/DsTypes.h"
#include "platform/decoding/SourceClock.h"
#include "platform/decoding/SourceTimes.h"

namespace dsl {

// The clock of one stream's pictures, by SourceClock's rules: frames in, in
// the order they are decoded, with their stamps; decisions out.

// One decision on a picture: show the frame just given (kThis) or the one
// held before it (kHeld) at `at` (media time, the running time of the
// stream) for `duration`; hold the frame just given until the next one
// (kHoldThis); drop the frame just given (kDropThis) or let go of the frame
// held first (kDropHeld), which falls before the window; or end the stream
// (kEnd), the picture on show held up to `at` (the window's stop, where it
// falls in a hole). A window that falls wholly in a hole shows the picture on
// show at its start, the last one dropped before it (kEnd with
// `showDropped`), for the whole window.
struct SourceClock::PictureAction {
  enum Kind { kThis, kHeld, kHoldThis, kDropThis, kDropHeld, kEnd } kind = kThis;
  REFERENCE_TIME at = 0;
  REFERENCE_TIME duration = 0;
  bool showDropped = false;
};
// Decisions in order; nothing follows a kEnd. The last frame dropped before
// the window is the one on show at its start. Frames held are shown or let
// go in the order they were held.
struct SourceClock::PictureActions {
  PictureAction list[5];
  int count = 0;
  void add(PictureAction action) { list[count++] = action; }
};

class SourceClock::Pictures {
 public:
  // frameTime: a frame's duration when the stream does not say (> 0).
  Pictures(SourceTimes times, REFERENCE_TIME frameTime);
  // A decoded frame: `stamp` its time as the demuxer gives it (media time;
  // kNoTime: none), `ownStamp` whether its packet came with a stamp of its
  // own, `duration` its duration (0: unknown).
  PictureActions frame(REFERENCE_TIME stamp, bool ownStamp, REFERENCE_TIME duration);
  // At the end of the stream: what becomes of a frame still held.
  PictureActions finish();
  // How far the frames whose times are known reach, in running time;
  // kNoTime before the first.
  REFERENCE_TIME reach() const { return m_reach; }
  // Where the first frame started, in running time; kNoTime before it.
  REFERENCE_TIME first() const { return m_first; }
  // Whether everything so far spans no more than kStillFrames frames.
  bool still() const;
  // Whether a frame is held.
  bool holding() const { return m_jumped || m_opening > 0; }
  // Whether the time of the last frame placed was believed: one placed
  // where the pictures stood, its own stamp damaged, tells no end.
  bool believed() const { return m_believed; }

 private:
  // Places the first two pictures, held, by the third's time (kNoTime: none).
  void openWith(REFERENCE_TIME thirdAt, PictureActions* actions);
  // A frame at `at`: held before (`held`), or just given.
  void take(REFERENCE_TIME at, REFERENCE_TIME duration, bool held, PictureActions* actions);
  // Decides the held frame by the time of the frame after it, at `nextAt`.
  void settle(REFERENCE_TIME nextAt, PictureActions* actions);
  // Adds the decision on a frame placed at `running`: dropped before the
  // window, shown, or the end at the stop.
  void place(PictureAction::Kind kind, REFERENCE_TIME running, REFERENCE_TIME duration, PictureActions* actions);

  SourceTimes m_times;
  REFERENCE_TIME m_frameTime;
  REFERENCE_TIME m_next = 0;
  REFERENCE_TIME m_shift = 0;
  REFERENCE_TIME m_last = kNoTime;
  REFERENCE_TIME m_step = 0;
  REFERENCE_TIME m_reach = kNoTime;
  REFERENCE_TIME m_first = kNoTime;
  bool m_ended = false;
  bool m_believed = false;
  // Whether a picture was dropped before the window, and one shown in it.
  bool m_dropped = false;
  bool m_shown = false;
  // The first pictures (how many), held until the third shows where the
  // first stands.
  int m_opening = 0;
  REFERENCE_TIME m_openingAt[2] = {};
  REFERENCE_TIME m_openingDuration[2] = {};
  // The frame held: its stamp and duration, where the pictures stood then
  // and the step they kept.
  bool m_jumped = false;
  REFERENCE_TIME m_jumpAt = 0;
  REFERENCE_TIME m_jumpDuration = 0;
  REFERENCE_TIME m_jumpExpected = 0;
  REFERENCE_TIME m_jumpStep = 0;
  // The last frame with a stamp of its own, the frames since it (itself
  // included), and the step between stamped frames.
  REFERENCE_TIME m_lastStamped = kNoTime;
  int64_t m_sinceStamped = 1;
  REFERENCE_TIME m_stampedStep = 0;
};

}  // namespace dsl
