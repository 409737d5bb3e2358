#pragma once

#include "platform/StreamBranch.h"

namespace dsl {

// The black-video source's branch: black frames of the connected size at 25
// frames per second, from the window's start until its stop (or until the
// renderer ends the stream or the graph aborts).
class BlackStreamBranch : public StreamBranch {
 public:
  using StreamBranch::StreamBranch;
  // Joins here, while the thread can still call stream().
  ~BlackStreamBranch() override { join(); }

 protected:
  void stream() override;
};

}  // namespace dsl
