#include "platform/decoding/PictureClock.h"

#include <algorithm>

namespace dsl {

namespace {

// What a clock started afresh may add to a stream's stamps: with stamps and
// steps within kStampLimit, every sum below still fits.
constexpr REFERENCE_TIME kShiftLimit = REFERENCE_TIME{1} << 60;
REFERENCE_TIME ClampShift(REFERENCE_TIME t) { return std::clamp(t, -kShiftLimit, kShiftLimit); }

REFERENCE_TIME Distance(REFERENCE_TIME a, REFERENCE_TIME b) { return a > b ? a - b : b - a; }

}  // namespace

SourceClock::Pictures::Pictures(SourceTimes times, REFERENCE_TIME frameTime)
    : m_times(times), m_frameTime(frameTime > 0 ? std::min(frameTime, kStampLimit) : kDefaultFrameTime) {
  m_next = std::max<REFERENCE_TIME>(0, m_times.start);
}

bool SourceClock::Pictures::still() const {
  if (m_first == kNoTime || m_reach == kNoTime) return true;
  return static_cast<double>(m_reach - m_first) <= kStillFrames * static_cast<double>(m_frameTime);
}

SourceClock::PictureActions SourceClock::Pictures::frame(REFERENCE_TIME stamp, bool ownStamp, REFERENCE_TIME duration) {
  PictureActions actions;
  if (m_ended) return actions;
  duration = duration > 0 ? std::min(duration, kStampLimit) : m_frameTime;
  REFERENCE_TIME at = stamp != kNoTime ? ClampStamp(stamp) : m_next;
  // A frame whose packet had no time stamp of its own got one the demuxer
  // counted on from the stated frame rate, which may be wrong: it follows the
  // frame before it by the step the stamped frames show. A step between
  // stamped frames that straddle a gap is no frame's step: only one near the
  // frames' own duration, or the step kept so far, is taken.
  if (ownStamp && stamp != kNoTime) {
    if (m_lastStamped != kNoTime && at > m_lastStamped) {
      const REFERENCE_TIME step = (at - m_lastStamped) / m_sinceStamped;
      if (m_stampedStep == 0 || step <= std::max(duration, m_stampedStep) * 3 / 2) m_stampedStep = step;
    }
    m_lastStamped = at;
    m_sinceStamped = 1;
  } else if (m_stampedStep > 0 && m_lastStamped != kNoTime) {
    at = m_sinceStamped > kStampLimit / m_stampedStep ? kStampLimit
                                                      : ClampStamp(m_lastStamped + m_stampedStep * m_sinceStamped);
    ++m_sinceStamped;
  }
  m_next = ClampStamp(at + duration);

  // The first two pictures wait for the third, which shows where the first
  // stands (openWith).
  if (m_opening == 0 && m_last == kNoTime && !m_jumped && m_times.start <= 0) {
    m_opening = 1;
    m_openingAt[0] = at;
    m_openingDuration[0] = duration;
    actions.add({PictureAction::kHoldThis, at, duration});
    return actions;
  }
  if (m_opening == 1) {
    m_opening = 2;
    m_openingAt[1] = at;
    m_openingDuration[1] = duration;
    actions.add({PictureAction::kHoldThis, at, duration});
    return actions;
  }
  if (m_opening == 2) {
    openWith(at, &actions);
    if (m_ended) return actions;
  }
  take(at, duration, false, &actions);
  return actions;
}

void SourceClock::Pictures::openWith(REFERENCE_TIME thirdAt, PictureActions* actions) {
  m_opening = 0;
  // A container that sets the pictures after the first back behind it (to
  // make room for its sound's delay) leaves a hole after the first that no
  // picture was lost in: where the second stands apart from the first by more
  // than the step the pictures after it keep, and by no more than a lead, the
  // first stands one step before the second.
  const REFERENCE_TIME gap = m_openingAt[1] - m_openingAt[0];
  const REFERENCE_TIME step = thirdAt == kNoTime ? 0 : thirdAt - m_openingAt[1];
  const REFERENCE_TIME first =
      step > 0 && gap > step * 3 / 2 && gap <= kLeadTolerance ? m_openingAt[1] - step : m_openingAt[0];
  take(first, m_openingDuration[0], true, actions);
  if (!m_ended) take(m_openingAt[1], m_openingDuration[1], true, actions);
}

void SourceClock::Pictures::take(REFERENCE_TIME at, REFERENCE_TIME duration, bool held, PictureActions* actions) {
  // The frame before, when its time jumped, is decided by this one.
  if (m_jumped) {
    settle(at, actions);
    if (m_ended) return;
  }
  const REFERENCE_TIME running = at + m_shift;
  const REFERENCE_TIME stepBefore = m_step > 0 ? m_step : duration;
  const REFERENCE_TIME expected = m_last == kNoTime ? kNoTime : m_last + stepBefore;
  // The second picture shows the stream's step, which a rate the file states
  // wrongly would mistake for a jump; only one that jumps as no step could is
  // held.
  const bool judged = m_step > 0 || (m_last != kNoTime && (running <= m_last || running - m_last > kMaxOverlap));
  if (expected != kNoTime && judged && (running > expected + stepBefore || running < expected - stepBefore / 2)) {
    m_jumped = true;
    m_jumpAt = at;
    m_jumpDuration = duration;
    m_jumpExpected = expected;
    m_jumpStep = stepBefore;
    if (!held) actions->add({PictureAction::kHoldThis, at, duration});
    return;
  }
  if (m_last != kNoTime && running > m_last) m_step = std::min(running - m_last, kStampLimit);
  m_last = running;
  m_believed = true;
  place(held ? PictureAction::kHeld : PictureAction::kThis, running, duration, actions);
}

void SourceClock::Pictures::settle(REFERENCE_TIME nextAt, PictureActions* actions) {
  m_jumped = false;
  // The frame after it confirms its time when it follows it more closely than
  // it follows where the pictures stood, or as closely: a rate that drops or rises (pictures left
  // out, a stretch at half the rate) then keeps every picture at its time,
  // while a damaged stamp, far from both, moves nothing.
  const REFERENCE_TIME step = nextAt - m_jumpAt;
  const bool confirmed = step > 0 && step <= Distance(nextAt + m_shift, m_jumpExpected);
  const REFERENCE_TIME off = m_jumpAt + m_shift - m_jumpExpected;
  // Where it stands: its own time when the frame after it confirms a hole or
  // an overlap; where the pictures stood when its clock started afresh, or
  // when its stamp was damaged.
  REFERENCE_TIME running = m_jumpExpected;
  if (confirmed && (off < -kMaxOverlap || off > kMaxGap))
    m_shift = ClampShift(m_shift - off);
  else if (confirmed)
    running = m_jumpAt + m_shift;
  if (confirmed) m_step = std::min(step, kStampLimit);
  m_last = running;
  m_believed = confirmed;
  place(PictureAction::kHeld, running, m_jumpDuration, actions);
}

SourceClock::PictureActions SourceClock::Pictures::finish() {
  PictureActions actions;
  if (m_ended) return actions;
  if (m_opening == 1) {
    m_opening = 0;
    take(m_openingAt[0], m_openingDuration[0], true, &actions);
    return actions;
  }
  if (m_opening == 2) openWith(kNoTime, &actions);
  if (!m_jumped || m_ended) return actions;
  m_jumped = false;
  // Nothing came after it. One that came late followed frames that were lost
  // (a damaged page, a cut): it shows at its own time, the picture before it
  // held over the hole. Any other follows on where the pictures stood.
  const REFERENCE_TIME off = m_jumpAt + m_shift - m_jumpExpected;
  m_believed = off > 0 && off <= kMaxGap;
  const REFERENCE_TIME running = m_believed ? m_jumpAt + m_shift : m_jumpExpected;
  m_last = running;
  place(PictureAction::kHeld, running, m_jumpDuration, &actions);
  return actions;
}

void SourceClock::Pictures::place(PictureAction::Kind kind, REFERENCE_TIME running, REFERENCE_TIME duration,
                                  PictureActions* actions) {
  m_reach = m_reach == kNoTime ? running + duration : std::max(m_reach, running + duration);
  if (m_first == kNoTime) m_first = running;
  if (running < m_times.start - kStartTolerance) {
    m_dropped = true;
    actions->add({kind == PictureAction::kHeld ? PictureAction::kDropHeld : PictureAction::kDropThis, running, 0});
    return;
  }
  if (m_times.hasEnd() && running >= m_times.end) {
    m_ended = true;
    actions->add({PictureAction::kEnd, m_times.end, 0, m_dropped && !m_shown});
    return;
  }
  m_shown = true;
  actions->add({kind, running, duration});
}

}  // namespace dsl
