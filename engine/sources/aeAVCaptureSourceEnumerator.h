#pragma once

#include <cstdint>
#include <string>

// The capture devices by name, one list per kind, for a dialog that lets the
// user pick one of each. Position 0 of each kind is "Auto" (the first device);
// position n >= 1 is the n-th device, the same position a capture source binds.
// A position outside 0 .. count - 1 names nothing and gives "".
class aeAVCaptureSourceEnumerator {
 public:
  virtual ~aeAVCaptureSourceEnumerator() = default;
  virtual void refresh() = 0;
  virtual int32_t audioDeviceCount() = 0;
  virtual int32_t videoDeviceCount() = 0;
  virtual std::string videoDeviceName(int32_t index) = 0;
  virtual std::string audioDeviceName(int32_t index) = 0;
  virtual void printAudioDevices() = 0;
  virtual void printVideoDevices() = 0;
};
