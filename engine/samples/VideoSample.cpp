/*
 * Plane sizes come from the frame size and layout at construction; frames are then either copied
 * into planes allocated on first use or borrowed from the caller, and release hands the sample
 * back to its factory.
 */
#include "engine/samples/VideoSample.h"

#include <cstring>
#include <limits>

#include "engine/samples/VideoSampleFactory.h"

VideoSample::VideoSample(VideoSampleFactory* owner, int32_t width, int32_t height, int32_t layout)
    : m_owner(owner), m_width(width), m_height(height) {
  if (width <= 0 || height <= 0) return;
  const int64_t area = static_cast<int64_t>(width) * height;
  // A product above the 32-bit maximum, such as 50000 by 50000, leaves every size 0 rather than
  // truncating.
  if (area > std::numeric_limits<int32_t>::max()) return;
  const int32_t luma = static_cast<int32_t>(area);
  if (layout == kLayoutPlanar420) {
    m_planeSizes[0] = luma;
    // Each chroma plane is a quarter of the luma: 1920 by 1080 gives 2073600 and 518400 bytes.
    m_planeSizes[1] = luma >> 2;
    m_planeSizes[2] = luma >> 2;
  } else if (layout == kLayoutPlanar444) {
    m_planeSizes[0] = luma;
    m_planeSizes[1] = luma;
    m_planeSizes[2] = luma;
  }
}

VideoSample::~VideoSample() = default;

void VideoSample::setPlanes(const uint8_t* const* source, bool copy) {
  if (!copy) {
    freePlanes();
    for (int i = 0; i < kPlaneCount; ++i) m_planes[i] = source ? source[i] : nullptr;
    return;
  }
  if (!m_owned) {
    for (int i = 0; i < kPlaneCount; ++i) {
      // A plane of size 0 gets no buffer and a null pointer.
      if (m_planeSizes[i] > 0) m_buffers[i].reset(new uint8_t[static_cast<size_t>(m_planeSizes[i])]);
      m_planes[i] = m_buffers[i].get();
    }
    m_owned = true;
  }
  if (!source) return;
  for (int i = 0; i < kPlaneCount; ++i) {
    if (m_planeSizes[i] > 0 && source[i])
      std::memcpy(m_buffers[i].get(), source[i], static_cast<size_t>(m_planeSizes[i]));
  }
}

void VideoSample::releaseToOwner() {
  if (m_owner) m_owner->recycle(this);
}

void VideoSample::freePlanes() {
  for (int i = 0; i < kPlaneCount; ++i) {
    m_buffers[i].reset();
    m_planes[i] = nullptr;
  }
  m_owned = false;
}
