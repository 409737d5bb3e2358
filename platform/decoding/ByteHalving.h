#pragma once

#include <cstdint>
#include <functional>

namespace dsl {

class AvInput;

// Seeking in a file whose reader, without an index that reaches a time,
// finds it by reading on from the last place it knows, through the whole file
// if need be: an FLV file, and a Matroska or WebM file written without cues.
// Their readable units carry their own times (an FLV tag its stamp, a Matroska
// cluster its timecode), so the stretch of bytes in which a time lies is
// halved, by the time of the unit found at or after its middle, until it is
// small, and reading starts at its beginning. A Matroska reader is given the
// units found as the index its file lacks, and seeks by them.
//
// Where reading starts is only near the time: the caller judges what decodes
// from there, and seeks again further back when that went past a key frame.
//
// Stateless; called on the thread that reads the file. Its own reads go to
// the file's descriptor, a little at a time (the reader's buffer would read
// a large piece at every step), and leave the reader's position alone.
class ByteHalving {
 public:
  // Whether the reader of `input` finds `at` (AV_TIME_BASE units, on the
  // file's own stamps) on its own, by an index that reaches it or by
  // halving of its own. Reads the head of a Matroska file, to see whether it
  // names cues.
  static bool ReaderFinds(const AvInput& input, int64_t at);
  // Seeks `input`'s reader near `at` by halving; the library's code, negative when it
  // could not. `goOn` is asked before each step: false stops the halving,
  // and reading starts where it had come to.
  static int Seek(const AvInput& input, int64_t at, const std::function<bool()>& goOn);
};

}  // namespace dsl
