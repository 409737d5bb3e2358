/*
 * Lists the machine's capture devices through the device library. For a kind, it picks the
 * demuxer: v4l2 for pictures, alsa for sound. It asks that demuxer for its sources and turns each
 * named source into a CaptureDevice that opens through the same demuxer. It also supplies
 * System(), the backend that Current() falls back on.
 */
#include "platform/capture/AvCaptureDeviceBackend.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
}

#include "platform/capture/CaptureInput.h"

namespace dsl {

std::vector<CaptureDevice> AvCaptureDeviceBackend::list(Kind kind) {
  CaptureInput::initLibrary();
  std::vector<CaptureDevice> devices;
  const char* format = kind == Kind::Video ? "v4l2" : "alsa";
  const AVInputFormat* input = av_find_input_format(format);
  if (!input) return devices;
  AVDeviceInfoList* found = nullptr;
  // Fails (and lists nothing) where the system has no such devices at all.
  if (avdevice_list_input_sources(input, nullptr, nullptr, &found) < 0 || !found) {
    // Freed on the failing path too, since a failed call may still leave a list behind.
    avdevice_free_list_devices(&found);
    return devices;
  }
  for (int i = 0; i < found->nb_devices; ++i) {
    const AVDeviceInfo* info = found->devices[i];
    if (!info || !info->device_name) continue;
    const std::string name = info->device_name;
    if (kind == Kind::Audio && name == "null") continue;
    CaptureDevice device;
    // An empty or missing description falls back to the device's own name, which stays the url in
    // either case.
    device.name = info->device_description && *info->device_description ? info->device_description : name;
    device.format = format;
    device.url = name;
    devices.push_back(std::move(device));
  }
  avdevice_free_list_devices(&found);
  return devices;
}

std::shared_ptr<CaptureDeviceBackend> CaptureDeviceBackend::System() {
  return std::make_shared<AvCaptureDeviceBackend>();
}

}  // namespace dsl
