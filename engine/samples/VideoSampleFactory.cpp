#include "engine/samples/VideoSampleFactory.h"

#include <algorithm>
#include <mutex>

VideoSampleFactory::VideoSampleFactory(int32_t width, int32_t height, int32_t layout, int32_t poolSize)
    : m_width(width), m_height(height), m_layout(layout) {
  for (int32_t i = 0; i < std::max<int32_t>(1, poolSize); ++i)
    m_samples.push_back(std::make_unique<VideoSample>(this, width, height, layout));
  m_current = m_samples.front().get();
  // A single sample is simply the current one; several all start free.
  if (m_samples.size() > 1)
    for (const auto& sample : m_samples) m_freeList.push_back(sample.get());
}

VideoSampleFactory::~VideoSampleFactory() { m_lock.close(); }

VideoSample* VideoSampleFactory::getSample(const uint8_t* const* planes, bool copy) {
  std::lock_guard<aeMutex> guard(m_lock);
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
  {
    std::lock_guard<aeMutex> guard(m_lock);
    if (std::find(m_freeList.begin(), m_freeList.end(), sample) == m_freeList.end()) m_freeList.push_back(sample);
  }
  m_freed.notify_all();
}

void VideoSampleFactory::waitForFreeSample() {
  std::unique_lock<aeMutex> lock(m_lock);
  m_freed.wait(lock, [&] { return !m_freeList.empty(); });
}

size_t VideoSampleFactory::freeCount() const {
  std::lock_guard<aeMutex> guard(m_lock);
  return m_freeList.size();
}
