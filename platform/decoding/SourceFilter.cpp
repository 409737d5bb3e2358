/*
 * Builds the source filter of one path. A ".bvs" path yields one made-up black video stream from
 * constants, without reading the file. Any other path takes its streams from an AvInput, reused
 * from a probe or opened here. offers() then lists PCM or planar YUV types for a stream only when
 * its sizes are known and a decoder opens for it.
 */
#include "platform/decoding/SourceFilter.h"

#include <cctype>
#include <fstream>

#include "platform/decoding/AvInput.h"

namespace dsl {

bool SourceFilter::IsBlackVideoPath(const std::string& path) {
  // A shorter path cannot end in ".bvs". The suffix is compared case-insensitively, so ".BVS" also
  // matches.
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".bvs";
}

bool SourceFilter::IsBlackVideoData(const std::string& path) {
  if (!IsBlackVideoPath(path) || !AvInput::IsRegularFile(path)) return false;
  std::ifstream file(path, std::ios::binary);
  std::string head(sizeof kBlackVideoSignature - 1, '\0');
  // The signature is compared without its terminator. A file shorter than it fails the read and is
  // not data.
  return file.read(head.data(), static_cast<std::streamsize>(head.size())) && head == kBlackVideoSignature;
}

SourceFilter::SourceFilter(std::string path, bool black)
    : BaseFilter(black ? "Black Video Source" : "File Source"), m_path(std::move(path)), m_black(black) {}

SourceFilter::~SourceFilter() = default;

HRESULT SourceFilter::Create(const std::string& path, std::unique_ptr<SourceFilter>* filter) {
  return Create(path, filter, nullptr);
}

HRESULT SourceFilter::Create(const std::string& path, std::unique_ptr<SourceFilter>* filter,
                             std::unique_ptr<AvInput> opened) {
  if (!filter) return E_POINTER;
  // Cleared first, so every failing return leaves the caller with no filter.
  filter->reset();
  std::unique_ptr<SourceFilter> made(new SourceFilter(path, IsBlackVideoPath(path)));
  if (made->m_black) {
    StreamInfo black;
    black.fileIndex = 0;
    black.video = true;
    black.decodable = true;
    black.width = kBlackWidth;
    black.height = kBlackHeight;
    black.frameRate = SourceClock::kDefaultFrameRate;
    black.avgTimePerFrame = kBlackFrameTime;
    made->m_streams.push_back(black);
  } else {
    // A probe's input without a context is discarded and the file opened again.
    if (opened && opened->context()) {
      made->m_input = std::move(opened);
    } else {
      made->m_input = std::make_unique<AvInput>();
      // On failure `made` is destroyed and *filter stays empty.
      if (const HRESULT hr = made->m_input->open(path); Failed(hr)) return hr;
    }
    made->m_streams = made->m_input->streams();
  }
  // One flag per stream, all unconnected.
  made->m_connected.assign(made->m_streams.size(), false);
  *filter = std::move(made);
  return S_OK;
}

// The black source and a filter without input count from 0.
REFERENCE_TIME SourceFilter::origin() const { return m_input ? m_input->startTime() : 0; }

bool SourceFilter::decoderOpens(size_t stream) const {
  if (m_black) return true;
  const StreamInfo& info = m_streams[stream];
  if (!info.decodable || !m_input || !m_input->context()) return false;
  // Opens a decoder only to learn whether one can be opened for this stream.
  return OpenDecoder(m_input->context()->streams[info.fileIndex]) != nullptr;
}

std::vector<MediaType> SourceFilter::offers(size_t stream) const {
  std::vector<MediaType> types;
  // An index past the streams gets no types.
  if (stream >= m_streams.size()) return types;
  const StreamInfo& info = m_streams[stream];
  if (info.video) {
    const int32_t width = info.handedWidth();
    const int32_t height = info.handedHeight();
    if (width <= 0 || height <= 0 || !decoderOpens(stream)) return types;
    types.push_back(MediaType::Video(MEDIASUBTYPE_IYUV, width, height, info.avgTimePerFrame));
    types.push_back(MediaType::Video(MEDIASUBTYPE_YV12, width, height, info.avgTimePerFrame));
  } else {
    if (info.channels <= 0 || info.sampleRate <= 0 || !decoderOpens(stream)) return types;
    types.push_back(MediaType::AudioPcm(info.channels, info.sampleRate));
    // Stereo comes second and only when it differs, so mono offers mono then stereo, 6 channels
    // offers 6 then 2, and stereo offers stereo once.
    if (info.channels != 2) types.push_back(MediaType::AudioPcm(2, info.sampleRate));
  }
  return types;
}

}  // namespace dsl
