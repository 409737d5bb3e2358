#include "platform/decoding/SourceClock.h"

#include <algorithm>
#include <cmath>

namespace dsl {

namespace {

// What a clock started afresh may add to a stream's stamps: with stamps and
// steps within kStampLimit, every sum below still fits.
constexpr REFERENCE_TIME kShiftLimit = REFERENCE_TIME{1} << 60;
REFERENCE_TIME ClampShift(REFERENCE_TIME t) { return std::clamp(t, -kShiftLimit, kShiftLimit); }

// a x b / c to the nearest, halves away from zero, as the decoding library
// rounds its own rescaling, so that times and sample counts come out the same
// wherever they are computed; c > 0, b >= 0.
int64_t Rescale(int64_t a, int64_t b, int64_t c) {
  const __int128 magnitude = (static_cast<__int128>(a < 0 ? -static_cast<__int128>(a) : a) * b + c / 2) / c;
  const __int128 limit = static_cast<__int128>(INT64_MAX);
  const __int128 bounded = magnitude > limit ? limit : magnitude;
  return static_cast<int64_t>(a < 0 ? -bounded : bounded);
}

REFERENCE_TIME Distance(REFERENCE_TIME a, REFERENCE_TIME b) { return a > b ? a - b : b - a; }

}  // namespace

ClipWindow SourceClock::Window(double startSeconds, double endSeconds) {
  ClipWindow window;
  window.start = std::max<REFERENCE_TIME>(0, FromSeconds(startSeconds));
  if (std::isfinite(endSeconds) && endSeconds > 0.0) window.end = std::max(window.start, FromSeconds(endSeconds));
  return window;
}

SourceClock::InWindow SourceClock::Place(REFERENCE_TIME start, const ClipWindow& window) {
  if (start < window.start) return InWindow::kBefore;
  if (window.hasEnd() && start > window.end) return InWindow::kAfter;
  return InWindow::kWithin;
}

REFERENCE_TIME SourceClock::ClampStamp(REFERENCE_TIME t) { return std::clamp(t, -kStampLimit, kStampLimit); }

REFERENCE_TIME SourceClock::FromSeconds(double seconds) {
  if (!std::isfinite(seconds)) return 0;
  const double units = std::clamp(seconds * static_cast<double>(kUnitsPerSecond), -static_cast<double>(kStampLimit),
                                  static_cast<double>(kStampLimit));
  return std::llround(units);
}

REFERENCE_TIME SourceClock::FrameStep(double framesPerSecond) {
  const double rate = framesPerSecond > 0.0 && std::isfinite(framesPerSecond) ? framesPerSecond : kDefaultFrameRate;
  return std::max<REFERENCE_TIME>(1, std::llround(static_cast<double>(kUnitsPerSecond) / rate));
}

REFERENCE_TIME SourceClock::Units(int64_t value, int num, int den) {
  if (num <= 0 || den <= 0) return 0;
  return ClampStamp(Rescale(value, static_cast<int64_t>(num) * kUnitsPerSecond, den));
}

double SourceClock::Length(double claimedSeconds, double deliveredSeconds) {
  const double agreement = static_cast<double>(kClaimAgreement) / static_cast<double>(kUnitsPerSecond);
  if (claimedSeconds >= 0.0 && std::fabs(deliveredSeconds - claimedSeconds) <= agreement) return claimedSeconds;
  return deliveredSeconds;
}

// Pictures.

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

// Sound.

SourceClock::Sound::Sound(SourceTimes times, int32_t rate) : m_times(times), m_rate(rate > 0 ? rate : 1) {}

REFERENCE_TIME SourceClock::Sound::timeOf(int64_t samples) const { return Rescale(samples, kUnitsPerSecond, m_rate); }

int64_t SourceClock::Sound::samplesIn(REFERENCE_TIME length) const { return Rescale(length, m_rate, kUnitsPerSecond); }

REFERENCE_TIME SourceClock::Sound::reach() const {
  if (m_placed == 0 && !m_holding) return m_readEnd;
  return m_readEnd == kNoTime ? running(m_placed) : std::max(m_readEnd, running(m_placed));
}

REFERENCE_TIME SourceClock::Sound::toRunning() const { return m_times.start - (m_shift - m_clockShift); }

void SourceClock::Sound::judgePace(REFERENCE_TIME at) {
  if (m_lastStamp != kNoTime && m_lastLength > 0) {
    const REFERENCE_TIME step = at - m_lastStamp;
    // Room for stamps rounded to the millisecond.
    const REFERENCE_TIME slack = kUnitsPerSecond / 500;
    const bool offPace = step < m_lastLength * 3 / 4 - slack || step > m_lastLength * 3 / 2 + slack;
    m_paceRun <<= 1;
    m_paceRun[0] = offPace;
    m_paceSteps = std::min(m_paceSteps + 1, kPaceRun);
    if (m_paceSteps == kPaceRun && static_cast<int>(m_paceRun.count()) >= kOffPaceSteps) m_untimed = true;
  }
  m_lastStamp = at;
}

SourceClock::SoundActions SourceClock::Sound::frame(REFERENCE_TIME stamp, int64_t samples, REFERENCE_TIME lasts) {
  SoundActions actions;
  if (m_ended) return actions;
  // Only a packet clearly shorter than its samples marks padding: stamps
  // rounded to the millisecond make many a packet a little short.
  if (lasts > 0 && timeOf(samples) - lasts > kSoundContinuity) samples = std::max<int64_t>(1, samplesIn(lasts));
  REFERENCE_TIME at = m_next != kNoTime ? m_next : std::max<REFERENCE_TIME>(0, m_times.start);
  // A frame without a stamp leaves nothing to judge the next one's step by.
  if (stamp == kNoTime) m_lastStamp = kNoTime;
  if (stamp != kNoTime && !m_untimed) {
    at = ClampStamp(stamp);
    judgePace(at);
    if (m_untimed) {
      // From here on the sound follows on where it stands; a frame held for
      // its stamp cannot be judged by stamps either.
      if (m_holding) {
        m_holding = false;
        append(SoundAction::kHeld, 0, m_heldCount, timeOf(m_placed), &actions);
        if (m_ended) return actions;
      }
      at = m_times.start + timeOf(m_placed) - m_shift;
    }
  }
  if (samples <= 0) return actions;
  const REFERENCE_TIME length = timeOf(samples);
  m_next = ClampStamp(at + length);
  m_lastLength = length;

  // Trimmed to the window's start, to the nearest sample.
  int64_t first = 0;
  if (at < m_times.start) first = samplesIn(m_times.start - at);
  if (first >= samples) {
    m_expected = m_next;
    m_readEnd = m_readEnd == kNoTime ? m_next + m_clockShift : std::max(m_readEnd, m_next + m_clockShift);
    return actions;
  }
  const REFERENCE_TIME start = at - m_times.start;
  const REFERENCE_TIME firstStart = start + timeOf(first);
  if (m_holding) {
    settle(firstStart + m_shift, &actions);
    if (m_ended) return actions;
  }
  if (m_placed == 0 && firstStart >= 0 && firstStart <= kLeadTolerance) m_shift = -firstStart;
  // The first sound follows on from the window's start; any later frame
  // from where the stamps before it lead, so that stamps that drift from
  // their samples (a rate that changes part way, a clock a little off)
  // leave no hole and cut nothing.
  const REFERENCE_TIME off =
      m_placed == 0 || m_expected == kNoTime ? firstStart + m_shift - timeOf(m_placed) : at - m_expected;
  if (m_untimed || (off >= -kSoundTolerance && off <= kSoundTolerance)) {
    m_expected = m_next;
    append(SoundAction::kThis, first, samples, start + m_shift, &actions);
    return actions;
  }
  // Its stop too waits for the frame after it.
  m_holding = true;
  m_heldStart = firstStart + m_shift;
  m_heldCount = samples - first;
  m_heldAt = at;
  m_heldLength = length;
  actions.add({SoundAction::kHoldThis, first, samples, 0});
  return actions;
}

void SourceClock::Sound::settle(REFERENCE_TIME nextStart, SoundActions* actions) {
  m_holding = false;
  const REFERENCE_TIME heldEnd = m_heldStart + timeOf(m_heldCount);
  const bool confirmed = nextStart - heldEnd >= -kSoundContinuity && nextStart - heldEnd <= kSoundContinuity;
  const REFERENCE_TIME off = m_heldStart - timeOf(m_placed);
  if (confirmed) {
    m_expected = ClampStamp(m_heldAt + m_heldLength);
  } else if (m_expected != kNoTime) {
    m_expected = ClampStamp(m_expected + m_heldLength);
  }
  if (confirmed && off >= -kMaxOverlap && off <= kMaxGap) {
    // Its time is true: silence up to it, or what overlaps the sound handed
    // out is dropped.
    if (off > 0) {
      append(SoundAction::kSilence, 0, samplesIn(off), timeOf(m_placed), actions);
      if (m_ended) return;
    }
    const int64_t skip = off < 0 ? std::min(m_heldCount, samplesIn(-off)) : 0;
    append(SoundAction::kHeld, skip, m_heldCount, m_heldStart, actions);
    return;
  }
  if (confirmed) {
    // The stream's clock started afresh: the sound goes on from here, and so
    // does its running time.
    m_shift -= off;
    m_clockShift -= off;
  }
  // Otherwise its stamp was damaged, and it follows on where the sound stands.
  append(SoundAction::kHeld, 0, m_heldCount, timeOf(m_placed), actions);
}

SourceClock::SoundActions SourceClock::Sound::finish() {
  SoundActions actions;
  // Nothing came after it to confirm its time.
  if (m_holding && !m_ended) {
    m_holding = false;
    append(SoundAction::kHeld, 0, m_heldCount, timeOf(m_placed), &actions);
  }
  return actions;
}

int64_t SourceClock::Sound::cut(const SoundAction& action, REFERENCE_TIME end) const {
  // From running time to the timeline: the lead taken off the first frame is
  // given back, a clock started afresh stays carried on.
  const REFERENCE_TIME stop = end - toRunning();
  if (action.at >= stop) return 0;
  return std::min(action.count, samplesIn(stop - action.at));
}

void SourceClock::Sound::append(SoundAction::Kind kind, int64_t first, int64_t count, REFERENCE_TIME at,
                                SoundActions* actions) {
  bool ends = false;
  if (m_times.hasEnd()) {
    const REFERENCE_TIME stop = m_times.end - toRunning();
    if (at >= stop) {
      count = 0;
      ends = true;
    } else if (const int64_t inside = samplesIn(stop - at); inside <= count) {
      count = inside;
      ends = true;
    }
  }
  if (first < count) {
    actions->add({kind, first, count, at});
    m_placed += count - first;
  }
  if (ends) {
    m_ended = true;
    actions->add({SoundAction::kEnd, 0, 0, 0});
  }
}

// Slots.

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
