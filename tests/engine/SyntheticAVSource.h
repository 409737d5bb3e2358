#pragma once

// A source of generated media for engine tests: a moving gradient at a given
// size and frame rate and a stereo tone, delivered through real distributors
// from two streaming threads the way a decoding source delivers them (format
// and start broadcasts on the thread that calls run(), one sample at a time,
// each waited for until every consumer released it, the last one flagged).

#include <atomic>
#include <cstdint>
#include <thread>

#include "engine/runtime/aeEvent.h"
#include "engine/samples/AudioSampleDistributor.h"
#include "engine/samples/VideoSampleDistributor.h"
#include "engine/sources/aeAVSource.h"

class SyntheticAVSource : public aeAVSource {
 public:
  struct Shape {
    int width = 320;
    int height = 240;
    double frameRate = 25.0;
    int frames = 75;
    int channels = 2;
    int sampleRate = 44100;
    int audioBlockFrames = 4410;
    double seconds = 3.0;  // audio length
  };

  explicit SyntheticAVSource(Shape shape);
  ~SyntheticAVSource() override;

  std::int32_t progressPercent() override;
  double duration() override { return m_shape.seconds; }
  VideoSampleDistributor* videoDistributor() override { return &m_video; }
  bool hasVideo() override { return true; }
  AudioSampleDistributor* audioDistributor() override { return &m_audio; }
  bool hasAudio() override { return true; }
  void run() override;
  void stop() override;
  void waitForCompletion() override;
  bool waitForCompletionFor(std::int64_t milliseconds) override;
  std::int32_t defaultVideoRatePolicy() override { return 0; }
  std::int32_t defaultAudioGapPolicy() override { return 0; }
  double currentPosition() override { return 0; }
  double clipEnd() override { return m_clipEnd; }
  double clipStart() override { return m_clipStart; }

  void setClip(double start, double end) {
    m_clipStart = start;
    m_clipEnd = end;
  }
  std::int64_t audioFramesDelivered() const { return m_audioFrames; }
  int videoFramesDelivered() const { return m_videoFrames; }

 private:
  void deliverVideo();
  void deliverAudio();
  void join();

  Shape m_shape;
  AudioSampleDistributor m_audio;
  VideoSampleDistributor m_video;
  std::thread m_videoThread;
  std::thread m_audioThread;
  std::atomic<bool> m_stopped{false};
  std::atomic<int> m_videoFrames{0};
  std::atomic<std::int64_t> m_audioFrames{0};
  std::atomic<int> m_running{0};
  aeEvent m_completed;
  double m_clipStart = -1;
  double m_clipEnd = -1;
};
