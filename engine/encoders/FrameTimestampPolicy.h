#pragma once

#include <cstdint>

#include "engine/encoders/VideoFrameRatePolicy.h"

// Places frames on the output rate's time grid by their start times, dropping
// or repeating as needed. Used for capture, whose frames come when they come.
//
// Output frame n starts at n x 1000 x 1000 / (output rate in thousandths)
// milliseconds. A sample fills every output slot that starts before its own
// start time, so a sample at 0 ms fills none; the last sample fills at least
// one. At 25 frames per second out, samples every 40 ms fill one slot each,
// samples every 20 ms one slot every second sample; samples every 40 ms at 50
// frames per second fill two slots each.
class FrameTimestampPolicy : public VideoFrameRatePolicy {
 public:
  static constexpr int64_t kRateScale = 1000;

  void setInputRate(double rate) override { m_inputRate = rate; }
  // Keeps the integer part of rate x 1000, at least 1, so the grid always
  // advances.
  void setOutputRate(double rate) override;
  void begin() override;
  void process(const VideoSample* sample) override;
  void end() override {}
  bool skip() const override { return m_repeat == 0; }
  int32_t repeatCount() const override { return m_repeat; }
  bool canRaiseRate() const override { return true; }

 private:
  double m_inputRate = 0.0;
  double m_outputRate = 0.0;
  int32_t m_repeat = 0;
  int64_t m_framesEmitted = 0;
  int64_t m_rateThousandths = 1;
  // Start, in milliseconds, of the next output slot.
  int64_t m_nextSlotTime = 0;
};
