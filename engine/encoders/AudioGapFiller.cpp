#include "engine/encoders/AudioGapFiller.h"

#include <algorithm>

#include "engine/samples/AudioSample.h"

AudioGapFiller::AudioGapFiller() : m_silence(static_cast<size_t>(kSilenceBytes), 0) {}

void AudioGapFiller::begin() {
  m_sampleEnd = 0;
  m_expectedEnd = 0;
  m_inGap = false;
  m_gap = 0;
}

void AudioGapFiller::process(const AudioSample* sample) {
  m_sampleData = sample ? sample->data() : nullptr;
  m_sampleSize = sample ? sample->length() : 0;
  m_gap = 0;
  const int64_t bytesPerSecond = int64_t{m_channels} * m_sampleRate * 2;
  // Without a format there is no time to compare: the block passes as it is.
  if (!sample || bytesPerSecond <= 0) return;

  m_expectedEnd += int64_t{m_sampleSize} * 1000 / bytesPerSecond;
  m_sampleEnd = sample->stopTime() / 10000;
  if (!m_inGap && m_expectedEnd + kOpenGapMs < m_sampleEnd) m_inGap = true;
  if (m_inGap) {
    m_gap = std::min<int64_t>((m_sampleEnd - m_expectedEnd) * bytesPerSecond / 1000, m_silenceSize);
    m_expectedEnd += m_gap * 1000 / bytesPerSecond;
    if (m_expectedEnd + kCloseGapMs > m_sampleEnd) m_inGap = false;
  }
}

void AudioGapFiller::end() {}

// A block that ends before the expected end (times stepping back) pulls the
// expected end back to it, as the arithmetic says, but there is nothing to
// fill: a negative amount of silence is none.
int32_t AudioGapFiller::gapSize() const { return static_cast<int32_t>(std::max<int64_t>(m_gap, 0)); }
