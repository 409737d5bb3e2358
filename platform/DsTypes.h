#pragma once

#include <cstdint>
#include <cstring>

// The vocabulary of the media graph layer: result codes, times, type
// identifiers and the format blocks that renderers read. The names are the ones
// the engine's renderers, sources and probe are written against; there is no
// COM behind them, only plain values.
namespace dsl {

using HRESULT = int32_t;
// 100-ns units.
using REFERENCE_TIME = int64_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT VFW_S_VIDEO_NOT_RENDERED = 0x00040257;
constexpr HRESULT VFW_S_AUDIO_NOT_RENDERED = 0x00040258;
constexpr HRESULT VFW_S_NOPREVIEWPIN = 0x0004027E;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);
constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80040227u);
constexpr HRESULT VFW_E_CANNOT_RENDER = static_cast<HRESULT>(0x80040218u);
constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209u);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = static_cast<HRESULT>(0x80040204u);
constexpr HRESULT VFW_E_UNKNOWN_FILE_TYPE = static_cast<HRESULT>(0x80040240u);
constexpr HRESULT VFW_E_MEDIA_TIME_NOT_SET = static_cast<HRESULT>(0x80040251u);
// The name is a pipe, a device, a directory or another special file.
constexpr HRESULT E_NOT_REGULAR_FILE = static_cast<HRESULT>(0x800700DEu);

inline bool Succeeded(HRESULT hr) { return hr >= 0; }
inline bool Failed(HRESULT hr) { return hr < 0; }

// WaitForCompletion without a limit.
constexpr int64_t INFINITE = -1;

// Event codes that WaitForCompletion hands back.
constexpr long EC_COMPLETE = 0x01;
constexpr long EC_USERABORT = 0x02;
constexpr long EC_ERRORABORT = 0x03;

constexpr REFERENCE_TIME kUnitsPerSecond = 10000000;

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};

  bool operator==(const Guid& other) const {
    return data1 == other.data1 && data2 == other.data2 && data3 == other.data3 &&
           std::memcmp(data4, other.data4, sizeof data4) == 0;
  }
  bool operator!=(const Guid& other) const { return !(*this == other); }
};

// Media subtypes made from a four-character code, as the platform numbers them.
constexpr Guid FourCcGuid(uint32_t fourcc) {
  return Guid{fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}
constexpr uint32_t FourCc(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

constexpr Guid GUID_NULL{};
constexpr Guid MEDIATYPE_Video = FourCcGuid(FourCc('v', 'i', 'd', 's'));
constexpr Guid MEDIATYPE_Audio = FourCcGuid(FourCc('a', 'u', 'd', 's'));
constexpr Guid MEDIATYPE_Interleaved = FourCcGuid(FourCc('i', 'a', 'v', 's'));
constexpr Guid MEDIASUBTYPE_PCM = FourCcGuid(0x00000001);
constexpr Guid MEDIASUBTYPE_YV12 = FourCcGuid(FourCc('Y', 'V', '1', '2'));
constexpr Guid MEDIASUBTYPE_IYUV = FourCcGuid(FourCc('I', 'Y', 'U', 'V'));
constexpr Guid MEDIASUBTYPE_YUY2 = FourCcGuid(FourCc('Y', 'U', 'Y', '2'));
constexpr Guid MEDIASUBTYPE_UYVY = FourCcGuid(FourCc('U', 'Y', 'V', 'Y'));
constexpr Guid MEDIASUBTYPE_YVYU = FourCcGuid(FourCc('Y', 'V', 'Y', 'U'));
constexpr Guid MEDIASUBTYPE_AYUV = FourCcGuid(FourCc('A', 'Y', 'U', 'V'));
constexpr Guid MEDIASUBTYPE_RGB32 = Guid{0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr Guid MEDIASUBTYPE_RGB24 = Guid{0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr Guid FORMAT_None = Guid{0x0F6417D6, 0xC318, 0x11D0, {0xA4, 0x3F, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
constexpr Guid FORMAT_VideoInfo = Guid{0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
constexpr Guid FORMAT_VideoInfo2 = Guid{0xF72A76A0, 0xEB0A, 0x11D0, {0xAC, 0xE4, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}};
constexpr Guid FORMAT_WaveFormatEx = Guid{0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
constexpr Guid PIN_CATEGORY_CAPTURE =
    Guid{0xFB6C4281, 0x0353, 0x11D1, {0x90, 0x5F, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}};
constexpr Guid PIN_CATEGORY_PREVIEW =
    Guid{0xFB6C4282, 0x0353, 0x11D1, {0x90, 0x5F, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}};

constexpr uint16_t WAVE_FORMAT_PCM = 1;

struct WaveFormatEx {
  uint16_t wFormatTag = 0;
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 0;
  uint16_t cbSize = 0;
};

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct BitmapInfoHeader {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  // Positive: rows bottom-up; negative: top-down.
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};

// Bytes of one row of a 24-bit bitmap: three a pixel, padded to four.
inline long BitmapRowBytes(long width) { return (width * 3 + 3) & ~3L; }
// The largest side a bitmap of ours may have; keeps its size arithmetic in range.
constexpr long kMaxBitmapSide = 16384;

struct VideoInfoHeader {
  Rect rcSource;
  Rect rcTarget;
  uint32_t dwBitRate = 0;
  uint32_t dwBitErrorRate = 0;
  REFERENCE_TIME AvgTimePerFrame = 0;
  BitmapInfoHeader bmiHeader;
};

}  // namespace dsl
