#include "engine/encoders/FrameTimestampPolicy.h"

#include <cmath>
#include <limits>

#include "engine/samples/VideoSample.h"

void FrameTimestampPolicy::setOutputRate(double rate) {
  m_outputRate = rate;
  const double thousandths = rate * kRateScale;
  // A rate that gives no usable grid (none, zero, negative, beyond 32 bits in
  // thousandths) must not turn into an undefined integer or a division by 0.
  if (std::isfinite(thousandths) && thousandths >= 1.0 &&
      thousandths <= static_cast<double>(std::numeric_limits<uint32_t>::max())) {
    m_rateThousandths = static_cast<int64_t>(thousandths);
  } else {
    m_rateThousandths = 1;
  }
}

void FrameTimestampPolicy::begin() {
  m_nextSlotTime = 0;
  m_framesEmitted = 0;
}

void FrameTimestampPolicy::process(const VideoSample* sample) {
  const int64_t startMs = sample->startTime() / 10000;  // 100-ns units
  const bool last = sample->isLast();
  m_repeat = 0;
  while (m_nextSlotTime < startMs || (m_repeat == 0 && last)) {
    ++m_repeat;
    m_nextSlotTime = (m_framesEmitted + m_repeat) * kRateScale * kRateScale / m_rateThousandths;
  }
  m_framesEmitted += m_repeat;
}
