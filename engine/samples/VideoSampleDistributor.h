#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

class VideoSample;
class VideoSampleConsumer;
class aeEngineContext;

// Connects video encoders to the video renderer, which derives from this class,
// and hands every frame to every connected encoder. It also carries the
// per-job video settings that the renderer applies or passes on to the
// encoders: the four crops, deinterlacing, the source frame rate and the clip
// window.
//
// Threads: consumers are added and removed, and the settings made, on the
// application's thread before the source runs; the list has no lock and must
// not change while it runs. broadcastFormat and broadcastStart run on the
// thread that starts the source, deliver on the video streaming thread,
// broadcastEnd on that thread or on the one that stops the source. Values that
// another thread reads while the source runs are atomics.
//
// The distributor owns neither its consumers nor the engine context.
class VideoSampleDistributor {
 public:
  explicit VideoSampleDistributor(aeEngineContext* context = nullptr);
  VideoSampleDistributor(const VideoSampleDistributor&) = delete;
  VideoSampleDistributor& operator=(const VideoSampleDistributor&) = delete;
  virtual ~VideoSampleDistributor();

  // A null consumer is ignored. A consumer added twice is served twice.
  virtual void addConsumer(VideoSampleConsumer* consumer);
  // Removes every entry of the consumer; null or unknown consumers change nothing.
  virtual void removeConsumer(VideoSampleConsumer* consumer);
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
  // Clip window in seconds, 0 until set.
  virtual void setClipStart(double seconds);
  virtual void setClipEnd(double seconds);
  virtual double clipStart() const;
  virtual double clipEnd() const;
  // Stop time (100-ns units) of the last frame the renderer delivered.
  virtual int64_t lastSampleTime() const;

  void setLastSampleTime(int64_t time) { m_lastSampleTime.store(time); }
  aeEngineContext* engineContext() const { return m_context; }

  void broadcastFormat(int32_t width, int32_t height, double frameRate, int32_t cropTop, int32_t cropBottom,
                       int32_t cropLeft, int32_t cropRight);
  void broadcastStart();
  // Takes one reference per list entry before the first consumer sees the
  // frame, so a consumer that releases at once cannot send it back to its pool
  // while others still wait for it. Without consumers no reference is taken
  // and the renderer's wait passes at once.
  void deliver(VideoSample* sample);
  bool hasConsumers() const { return !m_consumers.empty(); }
  void broadcastEnd();

 private:
  std::atomic<double> m_frameRate{-1.0};
  std::atomic<int32_t> m_cropLeft{0};
  std::atomic<int32_t> m_cropRight{0};
  std::atomic<int32_t> m_cropTop{0};
  std::atomic<int32_t> m_cropBottom{0};
  std::atomic<bool> m_deinterlace{false};
  std::atomic<int64_t> m_lastSampleTime{0};
  aeEngineContext* m_context;
  std::atomic<double> m_clipStart{0.0};
  std::atomic<double> m_clipEnd{0.0};
  std::vector<VideoSampleConsumer*> m_consumers;
};
