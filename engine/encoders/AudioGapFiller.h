#pragma once

#include <cstdint>
#include <vector>

#include "engine/encoders/AudioGapPolicy.h"

// Inserts silence where a live source's audio jumps ahead of the audio already
// encoded, so sound stays in step with the pictures: the policy for capture
// sources.
//
// It keeps the expected end of the audio so far in milliseconds (every block
// adds its own length) and compares it with each block's stamped end time. A
// gap opens when the block ends more than 200 ms after the expected end; while
// it is open, silence for the difference goes before each block, at most one
// second of 16-bit stereo at 44100 Hz (176400 bytes) per block, until the
// difference left is 20 ms or less. Times are integer milliseconds, as is all
// the arithmetic.
class AudioGapFiller : public AudioGapPolicy {
 public:
  static constexpr int32_t kSilenceBytes = 176400;
  static constexpr int64_t kOpenGapMs = 200;
  static constexpr int64_t kCloseGapMs = 20;

  AudioGapFiller();

  void setChannels(int32_t channels) override { m_channels = channels; }
  void setSampleRate(int32_t sampleRate) override { m_sampleRate = sampleRate; }
  void begin() override;
  void process(const AudioSample* sample) override;
  void end() override;
  const uint8_t* gapData() const override { return m_silence.data(); }
  int32_t gapSize() const override;
  const uint8_t* sampleData() const override { return m_sampleData; }
  int32_t sampleSize() const override { return m_sampleSize; }

  int64_t expectedEndMs() const { return m_expectedEnd; }
  int64_t sampleEndMs() const { return m_sampleEnd; }
  bool inGap() const { return m_inGap; }

 private:
  int32_t m_channels = 0;
  int32_t m_sampleRate = 0;
  int64_t m_sampleEnd = 0;
  int64_t m_expectedEnd = 0;
  std::vector<uint8_t> m_silence;
  int32_t m_silenceSize = kSilenceBytes;
  int64_t m_gap = 0;
  const uint8_t* m_sampleData = nullptr;
  int32_t m_sampleSize = 0;
  bool m_inGap = false;
};
