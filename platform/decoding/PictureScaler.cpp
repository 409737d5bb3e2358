#include "platform/decoding/PictureScaler.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <utility>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace dsl {

namespace {

// Wide enough for the widest vector registers the scaler uses.
constexpr int kWorkAlign = 64;

}  // namespace

void OrientPicture(const uint8_t* from, int fromStride, int width, int height, int pixelBytes,
                   PictureOrientation orientation, uint8_t* to, int toStride) {
  const int turns = ((orientation.quarterTurns % 4) + 4) % 4;
  const auto row = [](auto* base, int stride, int index) { return base + static_cast<std::ptrdiff_t>(stride) * index; };
  const size_t rowBytes = static_cast<size_t>(width) * pixelBytes;
  if (turns == 0 && !orientation.mirrored) {
    for (int y = 0; y < height; ++y) std::memcpy(row(to, toStride, y), row(from, fromStride, y), rowBytes);
    return;
  }
  // Written row by row: each pixel comes from the source pixel that the turn
  // carries to row r, column c of the turned picture; mirrored, that column is
  // counted from the row's other end.
  const int outWidth = turns % 2 == 0 ? width : height;
  const int outHeight = turns % 2 == 0 ? height : width;
  for (int r = 0; r < outHeight; ++r) {
    uint8_t* out = row(to, toStride, r);
    for (int shown = 0; shown < outWidth; ++shown, out += pixelBytes) {
      const int c = orientation.mirrored ? outWidth - 1 - shown : shown;
      int x, y;
      if (turns == 0) {
        x = c;
        y = r;
      } else if (turns == 1) {  // the top row becomes the right column
        x = r;
        y = height - 1 - c;
      } else if (turns == 2) {
        x = width - 1 - c;
        y = height - 1 - r;
      } else {  // the top row becomes the left column
        x = width - 1 - r;
        y = c;
      }
      std::memcpy(out, row(from, fromStride, y) + static_cast<std::ptrdiff_t>(x) * pixelBytes,
                  static_cast<size_t>(pixelBytes));
    }
  }
}

PictureScaler::PictureScaler() = default;
PictureScaler::~PictureScaler() = default;

bool PictureScaler::configure(int32_t width, int32_t height, PictureOrientation orientation, bool crFirst) {
  orientation.quarterTurns = ((orientation.quarterTurns % 4) + 4) % 4;
  if (width == m_width && height == m_height && orientation == m_orientation && m_work) {
    m_crFirst = crFirst;
    return true;
  }
  m_work.reset();
  m_picture.clear();
  m_width = m_height = 0;
  if (width < 2 || height < 2 || width % 2 != 0 || height % 2 != 0) return false;
  const int64_t luma = static_cast<int64_t>(width) * height;
  if (luma > std::numeric_limits<int32_t>::max() / 2) return false;
  // The decoded picture is scaled at its own orientation, then turned and mirrored.
  const bool sideways = orientation.sideways();
  uint8_t* planes[4] = {};
  int lines[4] = {};
  if (av_image_alloc(planes, lines, sideways ? height : width, sideways ? width : height, AV_PIX_FMT_YUV420P,
                     kWorkAlign) < 0)
    return false;
  m_work.reset(planes[0]);
  std::memcpy(m_workPlanes, planes, sizeof planes);
  std::memcpy(m_workLines, lines, sizeof lines);
  m_picture.assign(static_cast<size_t>(luma) * 3 / 2, 0);
  m_width = width;
  m_height = height;
  m_orientation = orientation;
  m_crFirst = crFirst;
  return true;
}

PictureScaler::Result PictureScaler::convert(const AVFrame* frame) {
  if (!m_work) return Result::kCannotConvert;
  const bool sideways = m_orientation.sideways();
  const int scaledWidth = sideways ? m_height : m_width;
  const int scaledHeight = sideways ? m_width : m_height;
  // The cached-context call frees the context it is given whenever it does not return it.
  m_scaler.reset(sws_getCachedContext(m_scaler.release(), frame->width, frame->height,
                                      static_cast<AVPixelFormat>(frame->format), scaledWidth, scaledHeight,
                                      AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!m_scaler) return Result::kCannotConvert;
  if (sws_scale(m_scaler.get(), frame->data, frame->linesize, 0, frame->height, m_workPlanes, m_workLines) <= 0)
    return Result::kSkipped;

  uint8_t* luma = m_picture.data();
  uint8_t* cb = luma + static_cast<size_t>(m_width) * m_height;
  uint8_t* cr = cb + static_cast<size_t>(m_width / 2) * (m_height / 2);
  if (m_crFirst) std::swap(cb, cr);
  OrientPicture(m_workPlanes[0], m_workLines[0], scaledWidth, scaledHeight, 1, m_orientation, luma, m_width);
  OrientPicture(m_workPlanes[1], m_workLines[1], scaledWidth / 2, scaledHeight / 2, 1, m_orientation, cb, m_width / 2);
  OrientPicture(m_workPlanes[2], m_workLines[2], scaledWidth / 2, scaledHeight / 2, 1, m_orientation, cr, m_width / 2);
  return Result::kConverted;
}

}  // namespace dsl
