/*
 * Adds an atomic auxiliary value and a format broadcast to the shared distributor.
 */
#include "engine/samples/AudioSampleDistributor.h"

AudioSampleDistributor::AudioSampleDistributor(aeEngineContext* context) : SampleDistributor(context) {}

AudioSampleDistributor::~AudioSampleDistributor() = default;

void AudioSampleDistributor::setAuxValue(double value) { m_auxValue.store(value); }
double AudioSampleDistributor::auxValue() const { return m_auxValue.load(); }

void AudioSampleDistributor::broadcastFormat(int32_t channels, int32_t sampleRate) {
  // Each list entry gets the call, so a consumer added twice receives the format twice.
  for (AudioSampleConsumer* consumer : consumers()) consumer->setInputFormat(channels, sampleRate);
}
