#pragma once

#include <memory>

#include "platform/decoding/MediaDet.h"
#include "platform/decoding/StreamInfo.h"

namespace dsl {

class AvInput;

// The media detector over the decoding library's demuxers. A video stream's
// type has the size its pictures are handed on at: as displayed (turned
// upright, and mirrored when the file says so), each side made even
// (StreamInfo::handedWidth). Lengths are measured where the file allows it
// (StreamEnds), so opening a file reads its tail too.
class AvMediaDet : public MediaDet {
 public:
  AvMediaDet();
  ~AvMediaDet() override;

  HRESULT put_Filename(const std::string& path) override;
  std::string openProblem() const override { return m_openProblem; }
  HRESULT get_OutputStreams(long* count) override;
  HRESULT put_CurrentStream(long index) override;
  HRESULT get_StreamType(Guid* majorType) override;
  HRESULT get_StreamMediaType(MediaType* type) override;
  HRESULT get_StreamLength(double* seconds) override;
  bool streamLengthMeasured() override;
  HRESULT get_FrameRate(double* framesPerSecond) override;
  // Decodes from the key frame before `seconds` (clamped to the stream) up to
  // the picture shown then; after the last picture, the last one. The
  // picture is upright, as the stream is displayed.
  HRESULT GetBitmapBits(double seconds, long* bufferSize, char* buffer, long width, long height) override;
  std::unique_ptr<AvInput> takeInput() override;

 private:
  const StreamInfo* current() const;

  std::unique_ptr<AvInput> m_input;
  std::string m_openProblem;
  long m_current = 0;
};

}  // namespace dsl
