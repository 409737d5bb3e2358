/*
 * Builds the connected media types a branch offers its renderer, and reads their format blocks
 * back. Each factory fills a WaveFormatEx or VideoInfoHeader, copies its bytes into the type's
 * format block with Block, and sets the fixed sample size from it. waveFormat and videoInfo copy
 * those bytes back out after checking the format type and the block's length.
 */
#include "platform/MediaType.h"

#include <cstring>

namespace dsl {

namespace {

// Bits per pixel, used to size a picture. The packed 4:2:2 subtypes take 16, and any subtype not
// listed takes 12, the size of planar 4:2:0.
int32_t BitsPerPixel(const Guid& subtype) {
  if (subtype == MEDIASUBTYPE_RGB32 || subtype == MEDIASUBTYPE_AYUV) return 32;
  if (subtype == MEDIASUBTYPE_RGB24) return 24;
  if (subtype == MEDIASUBTYPE_YUY2 || subtype == MEDIASUBTYPE_UYVY || subtype == MEDIASUBTYPE_YVYU) return 16;
  return 12;
}

template <class T>
std::vector<uint8_t> Block(const T& value) {
  std::vector<uint8_t> bytes(sizeof(T));
  std::memcpy(bytes.data(), &value, sizeof(T));
  return bytes;
}

}  // namespace

MediaType MediaType::AudioPcm(int32_t channels, int32_t sampleRate) {
  WaveFormatEx wave;
  wave.wFormatTag = WAVE_FORMAT_PCM;
  wave.nChannels = static_cast<uint16_t>(channels);
  wave.nSamplesPerSec = static_cast<uint32_t>(sampleRate);
  wave.wBitsPerSample = 16;
  // Two bytes per sample for each channel: stereo at 48000 Hz gives a block of 4 and 192000 bytes
  // a second.
  wave.nBlockAlign = static_cast<uint16_t>(channels * 2);
  wave.nAvgBytesPerSec = wave.nSamplesPerSec * wave.nBlockAlign;

  MediaType type;
  type.majortype = MEDIATYPE_Audio;
  type.subtype = MEDIASUBTYPE_PCM;
  type.formattype = FORMAT_WaveFormatEx;
  type.bFixedSizeSamples = true;
  type.lSampleSize = wave.nBlockAlign;
  type.format = Block(wave);
  return type;
}

MediaType MediaType::Video(const Guid& subtype, int32_t width, int32_t height, REFERENCE_TIME avgTimePerFrame) {
  VideoInfoHeader info;
  info.rcSource = Rect{0, 0, width, height};
  info.rcTarget = info.rcSource;
  info.AvgTimePerFrame = avgTimePerFrame;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biBitCount = static_cast<uint16_t>(BitsPerPixel(subtype));
  info.bmiHeader.biCompression = subtype.data1;
  // Multiplied in 64 bits before the divide so that a large picture cannot overflow int32: 1920 by
  // 1080 at 12 bits gives 3110400 bytes.
  info.bmiHeader.biSizeImage =
      static_cast<uint32_t>(static_cast<int64_t>(width) * height * info.bmiHeader.biBitCount / 8);

  MediaType type;
  type.majortype = MEDIATYPE_Video;
  type.subtype = subtype;
  type.formattype = FORMAT_VideoInfo;
  type.bFixedSizeSamples = true;
  type.lSampleSize = info.bmiHeader.biSizeImage;
  type.format = Block(info);
  return type;
}

bool MediaType::waveFormat(WaveFormatEx* out) const {
  if (formattype != FORMAT_WaveFormatEx || format.size() < sizeof(WaveFormatEx) || !out) return false;
  std::memcpy(out, format.data(), sizeof(WaveFormatEx));
  return true;
}

bool MediaType::videoInfo(VideoInfoHeader* out) const {
  if (formattype != FORMAT_VideoInfo || format.size() < sizeof(VideoInfoHeader) || !out) return false;
  std::memcpy(out, format.data(), sizeof(VideoInfoHeader));
  return true;
}

}  // namespace dsl
