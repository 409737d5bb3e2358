#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

class AudioSample;
class AudioSampleConsumer;
class aeEngineContext;

// Connects audio encoders to the audio renderer, which derives from this class,
// and hands every sample to every connected encoder.
//
// Threads: consumers are added and removed, and the clip window set, on the
// application's thread before the source runs; the list has no lock and must
// not change while it runs. broadcastFormat and broadcastStart run on the
// thread that starts the source, deliver on the audio streaming thread,
// broadcastEnd on that thread or on the one that stops the source. Values that
// another thread reads while the source runs are atomics.
//
// The distributor owns neither its consumers nor the engine context.
class AudioSampleDistributor {
 public:
  explicit AudioSampleDistributor(aeEngineContext* context = nullptr);
  AudioSampleDistributor(const AudioSampleDistributor&) = delete;
  AudioSampleDistributor& operator=(const AudioSampleDistributor&) = delete;
  virtual ~AudioSampleDistributor();

  // A null consumer is ignored. A consumer added twice is served twice.
  virtual void addConsumer(AudioSampleConsumer* consumer);
  // Removes every entry of the consumer; null or unknown consumers change nothing.
  virtual void removeConsumer(AudioSampleConsumer* consumer);
  virtual void setAuxValue(double value);
  virtual double auxValue() const;
  // Clip window in seconds, 0 until set.
  virtual void setClipStart(double seconds);
  virtual void setClipEnd(double seconds);
  virtual double clipStart() const;
  virtual double clipEnd() const;

  void broadcastFormat(int32_t channels, int32_t sampleRate);
  void broadcastStart();
  // Takes one reference per list entry before the first consumer sees the
  // sample, so a consumer that releases at once cannot send it back to its pool
  // while others still wait for it. Without consumers no reference is taken
  // and the renderer's wait passes at once.
  void deliver(AudioSample* sample);
  void broadcastEnd();

  // Stop time (100-ns units) of the last sample the renderer delivered.
  int64_t lastSampleTime() const { return m_lastSampleTime.load(); }
  void setLastSampleTime(int64_t time) { m_lastSampleTime.store(time); }
  aeEngineContext* engineContext() const { return m_context; }

 private:
  std::atomic<double> m_auxValue{0.0};
  aeEngineContext* m_context;
  std::atomic<int64_t> m_lastSampleTime{0};
  std::atomic<double> m_clipStart{0.0};
  std::atomic<double> m_clipEnd{0.0};
  std::vector<AudioSampleConsumer*> m_consumers;
};
