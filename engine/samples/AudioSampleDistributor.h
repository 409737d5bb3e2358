#pragma once

#include <atomic>
#include <cstdint>

#include "engine/samples/AudioSample.h"
#include "engine/samples/AudioSampleConsumer.h"
#include "engine/samples/SampleDistributor.h"

// Connects audio encoders to the audio renderer, which derives from this class,
// and hands every sample to every connected encoder (the list, the clip window and
// the threads are those of SampleDistributor). broadcastFormat runs on the thread
// that starts the source.
class AudioSampleDistributor : public SampleDistributor<AudioSample, AudioSampleConsumer> {
 public:
  explicit AudioSampleDistributor(aeEngineContext* context = nullptr);
  ~AudioSampleDistributor() override;

  virtual void setAuxValue(double value);
  virtual double auxValue() const;

  void broadcastFormat(int32_t channels, int32_t sampleRate);

 private:
  std::atomic<double> m_auxValue{0.0};
};
