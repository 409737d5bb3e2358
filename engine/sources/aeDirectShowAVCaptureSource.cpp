#include "engine/sources/aeDirectShowAVCaptureSource.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "engine/sources/CaptureRoutines.h"
#include "engine/sources/DirectShowAudioSource.h"
#include "engine/sources/DirectShowVideoSource.h"
#include "engine/sources/PreviewWindow.h"
#include "platform/MediaType.h"
#include "platform/capture/CaptureFilter.h"
#include "platform/capture/CaptureTypes.h"
#include "platform/graph/AudioRenderer.h"
#include "platform/graph/CaptureGraphBuilder.h"
#include "platform/graph/FilterGraph.h"

namespace {

// A capture format block shorter than a whole VideoInfo header states no rate.
constexpr size_t kMinVideoInfoBytes = sizeof(dsl::VideoInfoHeader);
static_assert(kMinVideoInfoBytes == 88, "a VideoInfo header is 88 bytes");

}  // namespace

aeDirectShowAVCaptureSource::aeDirectShowAVCaptureSource(aeEngineContext* context)
    : aeAbstractDirectShowAVSource(context), m_previewWindow(&PreviewWindow::instance()) {}

aeDirectShowAVCaptureSource::~aeDirectShowAVCaptureSource() {
  std::lock_guard<std::mutex> guard(m_controlLock);
  // The preview shows a renderer of this graph: it goes first.
  stopPreviewWindow();
  if (m_graph) m_graph->Stop();
}

int64_t aeDirectShowAVCaptureSource::frameRateOf(const dsl::MediaType& format) {
  if (format.formattype != dsl::FORMAT_VideoInfo && format.formattype != dsl::FORMAT_VideoInfo2) return 0;
  if (format.format.size() < kMinVideoInfoBytes) return 0;
  // AvgTimePerFrame lies at the same place in both format blocks.
  dsl::REFERENCE_TIME frameTime = 0;
  std::memcpy(&frameTime, format.format.data() + offsetof(dsl::VideoInfoHeader, AvgTimePerFrame), sizeof frameTime);
  // A device that states no frame time states no rate.
  if (frameTime <= 0) return 0;
  return dsl::kUnitsPerSecond / frameTime;
}

VideoSampleDistributor* aeDirectShowAVCaptureSource::videoDistributor() {
  return aeAbstractDirectShowAVSource::videoDistributor();
}
bool aeDirectShowAVCaptureSource::hasVideo() { return hasVideoRenderer(); }
AudioSampleDistributor* aeDirectShowAVCaptureSource::audioDistributor() {
  return aeAbstractDirectShowAVSource::audioDistributor();
}
bool aeDirectShowAVCaptureSource::hasAudio() { return hasAudioRenderer(); }

void aeDirectShowAVCaptureSource::build() {
  std::lock_guard<std::mutex> guard(m_controlLock);
  // Once: encoders may already hold the renderers made here.
  if (m_videoCapture || m_audioCapture || m_built) return;
  m_built = true;
  createGraph();

  if (m_videoDeviceIndex != -1) {
    std::unique_ptr<dsl::CaptureFilter> video =
        findCaptureDevice(dsl::CLSID_VideoInputDeviceCategory, m_videoDeviceIndex == 0 ? 1 : m_videoDeviceIndex);
    if (video) {
      m_videoCapture = video.get();
      // The graph holds the filter from here on.
      if (dsl::Failed(m_graph->AddFilter(std::unique_ptr<dsl::BaseFilter>(std::move(video)), "Video Capture"))) {
        m_videoCapture = nullptr;
      } else {
        m_videoCompression = findVideoCompression(m_builder.get(), m_videoCapture);
        m_videoStreamConfig = findVideoStreamConfig(m_builder.get(), m_videoCapture);
        m_dv = isDvFormat(m_videoStreamConfig);
      }
    }
    m_videoRenderer = std::make_unique<DirectShowVideoSource>(m_context);
    // Until the device states its rate.
    m_videoRenderer->setFrameRate(25.0);
  }
  if (m_audioDeviceIndex != -1) {
    // A DV device with "Auto" sound takes its sound from its own stream.
    if (!(m_dv && m_audioDeviceIndex == 0)) {
      std::unique_ptr<dsl::CaptureFilter> audio =
          findCaptureDevice(dsl::CLSID_AudioInputDeviceCategory, m_audioDeviceIndex == 0 ? 1 : m_audioDeviceIndex);
      if (audio) {
        m_audioCapture = audio.get();
        if (dsl::Failed(m_graph->AddFilter(std::unique_ptr<dsl::BaseFilter>(std::move(audio)), "Audio Capture")))
          m_audioCapture = nullptr;
        else
          m_audioStreamConfig = findAudioStreamConfig(m_builder.get(), m_audioCapture);
      }
    }
    m_audioRenderer = std::make_unique<DirectShowAudioSource>(m_context);
  }
  m_hasVbiOrCaptionPin = ::hasVbiOrCaptionPin(m_builder.get(), m_videoCapture);

  // The devices' own settings, each where its device has them.
  const bool running = m_graph->isRunning();
  if (m_videoCapture) {
    if (!running) showCrossbarPages(m_builder.get(), m_videoCapture);
    if (!running) showTunerPages(m_builder.get(), m_videoCapture);
    showFilterPropertyPages(m_videoCapture);
    if (!running && m_videoStreamConfig) {
      showPinPropertyPages(m_videoStreamConfig, "Video Capture Pin ...");
      showPinPropertyPages(m_videoStreamConfig, "Video Capture Pin ...");
    }
  }
  if (m_audioCapture) showFilterPropertyPages(m_audioCapture);
}

void aeDirectShowAVCaptureSource::clearPreviewOption() {
  std::lock_guard<std::mutex> guard(m_controlLock);
  if (m_capturing.load() || m_previewing.load())
    throw std::logic_error("the preview option cannot change while the capture graph runs");
  if (m_videoCapture) m_previewEnabled = false;
}

void aeDirectShowAVCaptureSource::showAudioDeviceSettings() {
  std::lock_guard<std::mutex> guard(m_controlLock);
  if (m_graph && m_graph->isRunning() && m_audioCapture) showFilterPropertyPages(m_audioCapture);
}

void aeDirectShowAVCaptureSource::showVideoDeviceSettings() {
  std::lock_guard<std::mutex> guard(m_controlLock);
  if (m_graph && m_graph->isRunning() && m_videoCapture) showFilterPropertyPages(m_videoCapture);
}

void aeDirectShowAVCaptureSource::renderVideoPreview() {
  m_noPreviewPin = false;
  // Without a DV splitter a DV device's own preview output is shown.
  dsl::BaseFilter* shown = m_previewDvSplitter ? m_previewDvSplitter : m_videoCapture;
  m_previewWindow->start(m_builder.get(), shown);
  m_previewWindowStarted = true;
  m_previewWindow->waitReady();
}

void aeDirectShowAVCaptureSource::renderAudioPreview() {
  dsl::HRESULT hr = dsl::E_FAIL;
  // No sink: the graph plays the sound on the default output. While the
  // capture takes the sound device's output, the preview hangs off a tee of
  // it (VFW_S_NOPREVIEWPIN).
  if (m_audioCapture)
    hr = m_builder->RenderStream(&dsl::PIN_CATEGORY_CAPTURE, &dsl::MEDIATYPE_Audio, m_audioCapture, nullptr, nullptr);
  else if (m_dv && m_videoCapture)
    hr = m_builder->RenderStream(&dsl::PIN_CATEGORY_PREVIEW, &dsl::MEDIATYPE_Audio, m_videoCapture, nullptr, nullptr);
  if (hr == dsl::VFW_S_NOPREVIEWPIN) m_noPreviewPin = true;
}

int64_t aeDirectShowAVCaptureSource::soundPreviewBytesPlayed() {
  std::lock_guard<std::mutex> guard(m_controlLock);
  dsl::BaseFilter* found = nullptr;
  if (!m_graph || dsl::Failed(m_graph->FindFilterByName("Audio Renderer", &found))) return 0;
  auto* output = dynamic_cast<dsl::AudioRenderer*>(found);
  return output ? output->bytesPlayed() : 0;
}

void aeDirectShowAVCaptureSource::preparePreview() {
  if (m_previewPrepared) return;
  if (!m_previewEnabled || !m_videoCapture || !m_graph) return;
  renderVideoPreview();
  if (m_audioPreviewEnabled) renderAudioPreview();
  m_previewPrepared = true;
}

void aeDirectShowAVCaptureSource::startPreview() {
  std::lock_guard<std::mutex> guard(m_controlLock);
  if (m_previewing.load() || m_capturing.load()) return;
  preparePreview();
  if (!m_previewPrepared) return;
  runOnce();
  m_previewing.store(true);
}

void aeDirectShowAVCaptureSource::stopPreviewWindow() {
  if (!m_previewWindowStarted) return;
  m_previewWindow->stop();
  m_previewWindowStarted = false;
}

void aeDirectShowAVCaptureSource::stopPreview() {
  std::lock_guard<std::mutex> guard(m_controlLock);
  if (!m_previewing.load()) return;
  stopPreviewWindow();
  stopGraph();
  m_previewing.store(false);
}

void aeDirectShowAVCaptureSource::disconnectAll() {
  // The window shows a renderer that is about to go.
  stopPreviewWindow();
  removeDownstream(m_graph.get(), m_videoCapture);
  removeDownstream(m_graph.get(), m_audioCapture);
  m_captureDvSplitter = nullptr;
  m_previewDvSplitter = nullptr;
  m_captureConnected = false;
  m_previewPrepared = false;
}

void aeDirectShowAVCaptureSource::connectCapture() {
  if (m_captureConnected || !m_graph) return;
  if (m_previewPrepared) disconnectAll();

  if (m_videoRenderer) (void)m_graph->AddFilter(m_videoRenderer.get(), "Video Source");
  if (!m_previewOnly && m_videoCapture && m_videoRenderer) {
    // No DV splitter here: a DV device's own video output goes straight in.
    dsl::BaseFilter* upstream = m_captureDvSplitter ? m_captureDvSplitter : m_videoCapture;
    (void)m_builder->RenderStream(&dsl::PIN_CATEGORY_CAPTURE, &dsl::MEDIATYPE_Video, upstream, nullptr,
                                  m_videoRenderer.get());
  }
  if (m_videoStreamConfig && m_videoRenderer) {
    dsl::MediaType format;
    if (dsl::Succeeded(m_videoStreamConfig->GetFormat(&format))) {
      const int64_t rate = frameRateOf(format);
      if (rate > 0) m_videoRenderer->setFrameRate(static_cast<double>(rate));
    }
  }
  if (!m_previewOnly && m_audioRenderer) {
    (void)m_graph->AddFilter(m_audioRenderer.get(), "Audio Source");
    dsl::BaseFilter* upstream = m_audioCapture;
    if (!upstream && m_dv) upstream = m_captureDvSplitter ? m_captureDvSplitter : m_videoCapture;
    if (upstream)
      (void)m_builder->RenderStream(&dsl::PIN_CATEGORY_CAPTURE, &dsl::MEDIATYPE_Audio, upstream, nullptr,
                                    m_audioRenderer.get());
  }
  if (m_dv && !m_graph->isRunning()) showDvDecodeSize(m_graph.get(), m_dvDecoderDisplay);
  if (m_previewEnabled && m_videoCapture) renderVideoPreview();
  if (m_audioPreviewEnabled) renderAudioPreview();
  m_captureConnected = true;
}

void aeDirectShowAVCaptureSource::run() {
  std::lock_guard<std::mutex> guard(m_controlLock);
  if (m_capturing.load()) return;
  if (m_previewing.load()) {
    stopPreviewWindow();
    stopGraph();
    m_previewing.store(false);
    disconnectAll();
  }
  connectCapture();
  if (!m_captureConnected) return;
  runOnce();
  m_capturing.store(true);
  m_captureStarted.store(true);
}

void aeDirectShowAVCaptureSource::stop() {
  std::lock_guard<std::mutex> guard(m_controlLock);
  if (!m_capturing.load()) return;
  // The graph's stop joins the capture threads, so the ends below never race
  // a sample still being rendered.
  stopGraph();
  int64_t last = 0;
  if (m_videoRenderer) {
    m_videoRenderer->EndOfStream();
    last = std::max<int64_t>(last, m_videoRenderer->lastSampleTime());
  }
  if (m_audioRenderer) {
    m_audioRenderer->EndOfStream();
    last = std::max<int64_t>(last, m_audioRenderer->lastSampleTime());
  }
  m_duration.store(static_cast<double>(last) * 0.0000001);
  m_capturing.store(false);
  m_sourceDurationSetEvent.set();
}

bool aeDirectShowAVCaptureSource::waitForCompletionFor(int64_t milliseconds) {
  // Nothing was captured: there is nothing to wait for.
  if (!m_captureStarted.load()) return true;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<int64_t>(0, milliseconds));
  if (!aeAbstractDirectShowAVSource::waitForCompletion(milliseconds)) return false;
  // Every device stopped delivering: the capture is over, and ends as a stop
  // would, with its duration.
  stop();
  if (milliseconds < 0) {
    m_sourceDurationSetEvent.wait();
    return true;
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return m_sourceDurationSetEvent.waitFor(std::max<int64_t>(0, left.count()));
}

void aeDirectShowAVCaptureSource::waitForCompletion() { waitForCompletionFor(-1); }

Status aeDirectShowAVCaptureSource::result() const {
  for (dsl::CaptureFilter* filter : {m_videoCapture, m_audioCapture}) {
    if (!filter) continue;
    const std::string failure = filter->failure();
    if (!failure.empty()) return Status::Error(failure);
  }
  // A branch that could not run at all (its thread did not start) tells the graph.
  const std::string failure = graphFailure();
  if (!failure.empty()) return Status::Error("The capture stopped: " + failure + ".");
  return Status::Ok();
}
