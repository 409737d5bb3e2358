#pragma once

#include <mutex>

#include "platform/capture/CaptureDeviceBackend.h"

namespace dsl {

// Devices declared by hand: for tests and for trying capture on a machine
// without a camera. Each is a CaptureDevice like the system's, usually a
// generated picture or tone ("lavfi"), or a real input such as ALSA's "null".
//
// TestCamera and TestMicrophone make devices that deliver in real time, as a
// real camera and microphone do. A device that delivers picture and sound in
// one stream, as a DV camera does, can be a DV file (format "dv"): it is read
// as fast as it is taken and ends with the file.
class VirtualCaptureDeviceBackend : public CaptureDeviceBackend {
 public:
  std::vector<CaptureDevice> list(Kind kind) override;
  void add(Kind kind, CaptureDevice device);

  static CaptureDevice TestCamera(const std::string& name, int width, int height, const std::string& rate);
  // One tone per channel, an eighth of full scale: 440 Hz for mono; 440, 660,
  // 880 Hz ... for more.
  static CaptureDevice TestMicrophone(const std::string& name, int sampleRate, int channels);

 private:
  std::mutex m_lock;
  std::vector<CaptureDevice> m_video;
  std::vector<CaptureDevice> m_audio;
};

}  // namespace dsl
