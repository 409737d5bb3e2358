#pragma once

#include <memory>
#include <string>

#include "platform/DsTypes.h"
#include "platform/MediaType.h"

namespace dsl {

class AvInput;

// The media detector: what a file's streams are, without building a graph.
// An interface, so that the rules built on its answers can be tried with made-up
// files. Used by one thread at a time.
class MediaDet {
 public:
  virtual ~MediaDet() = default;

  // Opens the file; an error when it is missing, unreadable or not media.
  virtual HRESULT put_Filename(const std::string& path) = 0;
  // Why the last put_Filename failed, for the user; "" when it did not fail or
  // the detector cannot tell.
  virtual std::string openProblem() const { return {}; }
  // The audio and video streams, in file order.
  virtual HRESULT get_OutputStreams(long* count) = 0;
  virtual HRESULT put_CurrentStream(long index) = 0;
  // MEDIATYPE_Audio or MEDIATYPE_Video.
  virtual HRESULT get_StreamType(Guid* majorType) = 0;
  // A WaveFormatEx (decoded channels and rate) or VideoInfo (decoded size, last
  // odd column or row dropped) type; FORMAT_None when the stream cannot be
  // decoded.
  virtual HRESULT get_StreamMediaType(MediaType* type) = 0;
  // Seconds: the stream's length, else the file's; E_FAIL when neither is known.
  // Where the detector measured where the stream's packets end, the length is
  // that end, unless the file's claim agrees with it (StreamInfo::length).
  virtual HRESULT get_StreamLength(double* seconds) = 0;
  // Whether get_StreamLength's answer was measured from the stream's packets
  // rather than taken from the file's claim alone.
  virtual bool streamLengthMeasured() { return false; }
  // S_OK with the stated rate, or S_FALSE with 0 when the file states none.
  virtual HRESULT get_FrameRate(double* framesPerSecond) = 0;
  // The picture of the current (video) stream shown at `seconds` from the
  // start, scaled to width x height, as a 24-bit bitmap: a BitmapInfoHeader,
  // then the rows bottom-up, blue-green-red, each padded to 4 bytes. With a
  // null `buffer` only *bufferSize is set, to the bytes needed; otherwise
  // *bufferSize says how many bytes `buffer` holds, and E_INVALIDARG comes back
  // when that is too few. Detectors that cannot make pictures answer E_FAIL.
  virtual HRESULT GetBitmapBits(double /*seconds*/, long* /*bufferSize*/, char* /*buffer*/, long /*width*/,
                                long /*height*/) {
    return E_FAIL;
  }

  // The file as the detector opened it, for a graph to read the same file
  // without opening it again (FilterGraph::AddSourceFilter); the detector
  // answers nothing more afterwards. Null from detectors that open no file.
  virtual std::unique_ptr<AvInput> takeInput();

  // The detector that reads files.
  static std::unique_ptr<MediaDet> Create();
};

}  // namespace dsl
