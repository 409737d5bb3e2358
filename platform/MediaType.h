#pragma once

#include <cstdint>
#include <vector>

#include "platform/DsTypes.h"

namespace dsl {

// A media type as offered to a renderer while connecting: major type, subtype,
// format type, the fixed-size flag with the sample size, and the format block
// (a WaveFormatEx or a VideoInfoHeader, by the format type). A plain value.
class MediaType {
 public:
  Guid majortype;
  Guid subtype;
  Guid formattype = FORMAT_None;
  bool bFixedSizeSamples = false;
  uint32_t lSampleSize = 0;
  std::vector<uint8_t> format;

  // 16-bit interleaved PCM; the sample size is one frame (2 bytes a channel).
  static MediaType AudioPcm(int32_t channels, int32_t sampleRate);
  // An uncompressed picture of one of the planar or packed subtypes, rows back
  // to back, with rcSource covering the whole picture and a positive height.
  static MediaType Video(const Guid& subtype, int32_t width, int32_t height, REFERENCE_TIME avgTimePerFrame);

  // The format block read as its type names it; false when the format type is
  // another or the block is too short.
  bool waveFormat(WaveFormatEx* out) const;
  bool videoInfo(VideoInfoHeader* out) const;
};

}  // namespace dsl
