#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/runtime/aeEvent.h"
#include "engine/runtime/aeLogger.h"
#include "engine/sources/aeAVCaptureSource.h"
#include "engine/sources/aeAbstractDirectShowAVSource.h"
#include "frameWellCommon/Status.h"

namespace dsl {
class BaseFilter;
class CaptureFilter;
class MediaType;
class StreamConfig;
}  // namespace dsl

class PreviewWindow;

// The capture source: a video and an audio capture device, bound by their
// positions in the device list, feeding the same two renderers as a file
// source, so encoders connect to it as to a file. Live input is stamped by
// the devices, so encoders take frames by their time stamps and fill gaps in
// the sound (policies 1 and 1).
//
// States: idle -> built (devices bound, renderers made) -> previewing (preview
// graph running) or capturing (capture graph running) -> stopped (duration
// known, "sourceDurationSetEvent" set). A device that is not there leaves its
// part unconnected: its renderer starts and ends at once, so its encoders are
// never left waiting. A device that cannot be opened when the capture starts,
// or stops delivering, ends the capture's streams; result() then says so.
//
// The preview: the camera's picture in the preview window and, with audio
// preview on, the sound on the default sound output (while capturing, beside
// what the encoders get). Where no sound output can be opened the preview is
// silent; nothing else changes.
//
// Threads: build, the preview calls and run on the thread that drives the
// capture; stop from any thread at any time (before run it does nothing);
// waitForCompletion from any number of threads: it returns at once when no
// capture was started, else once the capture was stopped (by stop, or by
// itself when every device stopped delivering). One lock orders run, stop and
// the preview calls.
class aeDirectShowAVCaptureSource : public aeAVCaptureSource, public aeAbstractDirectShowAVSource {
 public:
  explicit aeDirectShowAVCaptureSource(aeEngineContext* context);
  ~aeDirectShowAVCaptureSource() override;

  int32_t progressPercent() override { return -1; }
  double duration() override { return m_duration.load(); }
  VideoSampleDistributor* videoDistributor() override;
  bool hasVideo() override;
  AudioSampleDistributor* audioDistributor() override;
  bool hasAudio() override;
  void run() override;
  void stop() override;
  void waitForCompletion() override;
  bool waitForCompletionFor(int64_t milliseconds) override;
  int32_t defaultVideoRatePolicy() override { return 1; }
  int32_t defaultAudioGapPolicy() override { return 1; }
  double currentPosition() override { return 0.0; }
  double clipEnd() override { return -1; }
  double clipStart() override { return -1; }

  void setAudioDeviceIndex(int32_t index) override { m_audioDeviceIndex = index; }
  int32_t audioDeviceIndex() override { return m_audioDeviceIndex; }
  void setVideoDeviceIndex(int32_t index) override { m_videoDeviceIndex = index; }
  int32_t videoDeviceIndex() override { return m_videoDeviceIndex; }
  void build() override;
  // A usage error (std::logic_error) while the graph runs.
  void clearPreviewOption() override;
  void showAudioDeviceSettings() override;
  void showVideoDeviceSettings() override;
  void startPreview() override;
  void stopPreview() override;
  bool isPreviewing() override { return m_previewing.load(); }
  bool isCapturing() override { return m_capturing.load(); }
  void setPreviewEnabled(bool enabled) override { m_previewEnabled = enabled; }
  bool previewEnabled() override { return m_previewEnabled; }
  void setAudioPreviewEnabled(bool enabled) override { m_audioPreviewEnabled = enabled; }
  bool audioPreviewEnabled() override { return m_audioPreviewEnabled; }
  void setPreviewOnly(bool only) override { m_previewOnly = only; }
  bool previewOnly() override { return m_previewOnly; }

  void prepareGraph() override { m_graphPrepared = true; }

  // Ok, or what went wrong with a device while capturing.
  Status result() const;
  // The same, as every source tells it.
  Status status() override { return result(); }
  bool isDv() const { return m_dv; }
  bool hasVbiOrCaptionPin() const { return m_hasVbiOrCaptionPin; }
  bool noPreviewPin() const { return m_noPreviewPin; }
  dsl::CaptureFilter* videoCaptureFilter() const { return m_videoCapture; }
  dsl::CaptureFilter* audioCaptureFilter() const { return m_audioCapture; }
  aeEvent& sourceDurationSetEvent() { return m_sourceDurationSetEvent; }
  // Bytes of sound the sound preview has played on the default output since
  // it was last connected; 0 without one, or when no output could be opened.
  int64_t soundPreviewBytesPlayed();

  // The capture format's frames per second: 10,000,000 / AvgTimePerFrame in
  // whole frames, for a VideoInfo format block; 0 when the format states none.
  static int64_t frameRateOf(const dsl::MediaType& format);

 private:
  void preparePreview();
  void renderVideoPreview();
  void renderAudioPreview();
  void connectCapture();
  void disconnectAll();
  void stopPreviewWindow();

  int32_t m_audioDeviceIndex = -1;
  int32_t m_videoDeviceIndex = -1;
  PreviewWindow* m_previewWindow;
  bool m_previewEnabled = false;
  bool m_audioPreviewEnabled = false;
  bool m_previewPrepared = false;
  bool m_noPreviewPin = false;
  std::atomic<bool> m_previewing{false};
  bool m_captureConnected = false;
  std::atomic<bool> m_capturing{false};
  bool m_hasVbiOrCaptionPin = false;
  bool m_previewOnly = false;
  bool m_dv = false;
  // The DV splitters' discard-alternate-frames options; there is no DV splitter here to set.
  [[maybe_unused]] bool m_captureDiscardAlternate = true;
  [[maybe_unused]] bool m_previewDiscardAlternate = true;
  int32_t m_dvDecoderDisplay = 0;
  // DV splitters have no counterpart here: these stay null, and a DV device's
  // own outputs are rendered instead.
  dsl::BaseFilter* m_captureDvSplitter = nullptr;
  dsl::BaseFilter* m_previewDvSplitter = nullptr;
  // The graph owns the capture filters; the interfaces are theirs.
  dsl::CaptureFilter* m_videoCapture = nullptr;
  void* m_videoCompression = nullptr;
  dsl::StreamConfig* m_videoStreamConfig = nullptr;
  dsl::CaptureFilter* m_audioCapture = nullptr;
  dsl::StreamConfig* m_audioStreamConfig = nullptr;
  std::atomic<double> m_duration{-1.0};
  aeEvent m_sourceDurationSetEvent{false, "sourceDurationSetEvent"};
  aeLogger m_captureLogger{"aeDirectShowAVCaptureSource"};

  bool m_built = false;
  bool m_previewWindowStarted = false;
  std::atomic<bool> m_captureStarted{false};
  std::mutex m_controlLock;
};
