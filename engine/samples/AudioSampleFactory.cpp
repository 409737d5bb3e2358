#include "engine/samples/AudioSampleFactory.h"

#include <mutex>

AudioSampleFactory::AudioSampleFactory(int32_t channels, int32_t sampleRate)
    : m_channels(channels), m_sampleRate(sampleRate), m_sample(new AudioSample(this)), m_current(m_sample.get()) {}

AudioSampleFactory::~AudioSampleFactory() { m_lock.close(); }

AudioSample* AudioSampleFactory::getSample(const uint8_t* data, int32_t length, bool copy) {
  std::lock_guard<aeMutex> guard(m_lock);
  if (!m_freeList.empty()) {
    m_current = m_freeList.front();
    m_freeList.pop_front();
  }
  m_current->setData(data, length, copy);
  // The end-of-stream sample is the pooled object flagged; the next stream's
  // first sample must not inherit that flag.
  m_current->setLast(false);
  return m_current;
}

void AudioSampleFactory::recycle(AudioSample* sample) {
  std::lock_guard<aeMutex> guard(m_lock);
  m_freeList.push_back(sample);
}

size_t AudioSampleFactory::freeCount() const {
  std::lock_guard<aeMutex> guard(m_lock);
  return m_freeList.size();
}
