#pragma once

#include <cstdint>

class AudioSample;

// Decides, block by block, what an audio encoder encodes: gapSize() bytes of
// gapData() (silence) first, then sampleSize() bytes of sampleData(), all 16-bit
// interleaved PCM in the input format given by setChannels/setSampleRate.
//
// The AV encoder chooses the policy; its Vorbis encoder owns it. setChannels,
// setSampleRate and begin come before the first block; process and the four
// getters run on the encoder's thread only, and the pointers stay valid until
// the next process() or until the sample is released, whichever comes first.
class AudioGapPolicy {
 public:
  virtual ~AudioGapPolicy() = default;
  virtual void setChannels(int32_t channels) = 0;
  virtual void setSampleRate(int32_t sampleRate) = 0;
  virtual void begin() = 0;
  virtual void process(const AudioSample* sample) = 0;
  virtual void end() = 0;
  virtual const uint8_t* gapData() const = 0;
  // Bytes of silence to encode before the sample; never negative.
  virtual int32_t gapSize() const = 0;
  virtual const uint8_t* sampleData() const = 0;
  virtual int32_t sampleSize() const = 0;
};
