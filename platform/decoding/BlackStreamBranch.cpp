/*
 * Delivers black 4:2:0 pictures, one every kBlackFrameTime, from the start of the branch's window
 * until the window ends, until the next picture would outlast the paced sound or the graph stops,
 * or until a delivery fails.
 */
#include "platform/decoding/BlackStreamBranch.h"

#include <cstring>
#include <vector>

#include "platform/decoding/SourceFilter.h"
#include "platform/decoding/StreamPace.h"

namespace dsl {

void BlackStreamBranch::stream() {
  VideoInfoHeader info;
  if (!type().videoInfo(&info)) return;
  const int32_t width = info.rcSource.right;
  const int32_t height = info.rcSource.bottom;
  // Each chroma plane has half the width and half the height, so a side below 2 gives no frames.
  if (width < 2 || height < 2) return;
  const size_t luma = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Video-range black: luma 16, neutral chroma.
  std::vector<uint8_t> frame(luma * 3 / 2, 128);
  std::memset(frame.data(), 16, luma);

  const REFERENCE_TIME step = SourceFilter::kBlackFrameTime;
  for (int64_t i = 0;; ++i) {
    const REFERENCE_TIME at = window().start + i * step;
    if (window().hasEnd() && SourceClock::StartsPast(at, window().end)) return;
    // A frame that would outlast the sound, or the graph stopped: no more frames.
    if (hasPace() && SourceClock::Outlasts(at + step, keepPace(SourceClock::kNoTime, at + step, false))) return;
    // Timestamps are delivered relative to the window's start, so the first frame spans 0 to one
    // step.
    const REFERENCE_TIME relative = at - window().start;
    if (!deliver(frame.data(), static_cast<int32_t>(frame.size()), relative, relative + step)) return;
  }
}

}  // namespace dsl
