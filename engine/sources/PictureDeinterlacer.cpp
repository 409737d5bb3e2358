#include "engine/sources/PictureDeinterlacer.h"

#include <algorithm>
#include <cstring>
#include <utility>

void PictureDeinterlacer::deinterlaceRows(uint8_t* plane, int32_t lineSize, int32_t width, int32_t height) {
  if (!plane || width <= 0 || height < 2 || lineSize < width) return;
  const size_t needed = 2 * static_cast<size_t>(width);
  if (m_rows.size() < needed) m_rows.resize(needed);
  // Rows are rebuilt top down, so of the rows a rebuilt row reads only the
  // odd row above it has changed already: its original is kept in `previous`.
  // Even rows never change, and the odd rows below are still original.
  uint8_t* previous = m_rows.data();
  uint8_t* current = previous + width;
  const auto row = [&](int32_t index) { return plane + static_cast<size_t>(index) * lineSize; };
  for (int32_t k = 1; k < height; k += 2) {
    std::memcpy(current, row(k), static_cast<size_t>(width));
    // Beyond the edges the edge row repeats: above row 1 is row 0; below the
    // last row is that row itself.
    const uint8_t* m2 = k >= 2 ? previous : row(0);
    const uint8_t* m1 = row(k - 1);
    const uint8_t* c = current;
    const uint8_t* p1 = k + 1 < height ? row(k + 1) : current;
    const uint8_t* p2 = k + 2 < height ? row(k + 2) : p1;
    uint8_t* out = row(k);
    for (int32_t x = 0; x < width; ++x) {
      const int sum = -m2[x] + 4 * m1[x] + 2 * c[x] + 4 * p1[x] - p2[x] + 4;
      out[x] = static_cast<uint8_t>(std::clamp(sum >> 3, 0, 255));
    }
    std::swap(previous, current);
  }
}

void PictureDeinterlacer::deinterlace(uint8_t* const planes[3], const int32_t lineSizes[3], int32_t width,
                                      int32_t height) {
  deinterlaceRows(planes[0], lineSizes[0], width, height);
  deinterlaceRows(planes[1], lineSizes[1], width / 2, height / 2);
  deinterlaceRows(planes[2], lineSizes[2], width / 2, height / 2);
}
