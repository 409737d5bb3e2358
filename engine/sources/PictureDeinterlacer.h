#pragma once

#include <cstdint>
#include <vector>

// In-place deinterlacing of a planar 4:2:0 picture: every odd row of each plane
// is rebuilt from its neighbours with the 5-tap filter
// (-r[k-2] + 4 r[k-1] + 2 r[k] + 4 r[k+1] - r[k+2] + 4) >> 3, clamped, over the
// original rows; rows beyond the edges repeat the edge row. Even rows are kept.
// Works for any size (chroma planes are width/2 x height/2).
//
// Of the rows already rebuilt, the filter reads only the odd row two above the
// one it rebuilds, so an object keeps the originals of just those two rows, in
// a store that it allocates for the widest plane it is given and reuses for
// every later picture: the video renderer owns one and deinterlaces every frame
// without allocating. One thread at a time per object.
class PictureDeinterlacer {
 public:
  void deinterlace(uint8_t* const planes[3], const int32_t lineSizes[3], int32_t width, int32_t height);
  void deinterlaceRows(uint8_t* plane, int32_t lineSize, int32_t width, int32_t height);
  // The row store: the same from one picture to the next once it is wide enough.
  const uint8_t* rowStore() const { return m_rows.data(); }

 private:
  std::vector<uint8_t> m_rows;
};
