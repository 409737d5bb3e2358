#pragma once

#include <cstdint>
#include <vector>

#include "platform/AvHandles.h"
#include "platform/decoding/PictureOrientation.h"

namespace dsl {

// Turns decoded pictures of any size and pixel format into planar 4:2:0 of one
// size with its rows back to back (Y, then both chroma planes of half the
// width and height), the layout the renderers take, and turns and mirrors them
// as the stream says to display them.
//
// The scaler works in whole vector registers: it writes past the end of a row
// and reads past the end of a narrow one. So it never writes into the handed
// picture itself: it scales into a picture of its own whose rows have an
// aligned, padded stride, and the rows are then copied out, turned and
// mirrored on the way when they must be. Both pictures are allocated once per
// size, never per frame.
//
// Used by one streaming thread.
class PictureScaler {
 public:
  enum class Result { kConverted, kSkipped, kCannotConvert };

  PictureScaler();
  ~PictureScaler();
  PictureScaler(const PictureScaler&) = delete;
  PictureScaler& operator=(const PictureScaler&) = delete;

  // The handed picture: width x height (even, at least 2 a side, as displayed),
  // reached from the decoded picture by `orientation`; crFirst lays Cr before
  // Cb (YV12). False when the size cannot be held.
  bool configure(int32_t width, int32_t height, PictureOrientation orientation, bool crFirst);
  // Scales `frame`, of whatever size and format, into the handed picture.
  // kSkipped: the scaler produced nothing for it; kCannotConvert: no scaler
  // takes its format.
  Result convert(const AVFrame* frame);

  uint8_t* data() { return m_picture.data(); }
  int32_t size() const { return static_cast<int32_t>(m_picture.size()); }

 private:
  int32_t m_width = 0;
  int32_t m_height = 0;
  PictureOrientation m_orientation;
  bool m_crFirst = false;
  // The scaled picture, still as decoded.
  AvPtr<uint8_t> m_work;
  uint8_t* m_workPlanes[4] = {};
  int m_workLines[4] = {};
  std::vector<uint8_t> m_picture;
  AvPtr<SwsContext> m_scaler;
};

// Copies a picture of width x height pixels of `pixelBytes` bytes each, turned
// and mirrored as `orientation` says: an odd number of quarter turns swaps its
// sides. A stride may be negative (rows stored bottom-up).
void OrientPicture(const uint8_t* from, int fromStride, int width, int height, int pixelBytes,
                   PictureOrientation orientation, uint8_t* to, int toStride);

}  // namespace dsl
