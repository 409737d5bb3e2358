#pragma once

#include "engine/encoders/AudioGapPolicy.h"

// Encodes every block as it comes and never inserts silence: the policy for
// file sources, whose blocks follow each other without holes.
class AudioPassThrough : public AudioGapPolicy {
 public:
  void setChannels(int32_t channels) override;
  void setSampleRate(int32_t sampleRate) override;
  void begin() override;
  void process(const AudioSample* sample) override;
  void end() override;
  const uint8_t* gapData() const override { return nullptr; }
  int32_t gapSize() const override { return 0; }
  const uint8_t* sampleData() const override { return m_data; }
  int32_t sampleSize() const override { return m_size; }

 private:
  const uint8_t* m_data = nullptr;
  int32_t m_size = 0;
};
