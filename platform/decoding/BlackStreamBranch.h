#pragma once

#include "platform/decoding/StreamBranch.h"

namespace dsl {

// The black-video source's branch: black frames of the connected size at 25
// frames per second, from the window's start until its stop (or until the
// renderer ends the stream or the graph aborts).
//
// Beside a file's streams, as the picture of an audio-only job, it follows
// them (its graph joins it to their StreamPace as a stream that ends nothing):
// each frame waits until the sound has been read to the frame's end, and the
// first frame that would outlast the sound is not made (the encoders show the
// last frame for one more, so the picture ends within a frame of the sound),
// wherever the sound really ends.
class BlackStreamBranch : public StreamBranch {
 public:
  using StreamBranch::StreamBranch;
  // Joins here, while the thread can still call stream().
  ~BlackStreamBranch() override { join(); }

 protected:
  void stream() override;
};

}  // namespace dsl
