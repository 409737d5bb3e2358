#pragma once

#include <cstdint>
#include <memory>

#include "platform/DsTypes.h"

namespace dsl {
class MediaSample;
}

// Turns one frame of the video renderer's accepted subtype (YV12, IYUV, YUY2,
// UYVY, YVYU, AYUV, RGB32, RGB24; rows back to back, RGB bottom-up) into planar
// 4:2:0 in its own buffer: Y at 0, Cb at width x height, Cr at
// width x height x 5 / 4.
//
// Packed 4:2:2 keeps the chroma of the even rows only; AYUV averages chroma over
// 2x2 blocks; RGB goes through AYUV with the fixed-point matrix below. A frame
// shorter than its size needs, an AYUV or RGB frame of odd width or height, or
// an unknown subtype is not converted (convert answers false) and the buffer
// keeps the previous picture.
//
// Owned by the video renderer and used on its streaming thread only. Buffers
// are allocated once per format (the RGB scratch image at the first frame).
class VideoFrameConverter {
 public:
  VideoFrameConverter(uint32_t width, uint32_t height, const dsl::Guid& subtype);
  VideoFrameConverter(const VideoFrameConverter&) = delete;
  VideoFrameConverter& operator=(const VideoFrameConverter&) = delete;
  ~VideoFrameConverter();

  bool convert(const dsl::MediaSample* sample);
  // The same from bytes, for callers without a media sample.
  bool convert(const uint8_t* data, int64_t length);
  // Lays four plane pointers and line sizes over the output buffer.
  void fillPicture(uint8_t* planes[4], int32_t lineSizes[4]) const;

  uint32_t width() const { return m_width; }
  uint32_t height() const { return m_height; }
  const uint8_t* buffer() const { return m_buffer.get(); }
  size_t bufferSize() const { return m_bufferSize; }

 private:
  bool convertPlanar(const uint8_t* data, int64_t length, bool crFirst);
  bool convertPacked(const uint8_t* data, int64_t length, int y0, int y1, int cb, int cr);
  // AYUV bytes (V, U, Y, A per pixel) of the whole frame into the planes.
  void fromAyuv(const uint8_t* ayuv);
  bool convertRgb(const uint8_t* data, int64_t length, int bytesPerPixel);

  uint32_t m_width;
  uint32_t m_height;
  dsl::Guid m_subtype;
  uint32_t m_lumaStride;
  // The picture is the whole frame here; its size is kept beside the strides though nothing reads it.
  [[maybe_unused]] uint32_t m_pictureHeight;
  [[maybe_unused]] uint32_t m_pictureWidth;
  uint32_t m_chromaStride;
  uint32_t m_chromaHeight;
  uint32_t m_chromaWidth;
  uint8_t* m_y = nullptr;
  uint8_t* m_u = nullptr;
  uint8_t* m_v = nullptr;
  size_t m_bufferSize = 0;
  std::unique_ptr<uint8_t[]> m_buffer;
  std::unique_ptr<uint8_t[]> m_rgbScratch;
  size_t m_rgbScratchSize = 0;
};
