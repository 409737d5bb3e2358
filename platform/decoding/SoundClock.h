#pragma once

#include <bitset>
#include <cstdint>

#include "platform/DsTypes.h"
#include "platform/decoding/SourceClock.h"
#include "platform/decoding/SourceTimes.h"

namespace dsl {

// The clock of one stream's sound, by SourceClock's rules: decoded frames in,
// with their stamps and sample counts; decisions out, in samples.

// One decision on sound, in samples: silence (kSilence: samples [0, count)
// of silence), samples [first, count) of the frame just given (kThis) or of
// the samples held (kHeld), hold samples [first, count) of the frame just
// given (kHoldThis), or the end of the stream (kEnd). Handed-out samples
// follow one another on the stream's timeline, which starts at the window's
// start; `at` is where sample 0 of the block stands on it by its stamps, by
// which a stop cuts it (cut()).
struct SourceClock::SoundAction {
  enum Kind { kSilence, kThis, kHeld, kHoldThis, kEnd } kind = kThis;
  int64_t first = 0;
  int64_t count = 0;
  REFERENCE_TIME at = 0;
};
struct SourceClock::SoundActions {
  SoundAction list[5];
  int count = 0;
  void add(SoundAction action) { list[count++] = action; }
};

class SourceClock::Sound {
 public:
  // rate: the samples' rate once converted (> 0).
  Sound(SourceTimes times, int32_t rate);
  // A decoded frame of `samples` samples whose first one is stamped `stamp`
  // (media time; kNoTime: none). `lasts`: how long the stream's last packet
  // says the frame lasts, when this is its frame (0: not said); a container
  // marks so that the end of its last frame is an encoder's padding, not
  // sound, and only that much of it is kept.
  SoundActions frame(REFERENCE_TIME stamp, int64_t samples, REFERENCE_TIME lasts = 0);
  SoundActions finish();
  // The samples handed out so far, silence included.
  int64_t placed() const { return m_placed; }
  // Where `samples` on the timeline stand in running time.
  REFERENCE_TIME running(int64_t samples) const { return timeOf(samples) + toRunning(); }
  // How far the sound read reaches, in running time, the frames before the
  // window included; kNoTime before the first frame.
  REFERENCE_TIME reach() const;
  // Where `action` ends when the stream must end at running time `end`:
  // the count it keeps (no more than its own; `first` or less: none).
  int64_t cut(const SoundAction& action, REFERENCE_TIME end) const;
  bool untimed() const { return m_untimed; }
  // The most samples the stream hands on at once while it keeps the pace of
  // the file's other streams (kPaceStep), at least one.
  int64_t paceStep() const;

 private:
  REFERENCE_TIME timeOf(int64_t samples) const;
  int64_t samplesIn(REFERENCE_TIME length) const;
  // What turns a time on the timeline into running time.
  REFERENCE_TIME toRunning() const;
  // Hands out [first, count) of a block whose sample 0 stands at `at`, cut
  // at the stop.
  void append(SoundAction::Kind kind, int64_t first, int64_t count, REFERENCE_TIME at, SoundActions* actions);
  void settle(REFERENCE_TIME nextStart, SoundActions* actions);
  void judgePace(REFERENCE_TIME at);

  SourceTimes m_times;
  int32_t m_rate;
  int64_t m_placed = 0;
  bool m_ended = false;
  // How far the frames read before the window reach, in running time.
  REFERENCE_TIME m_readEnd = kNoTime;
  // What is added to a frame's time from the window's start to place it on
  // the timeline: the lead taken off the first frame, and the shifts of a
  // clock started afresh; and what the running time was moved on by those.
  REFERENCE_TIME m_shift = 0;
  REFERENCE_TIME m_clockShift = 0;
  // Media time: where the stamps of the frames so far lead the next one,
  // and where a frame without a stamp stands.
  REFERENCE_TIME m_expected = kNoTime;
  REFERENCE_TIME m_next = kNoTime;
  // The frame held until the next one shows whether its time is true: where
  // it stands on the timeline, its samples, its stamp and length.
  bool m_holding = false;
  REFERENCE_TIME m_heldStart = 0;
  int64_t m_heldCount = 0;
  REFERENCE_TIME m_heldAt = 0;
  REFERENCE_TIME m_heldLength = 0;
  // The pace of the stamps: the last stamp and the frame's length, the last
  // kPaceRun steps (a bit set for each off pace) and how many there were.
  REFERENCE_TIME m_lastStamp = kNoTime;
  REFERENCE_TIME m_lastLength = 0;
  std::bitset<kPaceRun> m_paceRun;
  int m_paceSteps = 0;
  bool m_untimed = false;
};

}  // namespace dsl
