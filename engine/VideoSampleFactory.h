#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "engine/VideoSample.h"
#include "engine/aeMutex.h"

// The video renderer's sample pool. It makes exactly one VideoSample of its
// frame size and layout, owns it and deletes it with itself; the free list only
// points at it. Because the renderer waits until every consumer has released a
// frame before it asks for the next, that one sample serves the whole stream.
//
// Threads: getSample on the renderer's streaming thread; recycle on whichever
// encoder thread releases a sample last. All video factories share the lock
// "Video SampleFactory Mutex".
//
// The renderer must not destroy the factory, nor call getSample, while the
// sample it handed out last is still held by a consumer.
class VideoSampleFactory {
 public:
  VideoSampleFactory(int32_t width, int32_t height, int32_t layout);
  VideoSampleFactory(const VideoSampleFactory&) = delete;
  VideoSampleFactory& operator=(const VideoSampleFactory&) = delete;
  ~VideoSampleFactory();

  // Fills the next free sample (or the current one when none is free) from
  // VideoSample::kPlaneCount plane pointers and hands it out with its last flag
  // cleared.
  VideoSample* getSample(const uint8_t* const* planes, bool copy);
  void recycle(VideoSample* sample);

  int32_t width() const { return m_width; }
  int32_t height() const { return m_height; }
  int32_t layout() const { return m_layout; }
  size_t freeCount() const;

 private:
  int32_t m_width;
  int32_t m_height;
  int32_t m_layout;
  mutable aeMutex m_lock{false, "Video SampleFactory Mutex"};
  std::deque<VideoSample*> m_freeList;
  std::unique_ptr<VideoSample> m_sample;
  VideoSample* m_current;
};
