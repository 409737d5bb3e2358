#include "engine/sources/PictureDeinterlacer.h"

#include <algorithm>
#include <cstring>
#include <vector>

void PictureDeinterlacer::deinterlacePlane(uint8_t* plane, int32_t lineSize, int32_t width, int32_t height) {
  if (!plane || width <= 0 || height < 2 || lineSize < width) return;
  // The filter reads the original rows, so the two rows above the one being
  // rebuilt are kept aside before they change.
  std::vector<uint8_t> original(static_cast<size_t>(width) * height);
  for (int32_t row = 0; row < height; ++row)
    std::memcpy(&original[static_cast<size_t>(row) * width], plane + static_cast<size_t>(row) * lineSize, width);
  auto at = [&](int32_t row) {
    row = std::clamp(row, 0, height - 1);
    return &original[static_cast<size_t>(row) * width];
  };
  for (int32_t k = 1; k < height; k += 2) {
    const uint8_t* m2 = at(k - 2);
    const uint8_t* m1 = at(k - 1);
    const uint8_t* c = at(k);
    const uint8_t* p1 = at(k + 1);
    const uint8_t* p2 = at(k + 2);
    uint8_t* out = plane + static_cast<size_t>(k) * lineSize;
    for (int32_t x = 0; x < width; ++x) {
      const int sum = -m2[x] + 4 * m1[x] + 2 * c[x] + 4 * p1[x] - p2[x] + 4;
      out[x] = static_cast<uint8_t>(std::clamp(sum >> 3, 0, 255));
    }
  }
}

void PictureDeinterlacer::deinterlaceInPlace(uint8_t* const planes[3], const int32_t lineSizes[3], int32_t width,
                                             int32_t height) {
  deinterlacePlane(planes[0], lineSizes[0], width, height);
  deinterlacePlane(planes[1], lineSizes[1], width / 2, height / 2);
  deinterlacePlane(planes[2], lineSizes[2], width / 2, height / 2);
}
