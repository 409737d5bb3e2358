#pragma once

#include "platform/StreamBranch.h"

namespace dsl {

// The black-video source's branch: black frames of the connected size at 25
// frames per second, from the window's start until its stop (or until the
// renderer ends the stream or the graph aborts).
//
// Following the pace of a sound (setFollowsPace), as the picture of an
// audio-only job does, it ends with that sound instead: each frame waits
// until the sound has been handed on to the frame's end, and the first frame
// that would outlast the sound is not made (the encoders show the last frame
// for one more, so the picture ends within a frame of the sound). A stop that is only
// the probe's finding (Window::stopIsHint) then ends nothing: the sound, read
// to its real end, says where the picture ends.
class BlackStreamBranch : public StreamBranch {
 public:
  using StreamBranch::StreamBranch;
  // Joins here, while the thread can still call stream().
  ~BlackStreamBranch() override { join(); }

  // Set by the graph before start(); the pace outlives the branch.
  void setFollowsPace(StreamPace* pace) { m_follows = pace; }

 protected:
  void stream() override;

 private:
  StreamPace* m_follows = nullptr;
};

}  // namespace dsl
