#pragma once

#include <cstdint>

#include "engine/sources/aeAVSource.h"

// A source that takes its input live from a video and an audio capture device,
// with a live preview window of its own.
//
// Device indexes: -1 = none of that kind; 0 = "Auto", the first device of the
// kind; n >= 1 = the n-th device in the order of the device list. build binds
// the devices and makes the renderers; startPreview shows the picture without
// encoding; run captures into the renderers (a running preview is stopped and
// taken down first); stop ends the capture and fixes its duration.
class aeAVCaptureSource : public aeAVSource {
 public:
  virtual void setAudioDeviceIndex(int32_t index) = 0;
  virtual int32_t audioDeviceIndex() = 0;
  virtual void setVideoDeviceIndex(int32_t index) = 0;
  virtual int32_t videoDeviceIndex() = 0;
  virtual void build() = 0;
  virtual void clearPreviewOption() = 0;
  virtual void showAudioDeviceSettings() = 0;
  virtual void showVideoDeviceSettings() = 0;
  virtual void startPreview() = 0;
  virtual void stopPreview() = 0;
  virtual bool isPreviewing() = 0;
  virtual bool isCapturing() = 0;
  virtual void setPreviewEnabled(bool enabled) = 0;
  virtual bool previewEnabled() = 0;
  virtual void setAudioPreviewEnabled(bool enabled) = 0;
  virtual bool audioPreviewEnabled() = 0;
  virtual void setPreviewOnly(bool only) = 0;
  virtual bool previewOnly() = 0;
};
