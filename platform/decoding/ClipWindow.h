#pragma once

#include "platform/DsTypes.h"

namespace dsl {

// The part of a source a job encodes. It is made once per job, from the ends
// the user typed (SourceClock::Window), and carried down as it is: to the
// source, the graph, every branch and the renderers. Times are 100-ns units of
// media time, from the source's first time stamp; kNoEnd, and nothing else,
// says that the window runs to the source's end.
struct ClipWindow {
  static constexpr REFERENCE_TIME kNoEnd = INT64_MAX;

  REFERENCE_TIME start = 0;
  REFERENCE_TIME end = kNoEnd;

  bool hasEnd() const { return end != kNoEnd; }
  bool operator==(const ClipWindow& other) const { return start == other.start && end == other.end; }
};

}  // namespace dsl
