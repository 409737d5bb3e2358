#include "engine/sources/PictureDeinterlacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

int Filter(int m2, int m1, int c, int p1, int p2) {
  return std::clamp((-m2 + 4 * m1 + 2 * c + 4 * p1 - p2 + 4) >> 3, 0, 255);
}

}  // namespace

TEST(PictureDeinterlacerTest, RebuildsOddRowsFromTheOriginalNeighboursWithEdgeRowsRepeated) {
  const int rows[8] = {10, 200, 30, 0, 50, 255, 70, 90};
  std::vector<uint8_t> plane(8 * 3);
  for (int r = 0; r < 8; ++r)
    std::fill(plane.begin() + r * 3, plane.begin() + r * 3 + 3, static_cast<uint8_t>(rows[r]));
  PictureDeinterlacer().deinterlaceRows(plane.data(), 3, 3, 8);
  const int expected[8] = {10, Filter(10, 10, 200, 30, 0), 30, Filter(200, 30, 0, 50, 255),
                           50, Filter(0, 50, 255, 70, 90), 70, Filter(255, 70, 90, 90, 90)};
  for (int r = 0; r < 8; ++r) EXPECT_EQ(plane[r * 3 + 2], expected[r]) << "row " << r;
}

TEST(PictureDeinterlacerTest, ClampsAndHandlesSizesNotDivisibleByFour) {
  // 6x6 luma with 3x3 chroma: sizes the old routine skipped.
  const int rows[6] = {0, 0, 0, 255, 255, 255};
  std::vector<uint8_t> y(36), u(9), v(9, 128);
  for (int r = 0; r < 6; ++r) std::fill(y.begin() + r * 6, y.begin() + r * 6 + 6, static_cast<uint8_t>(rows[r]));
  for (int r = 0; r < 3; ++r) std::fill(u.begin() + r * 3, u.begin() + r * 3 + 3, static_cast<uint8_t>(r ? 255 : 0));
  uint8_t* planes[3] = {y.data(), u.data(), v.data()};
  const int32_t lines[3] = {6, 3, 3};
  PictureDeinterlacer().deinterlace(planes, lines, 6, 6);
  EXPECT_EQ(Filter(0, 0, 0, 0, 255), 0);  // clamped from below
  EXPECT_EQ(y[1 * 6 + 5], Filter(0, 0, 0, 0, 255));
  EXPECT_EQ(y[3 * 6 + 5], Filter(0, 0, 255, 255, 255));
  EXPECT_EQ(y[5 * 6 + 5], Filter(255, 255, 255, 255, 255));
  EXPECT_EQ(u[1 * 3], std::min(255, Filter(0, 0, 255, 255, 255)));
  EXPECT_EQ(v[4], 128);
}

namespace {

// The filter as it is defined: every odd row from a copy of the original rows.
std::vector<uint8_t> Reference(const std::vector<uint8_t>& plane, int width, int height) {
  std::vector<uint8_t> out = plane;
  const auto at = [&](int row, int x) { return plane[std::clamp(row, 0, height - 1) * width + x]; };
  for (int k = 1; k < height; k += 2)
    for (int x = 0; x < width; ++x)
      out[k * width + x] =
          static_cast<uint8_t>(Filter(at(k - 2, x), at(k - 1, x), at(k, x), at(k + 1, x), at(k + 2, x)));
  return out;
}

}  // namespace

// One object serves pictures of every size, one after another, each as the
// filter over its own original rows.
TEST(PictureDeinterlacerTest, AnObjectFiltersPicturesOfAnySizeOneAfterAnother) {
  PictureDeinterlacer deinterlacer;
  uint32_t seed = 7;
  for (const auto& [width, height] :
       std::vector<std::pair<int, int>>{{1, 1}, {3, 2}, {5, 3}, {4, 5}, {7, 8}, {16, 9}, {2, 17}, {33, 6}}) {
    std::vector<uint8_t> plane(static_cast<size_t>(width) * height);
    for (uint8_t& byte : plane) byte = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    const std::vector<uint8_t> expected = Reference(plane, width, height);
    deinterlacer.deinterlaceRows(plane.data(), width, width, height);
    EXPECT_EQ(plane, expected) << width << "x" << height;
  }
}

// The renderer deinterlaces every frame with one object: after the first
// frame of a size, frames of that size or smaller allocate nothing.
TEST(PictureDeinterlacerTest, KeepsOneRowStoreForEveryFrameOfASize) {
  PictureDeinterlacer deinterlacer;
  std::vector<uint8_t> y(64 * 48, 16), u(32 * 24, 128), v(32 * 24, 128);
  uint8_t* planes[3] = {y.data(), u.data(), v.data()};
  const int32_t lines[3] = {64, 32, 32};
  deinterlacer.deinterlace(planes, lines, 64, 48);
  const uint8_t* store = deinterlacer.rowStore();
  ASSERT_NE(store, nullptr);
  for (int frame = 0; frame < 5; ++frame) {
    deinterlacer.deinterlace(planes, lines, 64, 48);
    EXPECT_EQ(deinterlacer.rowStore(), store) << "frame " << frame;
  }
  deinterlacer.deinterlace(planes, lines, 32, 24);
  EXPECT_EQ(deinterlacer.rowStore(), store);
}
