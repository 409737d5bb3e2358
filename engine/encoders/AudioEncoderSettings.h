#pragma once

#include <cstdint>

// How the job builder sets up an audio encoder: the managed bit rates in bits
// per second, the output format (0 = the input's) and the gain applied to every
// sample. Written on the job-building thread before the source starts, and not
// changed while it runs.
class AudioEncoderSettings {
 public:
  virtual ~AudioEncoderSettings() = default;
  virtual void setMaxBitrate(int32_t bitsPerSecond) = 0;
  virtual int32_t maxBitrate() const = 0;
  virtual void setNominalBitrate(int32_t bitsPerSecond) = 0;
  virtual int32_t nominalBitrate() const = 0;
  virtual void setMinBitrate(int32_t bitsPerSecond) = 0;
  virtual int32_t minBitrate() const = 0;
  virtual void setSampleRate(int32_t sampleRate) = 0;
  virtual int32_t sampleRate() const = 0;
  virtual void setChannels(int32_t channels) = 0;
  virtual int32_t channels() const = 0;
  virtual void setGain(float gain) = 0;
  virtual float gain() const = 0;
};
