#include "engine/encoders/FrameDropPolicy.h"

#include <cmath>

#include "engine/samples/VideoSample.h"

void FrameDropPolicy::begin() {
  m_accumulator = 0.0;
  m_framesKept = 0;
}

void FrameDropPolicy::process(const VideoSample* sample) {
  if (m_outputRate == m_inputRate) {
    m_repeat = 1;
    ++m_framesKept;
    return;
  }
  m_accumulator += m_outputRate / m_inputRate;
  // The accumulator's integer part counts the output frames due so far; a frame
  // that would exceed them is dropped, except the last, which ends the stream.
  // Compared as doubles: rates that give no number keep every frame rather than
  // turn into an undefined integer.
  if (std::floor(m_accumulator) < static_cast<double>(m_framesKept) && !sample->isLast()) {
    m_repeat = 0;
  } else {
    m_repeat = 1;
    ++m_framesKept;
  }
}
