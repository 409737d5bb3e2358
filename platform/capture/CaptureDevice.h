#pragma once

#include <string>
#include <utility>
#include <vector>

namespace dsl {

// One capture device as the layer binds it: the name the user sees (the
// device's description), and what opens it: the demuxer's name ("v4l2",
// "alsa", "lavfi" for made-up test devices), the address the demuxer takes and
// any options it needs. A plain value.
struct CaptureDevice {
  std::string name;
  std::string format;
  std::string url;
  std::vector<std::pair<std::string, std::string>> options;
};

}  // namespace dsl
