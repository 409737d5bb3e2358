#pragma once

#include <atomic>
#include <cstdint>

#include "engine/samples/SampleDistributor.h"
#include "engine/samples/VideoSample.h"
#include "engine/samples/VideoSampleConsumer.h"

// Connects video encoders to the video renderer, which derives from this class,
// and hands every frame to every connected encoder (the list, the clip window and
// the threads are those of SampleDistributor). It also carries the per-job video
// settings that the renderer applies or passes on to the encoders: the four crops,
// deinterlacing and the source frame rate, made on the application's thread before
// the source runs. broadcastFormat runs on the thread that starts the source.
class VideoSampleDistributor : public SampleDistributor<VideoSample, VideoSampleConsumer> {
 public:
  explicit VideoSampleDistributor(aeEngineContext* context = nullptr);
  ~VideoSampleDistributor() override;

  virtual void setDeinterlace(bool deinterlace);
  virtual bool deinterlace() const;
  // Crops in pixels, 0 until set.
  virtual void setCropLeft(int32_t pixels);
  virtual int32_t cropLeft() const;
  virtual void setCropRight(int32_t pixels);
  virtual int32_t cropRight() const;
  virtual void setCropTop(int32_t pixels);
  virtual int32_t cropTop() const;
  virtual void setCropBottom(int32_t pixels);
  virtual int32_t cropBottom() const;
  // Source frames per second; -1.0 until set.
  virtual void setFrameRate(double framesPerSecond);
  virtual double frameRate() const;

  void broadcastFormat(int32_t width, int32_t height, double frameRate, int32_t cropTop, int32_t cropBottom,
                       int32_t cropLeft, int32_t cropRight);

 private:
  std::atomic<double> m_frameRate{-1.0};
  std::atomic<int32_t> m_cropLeft{0};
  std::atomic<int32_t> m_cropRight{0};
  std::atomic<int32_t> m_cropTop{0};
  std::atomic<int32_t> m_cropBottom{0};
  std::atomic<bool> m_deinterlace{false};
};
