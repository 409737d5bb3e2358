#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "engine/runtime/aeMutex.h"
#include "engine/samples/AudioSample.h"

// The audio renderer's sample pool. It makes exactly one AudioSample, owns it
// and deletes it with itself; the free list only points at it. Because the
// renderer waits until every consumer has released a sample before it asks for
// the next, that one sample serves the whole stream.
//
// Threads: getSample on the renderer's streaming thread; recycle on whichever
// encoder thread releases a sample last. All audio factories share the lock
// "Audio Sample Factory Mutex".
//
// The renderer must not destroy the factory, nor call getSample, while the
// sample it handed out last is still held by a consumer.
class AudioSampleFactory {
 public:
  AudioSampleFactory(int32_t channels, int32_t sampleRate);
  AudioSampleFactory(const AudioSampleFactory&) = delete;
  AudioSampleFactory& operator=(const AudioSampleFactory&) = delete;
  ~AudioSampleFactory();

  // Fills the next free sample (or the current one when none is free) and hands
  // it out with its last flag cleared.
  AudioSample* getSample(const uint8_t* data, int32_t length, bool copy);
  void recycle(AudioSample* sample);

  int32_t channels() const { return m_channels; }
  int32_t sampleRate() const { return m_sampleRate; }
  size_t freeCount() const;

 private:
  int32_t m_channels;
  int32_t m_sampleRate;
  mutable aeMutex m_lock{false, "Audio Sample Factory Mutex"};
  std::deque<AudioSample*> m_freeList;
  std::unique_ptr<AudioSample> m_sample;
  AudioSample* m_current;
};
