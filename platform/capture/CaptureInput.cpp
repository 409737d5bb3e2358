/*
 * Opens a capture device through its named demuxer, passing the device's options and an interrupt
 * hook tied to the abort flag. It then records what the first video stream and the first audio
 * stream carry. Each open starts from cleared state, so a failed open leaves no context behind.
 * Library registration runs once per process, whichever caller comes first.
 */
#include "platform/capture/CaptureInput.h"

#include <cmath>
#include <mutex>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/dict.h>
}

#include "platform/decoding/AvInput.h"

namespace dsl {

namespace {

// A time base finer than this many ticks a second is a clock, not a rate.
constexpr int kMaxStatedRate = 240;

}  // namespace

void CaptureInput::initLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    AvInput::initLibrary();
    avdevice_register_all();
  });
}

int CaptureInput::interrupted(void* opaque) {
  const auto* abort = static_cast<const std::atomic<bool>*>(opaque);
  // Nonzero makes the library give up its blocking call; a null flag never interrupts.
  return abort && abort->load() ? 1 : 0;
}

HRESULT CaptureInput::open(const CaptureDevice& device, const std::atomic<bool>* abort) {
  initLibrary();
  m_context.reset();
  m_video = StreamInfo();
  m_audio = StreamInfo();
  m_abort = abort;
  const AVInputFormat* format = av_find_input_format(device.format.c_str());
  if (!format) return VFW_E_NOT_FOUND;

  AVFormatContext* context = avformat_alloc_context();
  if (!context) return E_FAIL;
  context->interrupt_callback.callback = &CaptureInput::interrupted;
  // The library's opaque pointer is non-const, but the callback only reads the flag.
  context->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(m_abort);
  AVDictionary* options = nullptr;
  for (const auto& [key, value] : device.options) av_dict_set(&options, key.c_str(), value.c_str(), 0);
  const int rc = avformat_open_input(&context, device.url.c_str(), format, &options);
  av_dict_free(&options);
  if (rc < 0) return E_FAIL;  // the library freed the context
  m_context.reset(context);
  // Demuxers that announce no header are probed for their streams, and a failed probe closes the
  // device again.
  if ((context->ctx_flags & AVFMTCTX_NOHEADER) && avformat_find_stream_info(context, nullptr) < 0) {
    m_context.reset();
    return E_FAIL;
  }

  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* stream = context->streams[i];
    const AVCodecParameters* par = stream->codecpar;
    // Only the first stream of each kind is taken; later ones are ignored.
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && m_video.fileIndex < 0) {
      m_video.fileIndex = static_cast<int>(i);
      m_video.video = true;
      m_video.decodable = avcodec_find_decoder(par->codec_id) != nullptr;
      m_video.width = par->width;
      m_video.height = par->height;
      AVRational rate = stream->avg_frame_rate;
      // An unknown average rate falls back to the stream's base rate.
      if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
      // Generated inputs state their rate only as their time base.
      const AVRational tick = stream->time_base;
      // The time base counts as a rate only when it is coarse: 1/25 gives 25 frames a second,
      // while 1/90000 exceeds 240 ticks a second and leaves the rate unknown.
      if ((rate.num <= 0 || rate.den <= 0) && tick.num > 0 && tick.den > 0 &&
          tick.den <= static_cast<int64_t>(kMaxStatedRate) * tick.num)
        rate = AVRational{tick.den, tick.num};
      if (rate.num > 0 && rate.den > 0) {
        m_video.frameRate = av_q2d(rate);
        // A frame lasts den/num of a second in units, rounded: at 30000/1001 that is 1001/30000 of
        // kUnitsPerSecond. With no known rate, both fields keep their defaults.
        m_video.avgTimePerFrame =
            static_cast<REFERENCE_TIME>(std::llround(static_cast<double>(kUnitsPerSecond) * rate.den / rate.num));
      }
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && m_audio.fileIndex < 0) {
      m_audio.fileIndex = static_cast<int>(i);
      m_audio.decodable = avcodec_find_decoder(par->codec_id) != nullptr;
      m_audio.channels = par->ch_layout.nb_channels;
      m_audio.sampleRate = par->sample_rate;
    }
  }
  // A device with neither kind of stream is closed and reported as a failure.
  if (m_video.fileIndex < 0 && m_audio.fileIndex < 0) {
    m_context.reset();
    return E_FAIL;
  }
  return S_OK;
}

}  // namespace dsl
