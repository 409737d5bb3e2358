#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/BaseFilter.h"
#include "platform/DsTypes.h"
#include "platform/MediaType.h"
#include "platform/decoding/SourceClock.h"
#include "platform/decoding/StreamInfo.h"

namespace dsl {

class AvInput;

// The source filter of one file: it exposes the file's audio and video streams
// (StreamInfo) as outputs that the capture graph builder connects to sinks, and
// names the media types a renderer is offered for each.
//
// A file whose name ends in ".bvs" is the black-video source: one endless
// stream of black 48x32 frames at 25 frames per second, made up by the layer;
// it ends at the graph's stop position or when its renderer ends.
//
// Made by FilterGraph::AddSourceFilter, owned by the graph. Graph-building
// calls come from one thread while the graph is stopped.
class SourceFilter : public BaseFilter {
 public:
  static constexpr int32_t kBlackWidth = 48;
  static constexpr int32_t kBlackHeight = 32;
  static constexpr REFERENCE_TIME kBlackFrameTime = SourceClock::kDefaultFrameTime;

  // S_OK and the filter, or the error code of opening the file. `opened`,
  // when given, is the file as a probe already opened it: it is not opened
  // again.
  static HRESULT Create(const std::string& path, std::unique_ptr<SourceFilter>* filter);
  static HRESULT Create(const std::string& path, std::unique_ptr<SourceFilter>* filter,
                        std::unique_ptr<AvInput> opened);
  ~SourceFilter() override;

  const std::string& path() const { return m_path; }
  bool isBlack() const { return m_black; }
  const std::vector<StreamInfo>& streams() const { return m_streams; }
  // The file time its media time counts from (AvInput::startTime).
  REFERENCE_TIME origin() const;
  bool isConnected(size_t stream) const { return stream < m_connected.size() && m_connected[stream]; }
  void setConnected(size_t stream, bool connected) {
    if (stream < m_connected.size()) m_connected[stream] = connected;
  }

  // The types a renderer is offered for the stream, in order, or none when the
  // stream cannot be decoded. Audio: 16-bit PCM with the stream's channels, then
  // 16-bit stereo, both at the stream's rate. Video: planar 4:2:0 (IYUV, then
  // YV12) at the displayed size made even (StreamInfo::handedWidth).
  std::vector<MediaType> offers(size_t stream) const;

  static bool IsBlackVideoPath(const std::string& path);
  // Whether `path` is the program's audio-only data file: named as the
  // black-video source and beginning with kBlackVideoSignature. The black
  // source itself never reads it.
  static bool IsBlackVideoData(const std::string& path);
  static constexpr char kBlackVideoSignature[] = "Framewell audio-only data";

 private:
  SourceFilter(std::string path, bool black);
  bool decoderOpens(size_t stream) const;

  std::string m_path;
  bool m_black;
  std::unique_ptr<AvInput> m_input;
  std::vector<StreamInfo> m_streams;
  std::vector<bool> m_connected;
};

}  // namespace dsl
