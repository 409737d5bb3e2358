#pragma once

#include <string>

#include "platform/DsTypes.h"

namespace dsl {

// Writes a still picture as a JPEG file through the decoding library's own
// MJPEG encoder: the picture goes to planar 4:2:0 in the full (JPEG) range and
// is encoded as one frame at 4,000,000 bits per second.
//
// `bitmap` is what MediaDet::GetBitmapBits gives: a 24-bit BitmapInfoHeader
// followed by its rows (bottom-up for a positive height), `size` bytes in all.
// S_OK once the whole file is written; E_INVALIDARG for a bitmap that is not
// such a picture; E_FAIL when encoding or writing failed, and then no file is
// left at `path`. The path is always a local file name, never a protocol.
// Any thread; calls share nothing.
class JpegWriter {
 public:
  static HRESULT WriteBitmap(const char* bitmap, long size, const std::string& path);
};

}  // namespace dsl
