#include "platform/decoding/PictureSlots.h"

#include <algorithm>
#include <cmath>

namespace dsl {

void SourceClock::Slots::reset(double framesPerSecond, bool fromStart) {
  m_fromStart = fromStart;
  const double rate = framesPerSecond > 0.0 ? framesPerSecond : kDefaultFrameRate;
  m_slotUnits = static_cast<double>(kUnitsPerSecond) / rate;
  m_slot = 0;
  m_shift = 0;
  m_lastArrival = kNoTime;
  m_step = 0;
}

REFERENCE_TIME SourceClock::Slots::slotTime(int64_t slot) const {
  return std::llround(static_cast<double>(slot) * m_slotUnits);
}

SourceClock::Slots::Place SourceClock::Slots::place(REFERENCE_TIME at) {
  at = ClampStamp(at);
  if (m_lastArrival != kNoTime && at > m_lastArrival) m_step = at - m_lastArrival;
  m_lastArrival = at;
  REFERENCE_TIME shifted = at + m_shift;
  if (m_fromStart && m_slot == 0 && shifted >= 0 && shifted <= kLeadTolerance) {
    m_shift -= shifted;
    shifted = 0;
  }
  // A picture that starts more than half a step before the next slot would
  // show ahead of its time: the picture after it is nearer to the slot (the
  // step is the stream's own, or a slot when that is shorter). One that starts
  // within the slot after the next fills the next one all the same, so a
  // stream whose pictures start off the slots' starts is not tossed between
  // them.
  const double slots = static_cast<double>(shifted - slotTime(m_slot)) / m_slotUnits;
  const double step = m_step > 0 ? std::min(static_cast<double>(m_step), m_slotUnits) : m_slotUnits;
  Place place;
  if (slots <= -0.5 * step / m_slotUnits) {
    place.drop = true;
  } else {
    place.repeats = Whole(slots, m_slotUnits);
  }
  return place;
}

int64_t SourceClock::Slots::repeatsBefore(REFERENCE_TIME at) const {
  return Whole(static_cast<double>(ClampStamp(at) + m_shift - slotTime(m_slot)) / m_slotUnits, m_slotUnits);
}

int64_t SourceClock::Slots::Whole(double slots, double slotUnits) {
  if (slots < 1.0) return 0;
  // Holes come no longer than kMaxGap.
  const double most = static_cast<double>(kMaxGap) / slotUnits;
  return static_cast<int64_t>(std::floor(std::min(slots, most)));
}

}  // namespace dsl
