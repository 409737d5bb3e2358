#include "engine/encoders/FrameDropPolicy.h"

#include <cmath>

#include "engine/samples/VideoSample.h"

void FrameDropPolicy::begin() {
  m_accumulator = 0.0;
  m_framesKept = 0;
}

void FrameDropPolicy::process(const VideoSample* sample) {
  m_repeat = 1;
  if (m_outputRate != m_inputRate) {
    m_accumulator += m_outputRate / m_inputRate;
    // The accumulator's integer part counts the output frames due so far; a
    // frame that would exceed them is dropped, except the last, which ends the
    // stream. Compared as doubles: rates that give no number keep every frame
    // rather than turn into an undefined integer.
    if (std::floor(m_accumulator) < static_cast<double>(m_framesKept) && !sample->isLast()) m_repeat = 0;
  }
  if (m_repeat == 1 && outlastsSource(sample)) m_repeat = 0;
  if (m_repeat == 1) ++m_framesKept;
}

// The output frame this sample would fill begins where the sample has ended
// and would end well after it: at low output rates a frame lasts long enough
// to leave the picture a second and more behind the sound. At the rates a
// profile usually has, frames are short enough that nothing changes, and the
// last frame still goes out once more. A stream's first frame is always kept,
// and so is a sample without times.
bool FrameDropPolicy::outlastsSource(const VideoSample* sample) const {
  const int64_t stop = sample->stopTime();
  if (m_framesKept == 0 || stop < 0 || !(m_outputRate > 0.0)) return false;
  const double end = static_cast<double>(stop) / kUnitsPerSecond;
  const double slotStart = static_cast<double>(m_framesKept) / m_outputRate;
  const double slotEnd = static_cast<double>(m_framesKept + 1) / m_outputRate;
  return slotStart >= end && slotEnd > end + kEndAllowanceSeconds;
}
