/*
 * Stores a PCM block, either copied into a buffer the sample keeps or borrowed from the caller,
 * and hands the sample back to its factory on release.
 */
#include "engine/samples/AudioSample.h"

#include <cstring>

#include "engine/samples/AudioSampleFactory.h"

AudioSample::AudioSample(AudioSampleFactory* owner) : m_owner(owner) {}

AudioSample::~AudioSample() = default;

void AudioSample::setData(const uint8_t* data, int32_t length, bool copy) {
  if (length < 0 || data == nullptr) length = 0;
  if (copy) {
    if (m_capacity < length) freeBuffer();
    if (!m_buffer) {
      // Example: a first block of 4096 bytes allocates 12288, so later blocks up to that length
      // reuse the buffer.
      m_capacity = 3 * static_cast<int64_t>(length);
      m_buffer.reset(new uint8_t[static_cast<size_t>(m_capacity)]);
    }
    if (length > 0) std::memcpy(m_buffer.get(), data, static_cast<size_t>(length));
    m_data = m_buffer.get();
  } else {
    freeBuffer();
    m_data = data;
  }
  m_length = length;
}

void AudioSample::releaseToOwner() {
  if (m_owner) m_owner->recycle(this);
}

void AudioSample::freeBuffer() {
  m_buffer.reset();
  m_capacity = 0;
}
