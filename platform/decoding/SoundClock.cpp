#include "platform/decoding/SoundClock.h"

#include <algorithm>

namespace dsl {

SourceClock::Sound::Sound(SourceTimes times, int32_t rate) : m_times(times), m_rate(rate > 0 ? rate : 1) {}

REFERENCE_TIME SourceClock::Sound::timeOf(int64_t samples) const { return Rescale(samples, kUnitsPerSecond, m_rate); }

int64_t SourceClock::Sound::samplesIn(REFERENCE_TIME length) const { return Rescale(length, m_rate, kUnitsPerSecond); }

int64_t SourceClock::Sound::paceStep() const { return std::max<int64_t>(1, samplesIn(kPaceStep)); }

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

}  // namespace dsl
