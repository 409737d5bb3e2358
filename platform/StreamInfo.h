#pragma once

#include <cstdint>

#include "platform/DsTypes.h"

namespace dsl {

// What the layer tells about one audio or video stream of a file, in the
// file's own numbering. Sizes are as decoded (before any rounding).
struct StreamInfo {
  int fileIndex = -1;
  bool video = false;
  // A decoder for the stream's codec exists.
  bool decodable = false;
  int32_t width = 0;
  int32_t height = 0;
  int32_t channels = 0;
  int32_t sampleRate = 0;
  // Frames per second as the file states it; 0 when it states none.
  double frameRate = 0.0;
  // Seconds: the stream's own length, else the file's; -1 when neither is known.
  double lengthSeconds = -1.0;
  // One frame's duration, 100-ns units; 0 when unknown.
  REFERENCE_TIME avgTimePerFrame = 0;
};

}  // namespace dsl
