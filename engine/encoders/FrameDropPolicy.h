#pragma once

#include <cstdint>

#include "engine/encoders/VideoFrameRatePolicy.h"

// Lowers the frame rate by dropping frames, never repeats one. Used for files,
// whose frames come at the stated rate.
//
// Each frame adds output/input rate to an accumulator; a frame is kept unless
// the accumulator's integer part is below the frames kept so far. At half the
// rate frames 1, 2, 4, 6, 8, ... (counted from 1) are kept. Equal rates keep
// every frame, and the last frame of a stream is kept, unless its time shows
// that it would fill an output frame beginning at or after its own end and
// ending more than kEndAllowanceSeconds after it (outlastsSource); any other
// frame that would do so is dropped too. Then the stream ends on the frame
// kept before it, and the picture does not outlast the source by a second or
// more at one frame per second or less.
class FrameDropPolicy : public VideoFrameRatePolicy {
 public:
  // More than two frames at 3 frames a second, the lowest rate a profile
  // offers, so that no profile's end changes; less than one at 1 a second.
  static constexpr double kEndAllowanceSeconds = 0.7;

  void setInputRate(double rate) override { m_inputRate = rate; }
  void setOutputRate(double rate) override { m_outputRate = rate; }
  void begin() override;
  void process(const VideoSample* sample) override;
  void end() override {}
  bool skip() const override { return m_repeat == 0; }
  int32_t repeatCount() const override { return m_repeat; }
  bool canRaiseRate() const override { return false; }

 private:
  static constexpr double kUnitsPerSecond = 10000000.0;
  bool outlastsSource(const VideoSample* sample) const;

  double m_inputRate = 0.0;
  double m_outputRate = 0.0;
  int32_t m_repeat = 0;
  uint64_t m_framesKept = 0;
  double m_accumulator = 0.0;
};
