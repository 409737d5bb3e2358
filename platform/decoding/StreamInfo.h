#pragma once

#include <cstdint>

#include "platform/DsTypes.h"
#include "platform/decoding/PictureOrientation.h"
#include "platform/decoding/SourceClock.h"

namespace dsl {

// What the layer tells about one audio or video stream of a file, in the
// file's own numbering. A picture's size is as it is displayed: a picture the
// file says to turn a quarter turn has its decoded sides swapped.
struct StreamInfo {
  int fileIndex = -1;
  bool video = false;
  // A decoder for the stream's codec exists.
  bool decodable = false;
  int32_t width = 0;
  int32_t height = 0;
  // What brings the decoded picture to the way the file says to display it.
  PictureOrientation orientation;
  int32_t channels = 0;
  int32_t sampleRate = 0;
  // Frames per second as the file states it; 0 when it states none.
  double frameRate = 0.0;
  // Seconds: the stream's own length, else the file's, as the file claims it;
  // -1 when neither is known.
  double lengthSeconds = -1.0;
  // Seconds from the file's start to where the stream's packets really end
  // (StreamEnds); -1 when that was not looked for or could not be found.
  double endSeconds = -1.0;
  // One frame's duration, 100-ns units; 0 when unknown.
  REFERENCE_TIME avgTimePerFrame = 0;

  // The size its pictures are handed on at: planar 4:2:0 halves both sides for
  // its chroma, so each side is even: an odd side is scaled to one pixel less,
  // and a side of one pixel to two. 0 for a side the stream lacks.
  static int32_t HandedSide(int32_t side) { return side <= 0 ? 0 : side < 2 ? 2 : side & ~1; }
  int32_t handedWidth() const { return HandedSide(width); }
  int32_t handedHeight() const { return HandedSide(height); }

  // What the stream lasts, in seconds; -1 when unknown. The claim where it
  // agrees with the measured end, so that a file whose header tells the truth
  // is timed by it as it always was; the measured end where the claim is
  // wrong or missing; the claim where nothing was measured.
  double length() const {
    if (endSeconds < 0.0) return lengthSeconds;
    const double agreement = static_cast<double>(SourceClock::kMeasureAgreement) / static_cast<double>(kUnitsPerSecond);
    const bool agrees =
        lengthSeconds >= 0.0 && lengthSeconds - endSeconds <= agreement && endSeconds - lengthSeconds <= agreement;
    return agrees ? lengthSeconds : endSeconds;
  }
  bool lengthMeasured() const { return endSeconds >= 0.0; }
};

}  // namespace dsl
