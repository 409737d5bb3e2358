#pragma once

#include <cstdint>

#include "platform/DsTypes.h"
#include "platform/decoding/SourceClock.h"

namespace dsl {

// The pictures placed on the slots of a frame rate, as the encoders count
// them: each picture fills the next slot when it starts less than a slot
// after the slot's start, or before it by less than half a step (the
// stream's own step between pictures, or a slot when that is shorter). One
// that starts later is preceded by as many repeats of the picture shown
// last as there are whole slots before it, the hole held over (at the very
// start, repeats of itself); one that starts earlier is dropped, as the
// picture after it is nearer to the slot. Times given are believed: the
// branch placed them by the clock's rules (SourceClock).
class SourceClock::Slots {
 public:
  // fromStart: the window starts where the stream does, so that a first
  // picture within kLeadTolerance of it was held back by its codec and
  // starts with it, the pictures after it moved along; a window that starts
  // later keeps every picture at its time, the first one standing in from
  // the window's start.
  void reset(double framesPerSecond, bool fromStart = true);
  // A picture at `at` (from the window's start): how many repeats come
  // before it, or whether it is dropped.
  struct Place {
    int64_t repeats = 0;
    bool drop = false;
  };
  Place place(REFERENCE_TIME at);
  // How many repeats a picture at `at` would find before it: the slots a
  // picture on show is held over up to `at`, by the same rule as place().
  int64_t repeatsBefore(REFERENCE_TIME at) const;
  // The slot the next picture fills, and the one after it.
  REFERENCE_TIME slotStart() const { return slotTime(m_slot); }
  REFERENCE_TIME slotEnd() const { return slotTime(m_slot + 1); }
  void next() { ++m_slot; }
  int64_t filled() const { return m_slot; }
  // Whether the next slot starts after a window `length` long: a slot
  // that starts at its end still belongs to it.
  bool pastEnd(REFERENCE_TIME length) const { return slotStart() > length; }

 private:
  REFERENCE_TIME slotTime(int64_t slot) const;
  // The whole slots in `slots` of them, no more than a hole can hold.
  static int64_t Whole(double slots, double slotUnits);

  double m_slotUnits = 400000.0;
  bool m_fromStart = true;
  int64_t m_slot = 0;
  REFERENCE_TIME m_shift = 0;
  REFERENCE_TIME m_lastArrival = kNoTime;
  REFERENCE_TIME m_step = 0;
};

}  // namespace dsl
