#include "platform/capture/VirtualCaptureDeviceBackend.h"

namespace dsl {

std::vector<CaptureDevice> VirtualCaptureDeviceBackend::list(Kind kind) {
  std::lock_guard<std::mutex> guard(m_lock);
  return kind == Kind::Video ? m_video : m_audio;
}

void VirtualCaptureDeviceBackend::add(Kind kind, CaptureDevice device) {
  std::lock_guard<std::mutex> guard(m_lock);
  (kind == Kind::Video ? m_video : m_audio).push_back(std::move(device));
}

CaptureDevice VirtualCaptureDeviceBackend::TestCamera(const std::string& name, int width, int height,
                                                      const std::string& rate) {
  CaptureDevice device;
  device.name = name;
  device.format = "lavfi";
  device.url = "testsrc=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=" + rate + ",realtime";
  return device;
}

CaptureDevice VirtualCaptureDeviceBackend::TestMicrophone(const std::string& name, int sampleRate, int channels) {
  CaptureDevice device;
  device.name = name;
  device.format = "lavfi";
  // A tone per channel, so a mixed-up channel order would show.
  std::string url = "sine=frequency=440:sample_rate=" + std::to_string(sampleRate);
  if (channels == 2) {
    url = "sine=frequency=440:sample_rate=" + std::to_string(sampleRate) +
          "[l];sine=frequency=660:sample_rate=" + std::to_string(sampleRate) + "[r];[l][r]amerge=inputs=2";
  } else if (channels > 2) {
    // Tones 220 Hz apart at the same level. The layout is the usual one of
    // the count (4.0, 5.1, ...) and, for counts that have none, no positions
    // at all.
    url = "aevalsrc=";
    for (int c = 0; c < channels; ++c)
      url += (c > 0 ? "|" : "") + std::string("0.125*sin(2*PI*") + std::to_string(440 + 220 * c) + "*t)";
    url += ":sample_rate=" + std::to_string(sampleRate);
  }
  device.url = url + ",arealtime";
  return device;
}

}  // namespace dsl
