#pragma once

#include <cstdint>

class VideoSample;

// What a video encoder offers the video distributor. The calls, their threads
// and the release duty are those of AudioSampleConsumer: one release per
// consumed sample, and an end that returns even when no flagged sample or no
// begin came.
//
// setInputFormat carries the frame size the renderer produces, the source frame
// rate set on the distributor (-1.0 when nobody set one) and its four crops.
class VideoSampleConsumer {
 public:
  virtual ~VideoSampleConsumer() = default;
  // 0 or 1; the Theora encoder answers 1.
  virtual int32_t consumerKind() = 0;
  virtual void setInputFormat(int32_t width, int32_t height, double frameRate, int32_t cropTop, int32_t cropBottom,
                              int32_t cropLeft, int32_t cropRight) = 0;
  virtual void begin() = 0;
  virtual void consume(VideoSample* sample) = 0;
  virtual void end() = 0;
};
