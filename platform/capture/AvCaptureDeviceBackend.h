#pragma once

#include "platform/capture/CaptureDeviceBackend.h"

namespace dsl {

// The machine's own capture devices, as the device library lists them: video
// from Video4Linux2, sound from ALSA. ALSA's "null" device (silence, present on
// every machine) is left out: it captures nothing a user would choose. Devices
// come in the library's order, which follows the system's own.
class AvCaptureDeviceBackend : public CaptureDeviceBackend {
 public:
  std::vector<CaptureDevice> list(Kind kind) override;
};

}  // namespace dsl
