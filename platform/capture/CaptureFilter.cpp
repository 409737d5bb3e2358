/*
 * Builds a capture filter by opening the device once to read its streams, then gives it pins from
 * those formats. It answers pin lookups, makes preview tees on demand and lists the types each pin
 * offers. It also keeps the first failure the capture branch reports. Pins point back to the
 * filter that owns them; only the failure text is guarded for other threads.
 */
#include "platform/capture/CaptureFilter.h"

#include "platform/capture/CaptureInput.h"

namespace dsl {

CaptureFilter::CaptureFilter(CaptureDevice device) : BaseFilter(device.name), m_device(std::move(device)) {}

CaptureFilter::~CaptureFilter() = default;

HRESULT CaptureFilter::Create(const CaptureDevice& device, std::unique_ptr<CaptureFilter>* filter) {
  if (!filter) return E_POINTER;
  // Cleared first, so a failed Create leaves the caller with no filter.
  filter->reset();
  // The input is local, so the device is closed again when Create returns.
  CaptureInput input;
  const HRESULT hr = input.open(device);
  if (Failed(hr)) return hr;
  std::unique_ptr<CaptureFilter> made(new CaptureFilter(device));
  made->m_video = input.video();
  made->m_audio = input.audio();
  const bool interleaved = made->deliversInterleaved();
  if (made->m_video.fileIndex >= 0) {
    const StreamInfo& v = made->m_video;
    // Masking with ~1 drops a last odd column or row: a 641x481 device gets a 640x480 format,
    // since 4:2:0 halves both chroma dimensions.
    MediaType format = MediaType::Video(MEDIASUBTYPE_IYUV, v.width & ~1, v.height & ~1, v.avgTimePerFrame);
    if (interleaved) format.majortype = MEDIATYPE_Interleaved;
    made->m_pins.push_back(
        std::make_unique<CapturePin>(made.get(), "Capture", PIN_CATEGORY_CAPTURE, MEDIATYPE_Video, format));
    made->m_pins.push_back(
        std::make_unique<CapturePin>(made.get(), "Preview", PIN_CATEGORY_PREVIEW, MEDIATYPE_Video, format));
  }
  if (made->m_audio.fileIndex >= 0) {
    const StreamInfo& a = made->m_audio;
    made->m_pins.push_back(std::make_unique<CapturePin>(made.get(), "Audio Capture", PIN_CATEGORY_CAPTURE,
                                                        MEDIATYPE_Audio,
                                                        MediaType::AudioPcm(a.channels, a.sampleRate)));
  }
  *filter = std::move(made);
  return S_OK;
}

CapturePin* CaptureFilter::findPin(const Guid* category, const Guid* type, bool unconnectedOnly, int index) const {
  for (const auto& pin : m_pins) {
    if (category && pin->category() != *category) continue;
    // A device of both kinds answers an interleaved request with its picture
    // output: that is the output that carries its stream.
    if (type && pin->majorType() != *type &&
        !(*type == MEDIATYPE_Interleaved && deliversInterleaved() && pin->majorType() == MEDIATYPE_Video))
      continue;
    if (unconnectedOnly && pin->isConnected()) continue;
    // The index counts only pins that passed every test: index 1 with the capture category returns
    // the second capture pin, not the second pin overall.
    if (index-- == 0) return pin.get();
  }
  return nullptr;
}

CapturePin* CaptureFilter::teeOf(CapturePin* source) {
  // Only the filter's own non-tee outputs get a tee, so a tee of a tee is refused.
  if (!source || source->filter() != this || source->teeSource()) return nullptr;
  // At most one tee per source: a repeated request returns the tee made first.
  for (const auto& pin : m_pins)
    if (pin->teeSource() == source) return pin.get();
  MediaType format;
  (void)source->GetFormat(&format);
  m_pins.push_back(std::make_unique<CapturePin>(this, source->name() + " Preview", PIN_CATEGORY_PREVIEW,
                                                source->majorType(), std::move(format), source));
  // The pointer stays valid as m_pins grows, because the vector holds owning pointers and the pins
  // themselves never move.
  return m_pins.back().get();
}

std::vector<MediaType> CaptureFilter::offers(const CapturePin* pin) const {
  std::vector<MediaType> types;
  if (!pin) return types;
  if (const CapturePin* source = pin->teeSource()) {
    // A connected source whose type has its own major type fixes the tee to that type; otherwise
    // the tee offers whatever the source would.
    if (source->isConnected() && source->connectedType().majortype == source->majorType())
      return {source->connectedType()};
    return offers(source);
  }
  if (pin->majorType() == MEDIATYPE_Video) {
    const int32_t width = m_video.width & ~1;
    const int32_t height = m_video.height & ~1;
    // A device smaller than 2x2 after rounding, or one with no decoder, offers nothing, so no sink
    // can connect to it.
    if (width < 2 || height < 2 || !m_video.decodable) return types;
    types.push_back(MediaType::Video(MEDIASUBTYPE_IYUV, width, height, m_video.avgTimePerFrame));
  } else {
    if (m_audio.channels <= 0 || m_audio.sampleRate <= 0 || !m_audio.decodable) return types;
    types.push_back(MediaType::AudioPcm(m_audio.channels, m_audio.sampleRate));
    // A mono device offers mono, then stereo; a stereo device offers one type only, since a second
    // would repeat it.
    if (m_audio.channels != 2) types.push_back(MediaType::AudioPcm(2, m_audio.sampleRate));
  }
  return types;
}

std::string CaptureFilter::failure() const {
  std::lock_guard<std::mutex> guard(m_failureLock);
  return m_failure;
}

void CaptureFilter::reportFailure(const std::string& message) {
  std::lock_guard<std::mutex> guard(m_failureLock);
  // Only the first message sticks, so the earliest cause outlives later, more general reports.
  if (m_failure.empty()) m_failure = message;
}

void CaptureFilter::clearFailure() {
  std::lock_guard<std::mutex> guard(m_failureLock);
  m_failure.clear();
}

}  // namespace dsl
