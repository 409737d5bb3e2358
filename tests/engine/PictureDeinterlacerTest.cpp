#include "engine/sources/PictureDeinterlacer.h"

#include <gtest/gtest.h>

#include <algorithm>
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
  PictureDeinterlacer::deinterlacePlane(plane.data(), 3, 3, 8);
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
  PictureDeinterlacer::deinterlaceInPlace(planes, lines, 6, 6);
  EXPECT_EQ(Filter(0, 0, 0, 0, 255), 0);  // clamped from below
  EXPECT_EQ(y[1 * 6 + 5], Filter(0, 0, 0, 0, 255));
  EXPECT_EQ(y[3 * 6 + 5], Filter(0, 0, 255, 255, 255));
  EXPECT_EQ(y[5 * 6 + 5], Filter(255, 255, 255, 255, 255));
  EXPECT_EQ(u[1 * 3], std::min(255, Filter(0, 0, 255, 255, 255)));
  EXPECT_EQ(v[4], 128);
}
