#pragma once

#include <memory>

#include "platform/capture/CaptureDeviceBackend.h"
#include "platform/capture/VirtualCaptureDeviceBackend.h"
#include "tests/support/FfmpegTools.h"

// For the life of the object, the process's capture devices are the ones a test
// declares (none at first); the previous backend comes back afterwards.
class ScopedCaptureDevices {
 public:
  using Kind = dsl::CaptureDeviceBackend::Kind;

  ScopedCaptureDevices()
      : m_backend(std::make_shared<dsl::VirtualCaptureDeviceBackend>()),
        m_previous(dsl::CaptureDeviceBackend::Install(m_backend)) {}
  ~ScopedCaptureDevices() { dsl::CaptureDeviceBackend::Install(m_previous); }
  ScopedCaptureDevices(const ScopedCaptureDevices&) = delete;
  ScopedCaptureDevices& operator=(const ScopedCaptureDevices&) = delete;

  void addCamera(const std::string& name, int width, int height, const std::string& rate) {
    m_backend->add(Kind::Video, dsl::VirtualCaptureDeviceBackend::TestCamera(name, width, height, rate));
  }
  // A DV camera: a PAL DV stream of picture and 48 kHz sound, `seconds` long,
  // written to `path`.
  void addDvCamera(const std::string& name, const std::string& path, double seconds = 2.0) {
    m_backend->add(Kind::Video, DvDevice(name, path, seconds));
  }
  static dsl::CaptureDevice DvDevice(const std::string& name, const std::string& path, double seconds = 2.0) {
    const std::string length = std::to_string(seconds);
    RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -t " +
               length + " -target pal-dv '" + path + "'");
    return dsl::CaptureDevice{name, "dv", path, {}};
  }
  void addMicrophone(const std::string& name, int sampleRate = 44100, int channels = 2) {
    m_backend->add(Kind::Audio, dsl::VirtualCaptureDeviceBackend::TestMicrophone(name, sampleRate, channels));
  }
  void add(Kind kind, dsl::CaptureDevice device) { m_backend->add(kind, std::move(device)); }

 private:
  std::shared_ptr<dsl::VirtualCaptureDeviceBackend> m_backend;
  std::shared_ptr<dsl::CaptureDeviceBackend> m_previous;
};
