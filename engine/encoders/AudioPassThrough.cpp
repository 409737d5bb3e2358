/*
 * Passes each block straight through: process() keeps the sample's data and length (null and 0 for
 * a null sample); the other calls do nothing.
 */
#include "engine/encoders/AudioPassThrough.h"

#include "engine/samples/AudioSample.h"

void AudioPassThrough::setChannels(int32_t /*channels*/) {}

void AudioPassThrough::setSampleRate(int32_t /*sampleRate*/) {}

void AudioPassThrough::begin() {}

void AudioPassThrough::process(const AudioSample* sample) {
  m_data = sample ? sample->data() : nullptr;
  m_size = sample ? sample->length() : 0;
}

void AudioPassThrough::end() {}
