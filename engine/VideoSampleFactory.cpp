/*
 * Hands out the single pooled VideoSample, refilled with each frame's planes under the shared
 * lock, and takes it back from the consumer that releases it. freeCount reports how many returned
 * samples wait in the free list.
 */
#include "engine/VideoSampleFactory.h"

#include <mutex>

VideoSampleFactory::VideoSampleFactory(int32_t width, int32_t height, int32_t layout)
    : m_width(width),
      m_height(height),
      m_layout(layout),
      m_sample(new VideoSample(this, width, height, layout)),
      m_current(m_sample.get()) {}

VideoSampleFactory::~VideoSampleFactory() { m_lock.close(); }

VideoSample* VideoSampleFactory::getSample(const uint8_t* const* planes, bool copy) {
  std::lock_guard<aeMutex> guard(m_lock);
  // With an empty free list the current sample is handed out again, its planes overwritten.
  if (!m_freeList.empty()) {
    m_current = m_freeList.front();
    m_freeList.pop_front();
  }
  m_current->setPlanes(planes, copy);
  // The end-of-stream sample is the pooled object flagged; the next stream's
  // first frame must not inherit that flag.
  m_current->setLast(false);
  return m_current;
}

void VideoSampleFactory::recycle(VideoSample* sample) {
  std::lock_guard<aeMutex> guard(m_lock);
  m_freeList.push_back(sample);
}

size_t VideoSampleFactory::freeCount() const {
  std::lock_guard<aeMutex> guard(m_lock);
  return m_freeList.size();
}
