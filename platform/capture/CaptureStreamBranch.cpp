/*
 * Runs one capture device on the branch's streaming thread. capture() reads the wanted formats
 * from the connected sinks, opens the device afresh and decodes only the streams some sink wants.
 * It then passes each converted picture or sound block through handOut to every output still
 * taking that kind. The first sink is the base StreamBranch's own renderer, fed through deliver;
 * the rest are fed directly. stream() turns any exit that was neither a stop nor all outputs
 * finishing into a failure on the filter.
 */
#include "platform/capture/CaptureStreamBranch.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/BaseRenderer.h"
#include "platform/MediaSample.h"
#include "platform/capture/CaptureFilter.h"
#include "platform/capture/CaptureInput.h"
#include "platform/decoding/AvInput.h"

namespace dsl {

namespace {

// The time base of REFERENCE_TIME units, used to rescale stream stamps.
constexpr AVRational kUnits{1, static_cast<int>(kUnitsPerSecond)};
// A burst of damaged packets this long means the device is lost.
constexpr int kMaxBadPackets = 64;

}  // namespace

CaptureStreamBranch::CaptureStreamBranch(CaptureFilter* filter, std::vector<Sink> sinks, const std::atomic<bool>* abort,
                                         std::atomic<REFERENCE_TIME>* position)
    : StreamBranch(sinks.front().renderer, sinks.front().type, SourceTimes{}, abort, position), m_filter(filter) {
  for (Sink& sink : sinks) {
    // Classified by the sink's major type alone; every non-video sink is treated as sound.
    const bool video = sink.type.majortype == MEDIATYPE_Video;
    m_outputs.push_back(Output{sink.renderer, std::move(sink.type), video});
  }
}

// Joined here, because the derived members the thread uses are destroyed before the base
// destructor runs.
CaptureStreamBranch::~CaptureStreamBranch() { join(); }

void CaptureStreamBranch::stream() {
  try {
    capture();
  } catch (...) {
    // Told below, as every other way out.
  }
  // Every way out but a stop or encoders that want no more is a failure; one
  // that said more of itself was reported first, and the first report stays.
  if (!aborted() && !allDone())
    m_filter->reportFailure("The capture device \"" + m_filter->device().name + "\" failed.");
  // The branch's own renderer is ended by the base; the others here.
  if (aborted()) return;
  // Outputs already marked done also get EndOfStream here.
  for (size_t i = 1; i < m_outputs.size(); ++i) m_outputs[i].renderer->EndOfStream();
}

bool CaptureStreamBranch::allDone() const {
  return std::all_of(m_outputs.begin(), m_outputs.end(), [](const Output& o) { return o.done; });
}

bool CaptureStreamBranch::openDecoder(AVFormatContext* format, int index, AvPtr<AVCodecContext>* decoder) {
  if (index < 0) return true;
  *decoder = OpenDecoder(format->streams[index]);
  return *decoder != nullptr;
}

void CaptureStreamBranch::capture() {
  bool wantsVideo = false, wantsAudio = false;
  for (const Output& o : m_outputs) {
    VideoInfoHeader info;
    WaveFormatEx wave;
    // Only the first output of each kind sets the format; the picture size is the source rectangle
    // of the connected type.
    if (o.video && o.type.videoInfo(&info) && !wantsVideo) {
      wantsVideo = true;
      m_width = info.rcSource.right;
      m_height = info.rcSource.bottom;
      // A type with no frame duration falls back to the clock's default, so every picture still
      // gets a stop time.
      m_frameTime = info.AvgTimePerFrame > 0 ? info.AvgTimePerFrame : SourceClock::kDefaultFrameTime;
    } else if (!o.video && o.type.waveFormat(&wave) && !wantsAudio) {
      wantsAudio = true;
      m_channels = wave.nChannels;
      m_sampleRate = static_cast<int32_t>(wave.nSamplesPerSec);
    }
  }
  // These returns make no report of their own; stream() then reports the general failure.
  if (wantsVideo && (m_width < 2 || m_height < 2)) return;
  if (wantsAudio && (m_channels <= 0 || m_sampleRate <= 0)) return;
  const std::string name = m_filter->device().name;
  // Checked before opening the device, so a size that cannot be held never opens it.
  if (wantsVideo && !m_pictures.configure(m_width, m_height, {}, false)) {
    m_filter->reportFailure("The capture device \"" + name + "\" delivers pictures too large to hold.");
    return;
  }

  CaptureInput input;
  // Opened anew on every run and given the abort flag, so a stop breaks a blocked read.
  if (Failed(input.open(m_filter->device(), abortFlag()))) {
    if (!aborted()) m_filter->reportFailure("The capture device \"" + name + "\" could not be opened.");
    return;
  }
  AVFormatContext* format = input.context();
  // A kind no sink wants gets index -1: no decoder is opened for it and its packets are dropped
  // below.
  const int videoIndex = wantsVideo ? input.video().fileIndex : -1;
  const int audioIndex = wantsAudio ? input.audio().fileIndex : -1;
  AvPtr<AVCodecContext> videoDecoder, audioDecoder;
  if (!openDecoder(format, videoIndex, &videoDecoder) || !openDecoder(format, audioIndex, &audioDecoder)) {
    m_filter->reportFailure("The capture device \"" + name + "\" delivers a format that cannot be decoded.");
    return;
  }
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const int index = static_cast<int>(i);
    // Streams no sink wants are marked for discarding; any of their packets that still arrive find
    // no decoder and are dropped.
    format->streams[i]->discard = index == videoIndex || index == audioIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  }

  AvPtr<AVPacket> packet(av_packet_alloc());
  AvPtr<AVFrame> frame(av_frame_alloc());
  if (!packet || !frame) return;
  int badPackets = 0;
  while (!aborted()) {
    const int rc = av_read_frame(format, packet.get());
    // A live device ends only by failing, so any read error, end of file included, is a failure
    // unless the abort caused it.
    if (rc < 0) {
      if (!aborted()) m_filter->reportFailure("The capture device \"" + name + "\" stopped delivering.");
      return;
    }
    const int index = packet->stream_index;
    AVCodecContext* decoder = index == videoIndex   ? videoDecoder.get()
                              : index == audioIndex ? audioDecoder.get()
                                                    : nullptr;
    if (!decoder) {
      av_packet_unref(packet.get());
      continue;
    }
    const AVRational timeBase = format->streams[index]->time_base;
    // Times count from the device's first packet, whichever kind it was, so
    // picture and sound of one device stay in step.
    if (m_base == kNoTime && packet->pts != AV_NOPTS_VALUE) m_base = av_rescale_q(packet->pts, timeBase, kUnits);
    const int sent = avcodec_send_packet(decoder, packet.get());
    av_packet_unref(packet.get());
    // Damaged packets are skipped. The device counts as lost only after more than 64 in a row,
    // because each packet the decoder takes resets the count.
    if (sent == AVERROR_INVALIDDATA) {
      if (++badPackets > kMaxBadPackets) {
        m_filter->reportFailure("The capture device \"" + name + "\" delivers damaged data.");
        return;
      }
      continue;
    }
    // EAGAIN is not fatal and falls through to draining frames from the decoder.
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
      m_filter->reportFailure("The capture device \"" + name + "\" delivers data that cannot be decoded.");
      return;
    }
    badPackets = 0;
    if (!decoded(decoder, frame.get(), decoder == videoDecoder.get(), timeBase)) return;
  }
}

bool CaptureStreamBranch::decoded(AVCodecContext* decoder, AVFrame* frame, bool video, AVRational timeBase) {
  for (;;) {
    const int rc = avcodec_receive_frame(decoder, frame);
    // EAGAIN means the decoder needs more input, and a damaged frame is passed over. Any other
    // error, end of stream included, stops capture.
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_INVALIDDATA) return true;
    if (rc < 0) return false;
    // Without a usable stamp, a picture gets -1, which is clamped to 0 below, and sound carries on
    // where the previous block ended.
    REFERENCE_TIME at = video ? -1 : m_nextSound;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE && m_base != kNoTime)
      at = av_rescale_q(frame->best_effort_timestamp, timeBase, kUnits) - m_base;
    const bool more = video ? pictureFrame(frame, std::max<REFERENCE_TIME>(0, at)) : soundFrame(frame, at);
    av_frame_unref(frame);
    if (!more) return false;
  }
}

// Every output of the kind receives the same buffer; one that refuses is marked done and skipped
// afterwards. Returns false once none is left or a stop came.
bool CaptureStreamBranch::handOut(bool video, uint8_t* data, int32_t length, REFERENCE_TIME start,
                                  REFERENCE_TIME stop) {
  for (size_t i = 0; i < m_outputs.size(); ++i) {
    Output& o = m_outputs[i];
    if (o.done || o.video != video) continue;
    bool taken;
    if (i == 0) {
      taken = deliver(data, length, start, stop);
    } else {
      MediaSample sample(data, length, start, stop, &o.type);
      // Any result but S_OK, S_FALSE included, counts as a refusal.
      taken = o.renderer->Receive(&sample) == S_OK;
    }
    if (!taken) o.done = true;
  }
  return !allDone() && !aborted();
}

bool CaptureStreamBranch::pictureFrame(const AVFrame* frame, REFERENCE_TIME at) {
  // Empty frames are skipped rather than ending capture.
  if (frame->width <= 0 || frame->height <= 0 || frame->format < 0) return true;
  const PictureScaler::Result converted = m_pictures.convert(frame);
  // A picture the scaler cannot convert ends capture; a skipped picture is just dropped.
  if (converted == PictureScaler::Result::kCannotConvert) return false;
  if (converted == PictureScaler::Result::kSkipped) return true;
  // Each picture lasts one frame time from its stamp.
  return handOut(true, m_pictures.data(), m_pictures.size(), at, at + m_frameTime);
}

bool CaptureStreamBranch::soundFrame(const AVFrame* frame, REFERENCE_TIME at) {
  if (frame->nb_samples <= 0 || frame->sample_rate <= 0) return true;
  if (!m_soundConverter.configure(frame, m_channels, m_sampleRate)) return false;
  const int produced = m_soundConverter.convert(frame, &m_sound);
  if (produced < 0) return false;
  if (produced == 0) return true;
  // 16-bit samples take two bytes per channel per frame, so stereo uses 4.
  const size_t frameBytes = static_cast<size_t>(m_channels) * 2;
  const REFERENCE_TIME start = std::max<REFERENCE_TIME>(0, at);
  // The stop follows from the samples produced: 1024 samples at 48000 Hz last 1024/48000 of a
  // second. A later block with no stamp starts from here.
  const REFERENCE_TIME stop = start + av_rescale(produced, kUnitsPerSecond, m_sampleRate);
  m_nextSound = stop;
  return handOut(false, m_sound.data(), static_cast<int32_t>(static_cast<size_t>(produced) * frameBytes), start, stop);
}

}  // namespace dsl
