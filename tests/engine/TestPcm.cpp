/*
 * Makes interleaved 16-bit test tones in memory and counts sign changes in decoded channels.
 */
#include "tests/engine/TestPcm.h"

#include <cmath>
#include <cstring>

std::vector<uint8_t> Tone(int32_t channels, int32_t rate, int64_t frames, double hz, double amplitude) {
  // Two bytes per sample per channel.
  std::vector<uint8_t> bytes(static_cast<size_t>(frames * channels * 2));
  for (int64_t i = 0; i < frames; ++i) {
    const auto value = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
    for (int32_t c = 0; c < channels; ++c) std::memcpy(&bytes[static_cast<size_t>((i * channels + c) * 2)], &value, 2);
  }
  return bytes;
}

int ZeroCrossings(const std::vector<float>& plane) {
  int count = 0;
  // Adds one for each neighbouring pair whose signs differ; zero counts as non-negative.
  for (size_t i = 1; i < plane.size(); ++i) count += (plane[i - 1] < 0) != (plane[i] < 0);
  return count;
}
