#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

#include "platform/AvHandles.h"
#include "platform/capture/CaptureDevice.h"
#include "platform/decoding/PictureScaler.h"
#include "platform/decoding/SoundConverter.h"
#include "platform/decoding/StreamBranch.h"

namespace dsl {

class CaptureFilter;

// The branch of one capture device: one streaming thread that opens the
// device, decodes what it delivers and hands every picture (planar 4:2:0 of the
// connected size) and every block of sound (16-bit PCM of the connected format,
// mixed as files are: SoundConverter) to each renderer connected to the
// device's outputs: the capture renderer and the preview's, and for a device
// with picture and sound both kinds.
//
// Times come from the device's own time stamps, counted from the first packet,
// so a late or dropped frame shows as a gap rather than shifting what follows.
//
// A live device has no end: the branch runs until the graph stops it. When the
// device cannot be opened or stops delivering, the failure is reported to the
// filter and every connected renderer ends its stream. A renderer that ends
// (refuses a sample) gets nothing more; the branch ends when all have.
class CaptureStreamBranch : public StreamBranch {
 public:
  struct Sink {
    BaseRenderer* renderer;
    MediaType type;
  };

  // `sinks` holds at least one; the first is the branch's own renderer.
  CaptureStreamBranch(CaptureFilter* filter, std::vector<Sink> sinks, const std::atomic<bool>* abort,
                      std::atomic<REFERENCE_TIME>* position);
  ~CaptureStreamBranch() override;

 protected:
  void stream() override;

 private:
  struct Output {
    BaseRenderer* renderer;
    MediaType type;
    bool video;
    bool done = false;
  };
  void capture();
  bool openDecoder(AVFormatContext* format, int index, AvPtr<AVCodecContext>* decoder);
  // false once every output has ended.
  bool decoded(AVCodecContext* decoder, AVFrame* frame, bool video, AVRational timeBase);
  bool handOut(bool video, uint8_t* data, int32_t length, REFERENCE_TIME start, REFERENCE_TIME stop);
  bool pictureFrame(const AVFrame* frame, REFERENCE_TIME at);
  bool soundFrame(const AVFrame* frame, REFERENCE_TIME at);
  bool allDone() const;

  CaptureFilter* m_filter;
  std::vector<Output> m_outputs;
  // The first packet's time; none until one came (FFmpeg's "no time" value).
  static constexpr REFERENCE_TIME kNoTime = INT64_MIN;
  REFERENCE_TIME m_base = kNoTime;
  REFERENCE_TIME m_frameTime = 0;
  REFERENCE_TIME m_nextSound = 0;
  // The first output's format of each kind; every output of a kind gets it.
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_channels = 0;
  int32_t m_sampleRate = 0;
  PictureScaler m_pictures;
  SoundConverter m_soundConverter;
  std::vector<uint8_t> m_sound;
};

}  // namespace dsl
