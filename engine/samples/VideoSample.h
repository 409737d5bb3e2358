#pragma once

#include <cstdint>
#include <memory>

#include "engine/samples/RefCountedSample.h"

class VideoSampleFactory;

// One decoded video frame in planes. Made and owned by a VideoSampleFactory,
// filled by the video renderer on its streaming thread, read by the encoder
// threads while they hold a reference.
//
// Layout 1 is planar 4:2:0: plane 0 luma (Y), plane 1 Cb, plane 2 Cr, plane 3
// unused. Layout 2 is planar 4:4:4. Plane sizes are fixed at construction; a
// frame size that is not positive, or too large to count in 32 bits, or an
// unknown layout gives a sample without planes (every size 0).
//
// In copy mode the planes are allocated once, with the first frame, and every
// later frame is copied into them. In borrow mode the sample points at the
// caller's planes, which must stay valid until every consumer has released it.
class VideoSample : public RefCountedSample {
 public:
  static constexpr int kPlaneCount = 4;
  static constexpr int32_t kLayoutPlanar420 = 1;
  static constexpr int32_t kLayoutPlanar444 = 2;

  VideoSample(VideoSampleFactory* owner, int32_t width, int32_t height, int32_t layout);
  ~VideoSample() override;

  // `source` holds kPlaneCount plane pointers; a null pointer is skipped.
  void setPlanes(const uint8_t* const* source, bool copy);
  const uint8_t* const* planes() const { return m_planes; }
  const int32_t* planeSizes() const { return m_planeSizes; }
  int32_t width() const { return m_width; }
  int32_t height() const { return m_height; }
  bool ownsPlanes() const { return m_owned; }

  void releaseToOwner() override;

 private:
  void freePlanes();

  bool m_owned = false;
  const uint8_t* m_planes[kPlaneCount] = {};
  std::unique_ptr<uint8_t[]> m_buffers[kPlaneCount];
  int32_t m_planeSizes[kPlaneCount] = {};
  VideoSampleFactory* m_owner;
  int32_t m_width;
  int32_t m_height;
};
