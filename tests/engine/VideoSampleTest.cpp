/*
 * Tests how a video sample sizes its planes from width, height and layout. It also tests how
 * setPlanes switches between copying a frame into planes the sample owns and borrowing the
 * caller's pointers. Frame fills each plane with distinct bytes, and Holds compares the sample's
 * planes against it byte for byte.
 */
#include "engine/samples/VideoSample.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

struct LayoutCase {
  int32_t width;
  int32_t height;
  int32_t layout;
  std::array<int32_t, 4> sizes;
};

// One frame of three planes whose bytes differ from plane to plane.
struct Frame {
  explicit Frame(const VideoSample& sample, uint8_t seed) {
    for (int p = 0; p < 3; ++p) {
      bytes[p].resize(static_cast<size_t>(sample.planeSizes()[p]));
      // Each byte is seed + 50 times the plane index + the byte index, wrapping at 256; with seed
      // 1, plane 1 starts at 51, so planes and frames differ.
      for (size_t i = 0; i < bytes[p].size(); ++i) bytes[p][i] = static_cast<uint8_t>(seed + p * 50 + i);
      pointers[p] = bytes[p].data();
    }
  }
  std::vector<uint8_t> bytes[3];
  const uint8_t* pointers[4] = {};
};

bool Holds(const VideoSample& sample, const Frame& frame) {
  for (int p = 0; p < 3; ++p) {
    const uint8_t* plane = sample.planes()[p];
    if (std::vector<uint8_t>(plane, plane + sample.planeSizes()[p]) != frame.bytes[p]) return false;
  }
  return true;
}

}  // namespace

class VideoSampleTest : public ::testing::Test {};

TEST_F(VideoSampleTest, PlaneSizesFollowTheLayout) {
  // At 320x240 in 4:2:0 the luma plane is 76800 bytes and each 160x120 chroma plane 19200; 4:4:4
  // gives three full planes. Layout 7, a zero or negative side, or 65536x65536 (area 4294967296,
  // too large for int32_t) all give zero sizes.
  const LayoutCase cases[] = {
      {320, 240, VideoSample::kLayoutPlanar420, {76800, 19200, 19200, 0}},
      {48, 32, VideoSample::kLayoutPlanar420, {1536, 384, 384, 0}},
      {320, 240, VideoSample::kLayoutPlanar444, {76800, 76800, 76800, 0}},
      // Unknown layouts and sizes that cannot be counted give no planes.
      {320, 240, 7, {0, 0, 0, 0}},
      {0, 240, VideoSample::kLayoutPlanar420, {0, 0, 0, 0}},
      {320, -2, VideoSample::kLayoutPlanar420, {0, 0, 0, 0}},
      {65536, 65536, VideoSample::kLayoutPlanar420, {0, 0, 0, 0}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " layout " << c.layout);
    VideoSample sample(nullptr, c.width, c.height, c.layout);
    EXPECT_EQ(sample.width(), c.width);
    EXPECT_EQ(sample.height(), c.height);
    for (int p = 0; p < VideoSample::kPlaneCount; ++p) EXPECT_EQ(sample.planeSizes()[p], c.sizes[p]) << p;
  }
}

TEST_F(VideoSampleTest, CopyAllocatesThePlanesOnceAndCopiesEveryFrame) {
  VideoSample sample(nullptr, 32, 16, VideoSample::kLayoutPlanar420);
  Frame first(sample, 1);
  sample.setPlanes(first.pointers, true);
  EXPECT_TRUE(sample.ownsPlanes());
  EXPECT_TRUE(Holds(sample, first));
  // Copying fills only three planes; the fourth stays null.
  EXPECT_EQ(sample.planes()[3], nullptr);
  // These addresses from the first copy must hold the second frame too: the buffers are reused,
  // not reallocated, and never point at the caller's.
  const uint8_t* planes[3] = {sample.planes()[0], sample.planes()[1], sample.planes()[2]};

  Frame second(sample, 99);
  sample.setPlanes(second.pointers, true);
  EXPECT_TRUE(Holds(sample, second));
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(sample.planes()[p], planes[p]) << p;
    EXPECT_NE(sample.planes()[p], second.pointers[p]) << p;
  }
}

TEST_F(VideoSampleTest, BorrowTakesTheCallersPlanesAndDropsItsOwn) {
  VideoSample sample(nullptr, 32, 16, VideoSample::kLayoutPlanar420);
  Frame frame(sample, 7);
  sample.setPlanes(frame.pointers, true);
  sample.setPlanes(frame.pointers, false);
  // Borrowing after a copy drops ownership and exposes all four of the caller's pointers exactly,
  // null fourth included.
  EXPECT_FALSE(sample.ownsPlanes());
  for (int p = 0; p < 4; ++p) EXPECT_EQ(sample.planes()[p], frame.pointers[p]) << p;

  // Back to copying: planes of its own again, not the caller's.
  sample.setPlanes(frame.pointers, true);
  EXPECT_TRUE(sample.ownsPlanes());
  EXPECT_NE(sample.planes()[0], frame.pointers[0]);
  EXPECT_TRUE(Holds(sample, frame));
}
