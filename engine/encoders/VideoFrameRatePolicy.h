#pragma once

#include <cstdint>

class VideoSample;

// Decides, frame by frame, how a video encoder matches its input frames to its
// output frame rate: after process(sample), the sample is to be encoded
// repeatCount() times; skip() is true when that count is 0.
//
// The AV encoder chooses the policy and hands it to its video encoder, which
// owns it. setInputRate and setOutputRate come from the encoder's
// setInputFormat, begin before the encoder thread starts; process and end run on
// the encoder thread only, so a policy needs no lock. Both policies encode a
// sample that carries the last flag at least once.
class VideoFrameRatePolicy {
 public:
  virtual ~VideoFrameRatePolicy() = default;
  // Frames per second.
  virtual void setInputRate(double rate) = 0;
  virtual void setOutputRate(double rate) = 0;
  virtual void begin() = 0;
  // sample is never null.
  virtual void process(const VideoSample* sample) = 0;
  virtual void end() = 0;
  virtual bool skip() const = 0;
  virtual int32_t repeatCount() const = 0;
  // False when the output rate must not exceed the input rate: the encoder then
  // encodes at the input rate whenever it was asked for more.
  virtual bool canRaiseRate() const = 0;
};
