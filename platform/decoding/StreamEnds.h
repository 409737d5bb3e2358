#pragma once

#include <cstdint>
#include <map>

#include "platform/DsTypes.h"

namespace dsl {

class AvInput;

// Where each stream of a file really ends, read from its packets rather than
// taken from what its header claims. A stream's end is its last packet's time
// plus that packet's duration, counted from the file's start
// (AvInput::startTime), as the file branch counts its frames.
//
// What it finds is only what the probe shows and counts progress with: no
// stream is ended or padded by it (SourceClock). Only a little of the tail of
// a file is read, so opening a file costs little, whatever its length:
// - files whose index lists every sample (MP4, MOV, 3GP) need no reading: the
//   index is the truth; nor do Ogg files, whose last page of each stream
//   records where it ends (the reader reads those pages when it opens);
// - containers whose packets carry their own time stamps and whose readers
//   find their way in from any byte (MPEG program and transport streams, ASF,
//   FLAC) are read from a byte position near their end, 256 KB before it and
//   then kMaxTailBytes (1 MB) before it, until every stream has shown a packet;
// - any other file is read from its last key frame, which its reader finds by
//   its index (Matroska's cues, an AVI's index) or by reading up to it, within
//   a budget of kMaxTailBytes read; a file of at most kMaxTailBytes in which a
//   stream did not reach the last key frame is read whole.
// Elsewhere a stream's end stays unknown. A packet whose time jumps away from
// both its neighbours (one damaged stamp) is not believed, so one wild stamp
// does not move an end.
//
// A recording whose clock starts afresh part way (recordings joined end to end)
// ends where its last part ends: the tail cannot tell that parts came before.
//
// Reads through the input's own demuxer, on the caller's thread; the read
// position is left anywhere, so a reader seeks before it reads again.
class StreamEnds {
 public:
  // The most bytes read to find the ends, wherever they are read from.
  static constexpr int64_t kMaxTailBytes = int64_t{1} << 20;

  // The ends found, by the stream's file index, in 100-ns units from the
  // file's start; a stream whose end was not found is missing.
  static std::map<int, REFERENCE_TIME> Find(AvInput& input);
  // Finds the ends and gives them to the input (AvInput::setStreamEnds).
  // Right after open only: it moves the read position, and a reader seeks
  // before it reads again.
  static void Measure(AvInput& input);
};

}  // namespace dsl
