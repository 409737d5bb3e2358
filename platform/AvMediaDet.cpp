/*
 * Answers questions about one media file's streams through the MediaDet interface. put_Filename
 * opens the file into an AvInput and selects stream 0. The getters then read the selected stream's
 * StreamInfo through current(). Every getter gives E_FAIL while no file is open. Pointer arguments
 * are checked first, giving E_POINTER.
 */
#include "platform/AvMediaDet.h"

#include "platform/AvInput.h"

namespace dsl {

std::unique_ptr<MediaDet> MediaDet::Create() { return std::make_unique<AvMediaDet>(); }

AvMediaDet::AvMediaDet() = default;
AvMediaDet::~AvMediaDet() = default;

HRESULT AvMediaDet::put_Filename(const std::string& path) {
  // A failed open drops the input, so a file that was open before is no longer answered for.
  m_current = 0;
  m_input = std::make_unique<AvInput>();
  HRESULT hr = m_input->open(path);
  if (Failed(hr)) m_input.reset();
  return hr;
}

// Null without an open file or with an index outside the stream table, which covers a file with no
// streams.
const StreamInfo* AvMediaDet::current() const {
  if (!m_input || m_current < 0 || static_cast<size_t>(m_current) >= m_input->streams().size()) return nullptr;
  return &m_input->streams()[static_cast<size_t>(m_current)];
}

HRESULT AvMediaDet::get_OutputStreams(long* count) {
  if (!count) return E_POINTER;
  *count = 0;
  if (!m_input) return E_FAIL;
  *count = static_cast<long>(m_input->streams().size());
  return S_OK;
}

HRESULT AvMediaDet::put_CurrentStream(long index) {
  if (!m_input) return E_FAIL;
  if (index < 0 || static_cast<size_t>(index) >= m_input->streams().size()) return E_INVALIDARG;
  m_current = index;
  return S_OK;
}

HRESULT AvMediaDet::get_StreamType(Guid* majorType) {
  if (!majorType) return E_POINTER;
  const StreamInfo* info = current();
  if (!info) return E_FAIL;
  *majorType = info->video ? MEDIATYPE_Video : MEDIATYPE_Audio;
  return S_OK;
}

HRESULT AvMediaDet::get_StreamMediaType(MediaType* type) {
  if (!type) return E_POINTER;
  const StreamInfo* info = current();
  if (!info) return E_FAIL;
  *type = MediaType();
  type->majortype = info->video ? MEDIATYPE_Video : MEDIATYPE_Audio;
  // A stream that cannot be decoded reports only its major type, with no format.
  if (!info->decodable) return S_OK;
  if (info->video) {
    // Clearing the low bit rounds the size down to even, as IYUV's half-size chroma planes need:
    // 721x481 becomes 720x480. A width or height below 2 leaves only the major type.
    const int32_t width = info->width & ~1;
    const int32_t height = info->height & ~1;
    if (width >= 2 && height >= 2) *type = MediaType::Video(MEDIASUBTYPE_IYUV, width, height, info->avgTimePerFrame);
  } else if (info->channels > 0 && info->sampleRate > 0) {
    *type = MediaType::AudioPcm(info->channels, info->sampleRate);
  }
  return S_OK;
}

HRESULT AvMediaDet::get_StreamLength(double* seconds) {
  if (!seconds) return E_POINTER;
  const StreamInfo* info = current();
  // A negative length stands for an unknown length and is reported as E_FAIL.
  if (!info || info->lengthSeconds < 0) return E_FAIL;
  *seconds = info->lengthSeconds;
  return S_OK;
}

HRESULT AvMediaDet::get_FrameRate(double* framesPerSecond) {
  if (!framesPerSecond) return E_POINTER;
  *framesPerSecond = 0.0;
  const StreamInfo* info = current();
  if (!info) return E_FAIL;
  // No positive rate gives S_FALSE with 0, which is not an error.
  if (info->frameRate <= 0.0) return S_FALSE;
  *framesPerSecond = info->frameRate;
  return S_OK;
}

}  // namespace dsl
