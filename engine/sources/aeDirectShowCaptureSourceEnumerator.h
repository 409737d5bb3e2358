#pragma once

#include <string>
#include <vector>

#include "engine/runtime/aeLogger.h"
#include "engine/sources/aeAVCaptureSourceEnumerator.h"

class aeEngineContext;

// The capture-device list over the platform's devices (see CaptureRoutines):
// the names are the devices' descriptions, in the platform's order, which is
// also the order a capture source binds by. The constructor lists the devices
// once; refresh lists them again. One thread at a time.
class aeDirectShowCaptureSourceEnumerator : public aeAVCaptureSourceEnumerator {
 public:
  explicit aeDirectShowCaptureSourceEnumerator(aeEngineContext* context);
  ~aeDirectShowCaptureSourceEnumerator() override;

  void refresh() override;
  int32_t audioDeviceCount() override;
  int32_t videoDeviceCount() override;
  std::string videoDeviceName(int32_t index) override;
  std::string audioDeviceName(int32_t index) override;
  // "DEVICE FOUND : <name>" a line on standard output, per device.
  void printAudioDevices() override;
  void printVideoDevices() override;

 private:
  static std::string nameAt(const std::vector<std::string>& names, const std::string& autoName, int32_t index);
  static void print(const std::vector<std::string>& names);

  std::string m_auto;
  std::vector<std::string> m_audioNames;
  std::vector<std::string> m_videoNames;
  aeLogger m_logger{"aeDirectShowCaptureSourceEnumerator"};
};
