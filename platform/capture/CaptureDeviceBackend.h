#pragma once

#include <memory>
#include <vector>

#include "platform/capture/CaptureDevice.h"

namespace dsl {

// Where capture devices come from: the system's own (AvCaptureDeviceBackend)
// or a list declared by a test or a developer (VirtualCaptureDeviceBackend).
//
// The list of a kind is in a stable order, the same for listing names and for
// binding by position, so a position chosen from the names binds that device.
//
// One backend is current for the process; Install swaps it (tests put theirs
// in and the old one back). Current and Install may be called from any thread;
// a backend's own calls may too.
class CaptureDeviceBackend {
 public:
  enum class Kind { Video, Audio };

  virtual ~CaptureDeviceBackend() = default;
  virtual std::vector<CaptureDevice> list(Kind kind) = 0;

  // The system's devices until something else is installed.
  static std::shared_ptr<CaptureDeviceBackend> Current();
  // Makes `backend` current (null: the system's again) and returns the one it
  // replaced.
  static std::shared_ptr<CaptureDeviceBackend> Install(std::shared_ptr<CaptureDeviceBackend> backend);

 private:
  // The system's devices (AvCaptureDeviceBackend), where that backend is
  // defined, so that the two files never include each other.
  static std::shared_ptr<CaptureDeviceBackend> System();
};

}  // namespace dsl
