#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/runtime/aeMutex.h"
#include "engine/samples/VideoSample.h"

// The video renderer's sample pool. It makes `poolSize` VideoSamples of its
// frame size and layout (one unless told otherwise), owns them and deletes them
// with itself; the free list only points at them. With one sample the renderer
// waits until every consumer has released a frame before it asks for the next,
// and that one sample serves the whole stream. With more, the renderer waits
// only for a free sample (waitForFreeSample), so fast encoders may run a few
// frames ahead of slow ones instead of every frame waiting for the encoder
// scheduled last; each sample holds its own copy of its frame, so every encoder
// still receives the same frames in the same order.
//
// Threads: getSample on the renderer's streaming thread; recycle on whichever
// encoder thread releases a sample last. All video factories share the lock
// "Video SampleFactory Mutex".
//
// The renderer must not destroy the factory, nor call getSample, while the
// sample it handed out last is still held by a consumer.
class VideoSampleFactory {
 public:
  VideoSampleFactory(int32_t width, int32_t height, int32_t layout, int32_t poolSize = 1);
  VideoSampleFactory(const VideoSampleFactory&) = delete;
  VideoSampleFactory& operator=(const VideoSampleFactory&) = delete;
  ~VideoSampleFactory();

  // Fills the next free sample (or the current one when none is free) from
  // VideoSample::kPlaneCount plane pointers and hands it out with its last flag
  // cleared.
  VideoSample* getSample(const uint8_t* const* planes, bool copy);
  // A sample handed back twice (the end-of-stream frame goes out once more)
  // is listed once.
  void recycle(VideoSample* sample);
  // Blocks until a sample is free. Only for a pool of several samples: with
  // one, the renderer waits for that sample's release instead.
  void waitForFreeSample();

  int32_t width() const { return m_width; }
  int32_t height() const { return m_height; }
  int32_t layout() const { return m_layout; }
  size_t freeCount() const;

 private:
  int32_t m_width;
  int32_t m_height;
  int32_t m_layout;
  mutable aeMutex m_lock{false, "Video SampleFactory Mutex"};
  std::condition_variable_any m_freed;
  std::deque<VideoSample*> m_freeList;
  std::vector<std::unique_ptr<VideoSample>> m_samples;
  VideoSample* m_current;
};
