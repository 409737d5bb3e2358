#pragma once

#include <cstdint>

// In-place deinterlacing of a planar 4:2:0 picture: every odd row of each plane
// is rebuilt from its neighbours with the 5-tap filter
// (-r[k-2] + 4 r[k-1] + 2 r[k] + 4 r[k+1] - r[k+2] + 4) >> 3, clamped, over the
// original rows; rows beyond the edges repeat the edge row. Even rows are kept.
// Works for any size (chroma planes are width/2 x height/2).
class PictureDeinterlacer {
 public:
  static void deinterlaceInPlace(uint8_t* const planes[3], const int32_t lineSizes[3], int32_t width, int32_t height);
  static void deinterlacePlane(uint8_t* plane, int32_t lineSize, int32_t width, int32_t height);
};
