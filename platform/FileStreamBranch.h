#pragma once

#include <string>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/rational.h>
}

#include "platform/AvHandles.h"
#include "platform/PictureScaler.h"
#include "platform/StreamBranch.h"

namespace dsl {

class AvInput;

// A file stream's branch: it opens the file on its own (reading only its
// stream), seeks near the window's start, decodes, and converts every frame to
// the connected type: pictures to planar 4:2:0 of the connected size, turned
// upright when the file says the picture is shown turned, sound to
// 16-bit interleaved PCM with the connected channel count and rate.
//
// Media time is counted from the file's first timestamp. Frames that begin
// before the window are dropped; sound blocks are trimmed to the exact window
// and handed over as decoded, cut into pieces of at most one second.
//
// A damaged packet is skipped, as the decoder conceals it, and reading goes on
// to the end of the file; only a stream of which nothing at all decoded is a
// failure. Sound of any channel count the resampler takes is mixed to the
// connected count. A read error, a decoder failure, a file
// that can no longer be opened or that shrinks while it is read, and a frame
// that cannot be converted are failures: the branch reports them (fail) before
// it ends, so a source cut short is never taken for a whole one.
class FileStreamBranch : public StreamBranch {
 public:
  FileStreamBranch(std::string path, int fileIndex, BaseRenderer* renderer, MediaType type, Window window,
                   const std::atomic<bool>* abort, std::atomic<REFERENCE_TIME>* position);
  ~FileStreamBranch() override;

 protected:
  void stream() override;

 private:
  void decodeAll(AVFormatContext* format, AVCodecContext* decoder, AVPacket* packet, AVFrame* frame);
  // At the end of the data: a failure unless it is the end of the whole file.
  void checkEndOfFile(AVFormatContext* format, int readResult);
  void failWith(const char* what, int error);
  // Whether this, the first frame after a seek, shows that the seek went past
  // the window's start.
  bool overshot(REFERENCE_TIME at, REFERENCE_TIME tolerance);
  // false when the branch must end.
  bool decodeAvailable(AVCodecContext* decoder, AVFrame* frame);
  bool videoFrame(const AVFrame* frame);
  bool audioFrame(const AVFrame* frame);
  bool configureResampler(const AVFrame* frame);
  // ownMatrix: mix by our own rule instead of the resampler's; null when the
  // resampler will not take the format.
  AvPtr<SwrContext> makeResampler(const AVChannelLayout& inLayout, int format, int rate, bool ownMatrix) const;

  std::string m_path;
  int m_fileIndex;
  // The file's size when the branch opened it; -1 when unknown.
  int64_t m_openedSize = -1;
  bool m_video = false;
  AVRational m_timeBase{1, 1};
  REFERENCE_TIME m_base = 0;
  REFERENCE_TIME m_next = 0;
  REFERENCE_TIME m_frameTime = 0;
  AvInput* m_input = nullptr;
  // Damaged frames in a row from one packet; damaged packets and frames in all.
  int m_badPackets = 0;
  int64_t m_damaged = 0;
  bool m_delivered = false;
  bool m_verifySeek = false;
  bool m_firstAfterSeek = false;
  bool m_overshot = false;
  // Connected format.
  int32_t m_width = 0;
  int32_t m_height = 0;
  bool m_swapChroma = false;
  int32_t m_channels = 0;
  int32_t m_sampleRate = 0;
  // Sound only; pictures are made in m_pictures.
  std::vector<uint8_t> m_buffer;
  PictureScaler m_pictures;
  AvPtr<SwrContext> m_resampler;
  AVChannelLayout m_resamplerInLayout{};
  int m_resamplerInFormat = -1;
  int m_resamplerInRate = 0;
};

}  // namespace dsl
