/*
 * Each frame is written into one buffer allocated at construction, laid out as a 4:2:0 picture
 * whose plane strides equal its widths. convert picks a routine by subtype: planar input is
 * copied, and packed 4:2:2 input is split into the planes. RGB is first turned into AYUV in a
 * scratch image, then goes through the same 2x2 averaging as AYUV input. A refused frame writes
 * nothing, so the buffer keeps the last picture.
 */
#include "engine/sources/VideoFrameConverter.h"

#include <algorithm>
#include <cstring>

#include "platform/MediaSample.h"

namespace {

// Frames beyond this many pixels a side are refused rather than allocated.
constexpr uint32_t kMaxSide = 16384;

// Chroma from the fixed-point RGB formula can land outside a byte before clamping.
uint8_t ClampByte(int64_t value) { return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255)); }

}  // namespace

// A side above kMaxSide becomes 0, and convert then refuses every frame. For example, a width of
// 20000 gives a buffer size of 0.
VideoFrameConverter::VideoFrameConverter(uint32_t width, uint32_t height, const dsl::Guid& subtype)
    : m_width(width <= kMaxSide ? width : 0),
      m_height(height <= kMaxSide ? height : 0),
      m_subtype(subtype),
      m_lumaStride(m_width),
      m_pictureHeight(m_height),
      m_pictureWidth(m_width),
      m_chromaStride(m_width / 2),
      m_chromaHeight(m_height / 2),
      m_chromaWidth(m_width / 2) {
  const size_t luma = static_cast<size_t>(m_width) * m_height;
  // Each chroma plane is a quarter of the luma plane. For example, 640x480 gives 307200 luma
  // bytes, 460800 in all, Cb at 307200 and Cr at 384000.
  m_bufferSize = luma * 3 / 2;
  // At least one byte, so the plane pointers point into an allocation even when a side is 0.
  m_buffer = std::make_unique<uint8_t[]>(std::max<size_t>(m_bufferSize, 1));
  m_y = m_buffer.get();
  m_u = m_y + luma;
  m_v = m_y + luma * 5 / 4;
}

VideoFrameConverter::~VideoFrameConverter() = default;

void VideoFrameConverter::fillPicture(uint8_t* planes[4], int32_t lineSizes[4]) const {
  planes[0] = m_y;
  planes[1] = m_u;
  planes[2] = m_v;
  planes[3] = nullptr;
  lineSizes[0] = static_cast<int32_t>(m_lumaStride);
  lineSizes[1] = static_cast<int32_t>(m_chromaStride);
  lineSizes[2] = static_cast<int32_t>(m_chromaStride);
  lineSizes[3] = 0;
}

bool VideoFrameConverter::convert(const dsl::MediaSample* sample) {
  if (!sample) return false;
  uint8_t* data = nullptr;
  if (dsl::Failed(sample->GetPointer(&data))) return false;
  return convert(data, sample->GetActualDataLength());
}

bool VideoFrameConverter::convert(const uint8_t* data, int64_t length) {
  if (!data || length <= 0 || m_width == 0 || m_height == 0) return false;
  if (m_subtype == dsl::MEDIASUBTYPE_YV12) return convertPlanar(data, length, true);
  if (m_subtype == dsl::MEDIASUBTYPE_IYUV) return convertPlanar(data, length, false);
  if (m_subtype == dsl::MEDIASUBTYPE_YUY2) return convertPacked(data, length, 0, 2, 1, 3);
  if (m_subtype == dsl::MEDIASUBTYPE_YVYU) return convertPacked(data, length, 0, 2, 3, 1);
  if (m_subtype == dsl::MEDIASUBTYPE_UYVY) return convertPacked(data, length, 1, 3, 0, 2);
  if (m_subtype == dsl::MEDIASUBTYPE_AYUV) {
    // fromAyuv walks whole 2x2 blocks.
    if (m_width % 2 || m_height % 2) return false;
    if (length < static_cast<int64_t>(m_width) * m_height * 4) return false;
    fromAyuv(data);
    return true;
  }
  if (m_subtype == dsl::MEDIASUBTYPE_RGB32) return convertRgb(data, length, 4);
  if (m_subtype == dsl::MEDIASUBTYPE_RGB24) return convertRgb(data, length, 3);
  return false;
}

bool VideoFrameConverter::convertPlanar(const uint8_t* data, int64_t length, bool crFirst) {
  const size_t luma = static_cast<size_t>(m_width) * m_height;
  const size_t chroma = static_cast<size_t>(m_chromaWidth) * m_chromaHeight;
  // With one row there are no chroma rows (m_chromaHeight is 0), so only luma is copied.
  const bool withChroma = m_height >= 2;
  // For example, 640x480 needs 307200 + 2 x 76800 = 460800 bytes.
  if (length < static_cast<int64_t>(luma + (withChroma ? 2 * chroma : 0))) return false;
  std::memcpy(m_y, data, luma);
  if (!withChroma) return true;
  const uint8_t* first = data + luma;
  const uint8_t* second = first + chroma;
  // With crFirst, as for YV12, the first chroma plane is Cr and goes to m_v.
  std::memcpy(crFirst ? m_v : m_u, first, chroma);
  std::memcpy(crFirst ? m_u : m_v, second, chroma);
  return true;
}

bool VideoFrameConverter::convertPacked(const uint8_t* data, int64_t length, int y0, int y1, int cb, int cr) {
  if (m_height <= 1) return true;
  const size_t rowBytes = static_cast<size_t>(m_width / 2) * 4;
  // An odd height is rounded down, so the last row is neither required nor read. For example,
  // 640x481 YUY2 needs 1280 x 480 bytes.
  if (length < static_cast<int64_t>(rowBytes * (m_height & ~1u))) return false;
  // Each 4-byte group holds two pixels. The offsets name their bytes: YUY2 is Y0 Cb Y1 Cr, hence
  // 0, 2, 1, 3. The odd row's chroma is dropped.
  for (size_t pair = 0; pair < m_height / 2; ++pair) {
    const uint8_t* even = data + rowBytes * (2 * pair);
    const uint8_t* odd = even + rowBytes;
    uint8_t* yEven = m_y + static_cast<size_t>(m_lumaStride) * (2 * pair);
    uint8_t* yOdd = yEven + m_lumaStride;
    uint8_t* u = m_u + static_cast<size_t>(m_chromaStride) * pair;
    uint8_t* v = m_v + static_cast<size_t>(m_chromaStride) * pair;
    for (size_t x = 0; x < m_width / 2; ++x) {
      const uint8_t* e = even + 4 * x;
      const uint8_t* o = odd + 4 * x;
      yEven[2 * x] = e[y0];
      yEven[2 * x + 1] = e[y1];
      u[x] = e[cb];
      v[x] = e[cr];
      yOdd[2 * x] = o[y0];
      yOdd[2 * x + 1] = o[y1];
    }
  }
  return true;
}

void VideoFrameConverter::fromAyuv(const uint8_t* ayuv) {
  const size_t row = static_cast<size_t>(m_width) * 4;
  for (size_t by = 0; by < m_height / 2; ++by) {
    const uint8_t* top = ayuv + row * (2 * by);
    const uint8_t* bottom = top + row;
    uint8_t* yTop = m_y + static_cast<size_t>(m_lumaStride) * (2 * by);
    uint8_t* yBottom = yTop + m_lumaStride;
    for (size_t bx = 0; bx < m_width / 2; ++bx) {
      const uint8_t* a = top + 8 * bx;
      const uint8_t* b = a + 4;
      const uint8_t* c = bottom + 8 * bx;
      const uint8_t* d = c + 4;
      // Byte 0 of each AYUV pixel is Cr and byte 1 is Cb. A sum of four is at most 1020, so the
      // shift keeps it within a byte.
      m_v[static_cast<size_t>(m_chromaStride) * by + bx] = static_cast<uint8_t>((a[0] + b[0] + c[0] + d[0]) >> 2);
      m_u[static_cast<size_t>(m_chromaStride) * by + bx] = static_cast<uint8_t>((a[1] + b[1] + c[1] + d[1]) >> 2);
      yTop[2 * bx] = a[2];
      yTop[2 * bx + 1] = b[2];
      yBottom[2 * bx] = c[2];
      yBottom[2 * bx + 1] = d[2];
    }
  }
}

bool VideoFrameConverter::convertRgb(const uint8_t* data, int64_t length, int bytesPerPixel) {
  if (m_width % 2 || m_height % 2) return false;
  const size_t rowBytes = static_cast<size_t>(m_width) * bytesPerPixel;
  const size_t frameBytes = rowBytes * m_height;
  if (length < static_cast<int64_t>(frameBytes)) return false;
  const size_t needed = static_cast<size_t>(m_width) * m_height * 4;
  // The scratch only grows, to four bytes a pixel for the AYUV image.
  if (m_rgbScratchSize < needed) {
    m_rgbScratch = std::make_unique<uint8_t[]>(needed);
    m_rgbScratchSize = needed;
  }
  // Rows are stored bottom-up: the last row of the data is the picture's top.
  const uint8_t* end = data + frameBytes;
  uint8_t* out = m_rgbScratch.get();
  for (uint32_t row = 0; row < m_height; ++row) {
    const uint8_t* src = end - rowBytes * (row + 1);
    for (uint32_t x = 0; x < m_width; ++x, src += bytesPerPixel, out += 4) {
      const int64_t b = src[0], g = src[1], r = src[2];
      // Luma in 16.16 fixed point. For white (255, 255, 255), y16 is 16712190, and the shift gives
      // 255. The chroma numerators are -510 x 112, which divide to 0, so both chroma values come
      // to 128.
      const int64_t y16 = 19596 * r + 38470 * g + 7472 * b;
      out[0] = ClampByte(((r << 16) - y16) * 112 / 10061022 + 128);
      out[1] = ClampByte(((b << 16) - y16) * 112 / 12716213 + 128);
      out[2] = static_cast<uint8_t>(y16 >> 16);
      // RGB24 has no alpha byte, so it is given 255.
      out[3] = bytesPerPixel == 4 ? src[3] : 255;
    }
  }
  fromAyuv(m_rgbScratch.get());
  return true;
}
