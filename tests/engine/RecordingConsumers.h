#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/samples/AudioSample.h"
#include "engine/samples/AudioSampleConsumer.h"
#include "engine/samples/VideoSample.h"
#include "engine/samples/VideoSampleConsumer.h"

// What a recording consumer saw; read after its end returned.
struct ConsumerRecord {
  int formats = 0;
  int begins = 0;
  int ends = 0;
  int flagged = 0;
  // Samples that were not the flagged end sample.
  int64_t samples = 0;
  int64_t bytes = 0;
  int64_t firstStart = -1;
  int64_t lastStart = -1;
  int64_t lastStop = -1;
  int64_t flaggedLength = -1;
  int outOfOrder = 0;
  uint8_t firstLuma = 0;
  // Format.
  int32_t channels = 0;
  int32_t sampleRate = 0;
  int32_t width = 0;
  int32_t height = 0;
  double frameRate = 0.0;
};

// Hands every sample to its own thread, which notes it and releases it, as an
// encoder's thread would; end waits until that thread has taken everything.
// An end without a begin returns at once.
class RecordingConsumerCore {
 public:
  ~RecordingConsumerCore();
  void startThread();
  void push(RefCountedSample* sample);
  void finish();
  ConsumerRecord record() const;
  // Time the thread spends on each sample before releasing it.
  void setWork(std::chrono::milliseconds work) { m_work = work; }

 protected:
  virtual void note(RefCountedSample* sample, ConsumerRecord& record) = 0;
  mutable std::mutex m_lock;
  ConsumerRecord m_record;

 private:
  void body();
  std::condition_variable m_changed;
  std::deque<RefCountedSample*> m_queue;
  bool m_ending = false;
  bool m_begun = false;
  std::thread m_thread;
  std::chrono::milliseconds m_work{0};
};

class RecordingAudioConsumer : public AudioSampleConsumer, public RecordingConsumerCore {
 public:
  ~RecordingAudioConsumer() override { finish(); }
  void setInputFormat(int32_t channels, int32_t sampleRate) override;
  void begin() override { startThread(); }
  void consume(AudioSample* sample) override { push(sample); }
  void end() override { finish(); }

 protected:
  void note(RefCountedSample* sample, ConsumerRecord& record) override;
};

class RecordingVideoConsumer : public VideoSampleConsumer, public RecordingConsumerCore {
 public:
  ~RecordingVideoConsumer() override { finish(); }
  int32_t consumerKind() override { return 1; }
  void setInputFormat(int32_t width, int32_t height, double frameRate, int32_t cropTop, int32_t cropBottom,
                      int32_t cropLeft, int32_t cropRight) override;
  void begin() override { startThread(); }
  void consume(VideoSample* sample) override { push(sample); }
  void end() override { finish(); }

 protected:
  void note(RefCountedSample* sample, ConsumerRecord& record) override;
};
