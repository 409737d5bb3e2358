#include "engine/samples/AudioSampleDistributor.h"

#include <algorithm>

#include "engine/samples/AudioSample.h"
#include "engine/samples/AudioSampleConsumer.h"

AudioSampleDistributor::AudioSampleDistributor(aeEngineContext* context) : m_context(context) {}

AudioSampleDistributor::~AudioSampleDistributor() = default;

void AudioSampleDistributor::addConsumer(AudioSampleConsumer* consumer) {
  if (consumer) m_consumers.push_back(consumer);
}

void AudioSampleDistributor::removeConsumer(AudioSampleConsumer* consumer) {
  if (!consumer) return;
  m_consumers.erase(std::remove(m_consumers.begin(), m_consumers.end(), consumer), m_consumers.end());
}

void AudioSampleDistributor::setAuxValue(double value) { m_auxValue.store(value); }
double AudioSampleDistributor::auxValue() const { return m_auxValue.load(); }
void AudioSampleDistributor::setClipStart(double seconds) { m_clipStart.store(seconds); }
void AudioSampleDistributor::setClipEnd(double seconds) { m_clipEnd.store(seconds); }
double AudioSampleDistributor::clipStart() const { return m_clipStart.load(); }
double AudioSampleDistributor::clipEnd() const { return m_clipEnd.load(); }

void AudioSampleDistributor::broadcastFormat(int32_t channels, int32_t sampleRate) {
  for (AudioSampleConsumer* consumer : m_consumers) consumer->setInputFormat(channels, sampleRate);
}

void AudioSampleDistributor::broadcastStart() {
  for (AudioSampleConsumer* consumer : m_consumers) consumer->begin();
}

void AudioSampleDistributor::deliver(AudioSample* sample) {
  if (!sample) return;
  for (size_t i = 0; i < m_consumers.size(); ++i) sample->addRef();
  for (AudioSampleConsumer* consumer : m_consumers) consumer->consume(sample);
}

void AudioSampleDistributor::broadcastEnd() {
  for (AudioSampleConsumer* consumer : m_consumers) consumer->end();
}
