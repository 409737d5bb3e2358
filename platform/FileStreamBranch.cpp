#include "platform/FileStreamBranch.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include "platform/AvInput.h"

namespace dsl {

namespace {

constexpr AVRational kUnits{1, static_cast<int>(kUnitsPerSecond)};
// A burst of damaged packets this long means the rest of the stream is lost.
// A decoder that reports this many damaged frames in a row for one packet is
// given the next packet; the packets themselves are skipped however many are
// damaged, since reading goes on through the file and ends with it.
constexpr int kMaxBadPackets = 64;
// The most channels the resampler mixes.
constexpr int kMaxMixChannels = 64;
// A video frame that starts this little before the window still belongs to it.
constexpr REFERENCE_TIME kStartTolerance = 10000;
// Read ahead past a claimed stop at most this much: a stream with more data
// after its claimed end than this goes on, whatever its packets' times say.
constexpr int64_t kMaxReadAheadBytes = int64_t{32} << 20;

}  // namespace

FileStreamBranch::FileStreamBranch(std::string path, int fileIndex, BaseRenderer* renderer, MediaType type,
                                   Window window, const std::atomic<bool>* abort, std::atomic<REFERENCE_TIME>* position)
    : StreamBranch(renderer, std::move(type), window, abort, position),
      m_path(std::move(path)),
      m_fileIndex(fileIndex) {}

FileStreamBranch::~FileStreamBranch() {
  join();
  av_channel_layout_uninit(&m_resamplerInLayout);
}

void FileStreamBranch::stream() {
  VideoInfoHeader videoInfo;
  WaveFormatEx wave;
  if (type().videoInfo(&videoInfo)) {
    m_video = true;
    m_width = videoInfo.rcSource.right;
    m_height = videoInfo.rcSource.bottom;
    m_swapChroma = type().subtype == MEDIASUBTYPE_YV12;
    m_frameTime = videoInfo.AvgTimePerFrame > 0 ? videoInfo.AvgTimePerFrame : kUnitsPerSecond / 25;
    if (m_width < 2 || m_height < 2) return;
  } else if (type().waveFormat(&wave)) {
    m_channels = wave.nChannels;
    m_sampleRate = static_cast<int32_t>(wave.nSamplesPerSec);
    if (m_channels <= 0 || m_sampleRate <= 0) return;
  } else {
    return;
  }

  AvInput input;
  m_input = &input;
  m_opened = StateOf(m_path);
  if (Failed(input.open(m_path, abortFlag()))) {
    fail("the file can no longer be opened");
    return;
  }
  AVFormatContext* format = input.context();
  m_format = format;
  if (m_fileIndex < 0 || static_cast<unsigned>(m_fileIndex) >= format->nb_streams) {
    fail("the file has changed since it was examined");
    return;
  }
  for (unsigned i = 0; i < format->nb_streams; ++i)
    format->streams[i]->discard = static_cast<int>(i) == m_fileIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  AVStream* stream = format->streams[m_fileIndex];
  if (m_video) {
    // The connected size is the displayed one: the decoded picture is turned
    // to it when the file says so.
    int turns = 0;
    for (const StreamInfo& info : input.streams())
      if (info.fileIndex == m_fileIndex) turns = info.quarterTurns;
    if (!m_pictures.configure(m_width, m_height, turns, m_swapChroma)) {
      fail("there is not enough memory for its pictures");
      return;
    }
  }
  m_timeBase = stream->time_base;
  m_base = input.startTime();

  int openError = 0;
  AvPtr<AVCodecContext> decoder = OpenDecoder(stream, &openError);
  if (!decoder) {
    if (openError < 0)
      failWith(m_video ? "its video decoder did not start" : "its sound decoder did not start", openError);
    else
      fail(m_video ? "its video cannot be decoded" : "its sound cannot be decoded");
    return;
  }

  AvPtr<AVPacket> packet(av_packet_alloc());
  AvPtr<AVFrame> frame(av_frame_alloc());
  if (!packet || !frame) {
    fail("there is not enough memory to decode it");
    return;
  }

  // Some files seek only roughly (no index): when the first frame after a seek
  // starts inside the window, the seek went too far, and it is tried again
  // further back, up to the beginning of the file.
  REFERENCE_TIME margin = 0;
  for (;;) {
    const REFERENCE_TIME target = window().start - margin;
    m_verifySeek = target > 0;
    m_firstAfterSeek = true;
    m_overshot = false;
    m_readAhead.clear();
    m_stopLifted = false;
    m_next = std::max<REFERENCE_TIME>(0, target);
    const int64_t at = av_rescale(m_base + std::max<REFERENCE_TIME>(0, target), AV_TIME_BASE, kUnitsPerSecond);
    if (window().start > 0 && avformat_seek_file(format, -1, std::numeric_limits<int64_t>::min(), at, at, 0) < 0) {
      // Without a seek the stream is read from its beginning and the frames
      // before the window are dropped all the same.
      m_verifySeek = false;
      if (margin > 0) avformat_seek_file(format, -1, std::numeric_limits<int64_t>::min(), 0, 0, 0);
    }
    avcodec_flush_buffers(decoder.get());
    decodeAll(format, decoder.get(), packet.get(), frame.get());
    if (!m_overshot || aborted()) break;
    margin = margin == 0 ? kUnitsPerSecond : 2 * margin;
  }
  if (aborted()) return;
  // Nothing came after it to confirm its time.
  releaseHeldSound();
  checkUnchanged();
}

FileStreamBranch::FileState FileStreamBranch::StateOf(const std::string& path) {
  struct stat info {};
  FileState state;
  if (::stat(path.c_str(), &info) != 0) return state;
  state.known = true;
  state.size = static_cast<int64_t>(info.st_size);
  state.modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  state.device = static_cast<uint64_t>(info.st_dev);
  state.inode = static_cast<uint64_t>(info.st_ino);
  return state;
}

int FileStreamBranch::readPacket(AVFormatContext* format, AVPacket* packet) {
  if (m_readAhead.empty()) return av_read_frame(format, packet);
  av_packet_move_ref(packet, m_readAhead.front().get());
  m_readAhead.pop_front();
  return 0;
}

REFERENCE_TIME FileStreamBranch::packetTime(const AVPacket* packet) const {
  const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
  if (stamp == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
  return av_rescale_q(stamp, m_timeBase, kUnits) - m_base;
}

bool FileStreamBranch::stopHolds(REFERENCE_TIME reached) {
  if (window().stop < 0 || m_stopLifted) return false;
  if (!window().stopIsHint) return true;
  // A length claimed by stamps that cannot be believed cannot be either.
  m_stopLifted = m_soundUntimed || reached >= window().stop + Window::kHintMargin || goesOnPastHint();
  return !m_stopLifted;
}

bool FileStreamBranch::goesOnPastHint() {
  const REFERENCE_TIME beyond = window().stop + Window::kHintMargin;
  int64_t bytes = 0;
  for (const AvPtr<AVPacket>& kept : m_readAhead) {
    if (packetTime(kept.get()) >= beyond) return true;
    bytes += kept->size;
  }
  while (!aborted() && bytes <= kMaxReadAheadBytes) {
    AvPtr<AVPacket> packet(av_packet_alloc());
    if (!packet) return false;
    m_input->markProgress();
    // The end of the file, or a read error that the branch, ending at the
    // stop, never needed to reach.
    if (av_read_frame(m_format, packet.get()) < 0) return false;
    if (packet->stream_index != m_fileIndex) continue;
    const REFERENCE_TIME at = packetTime(packet.get());
    bytes += packet->size;
    m_readAhead.push_back(std::move(packet));
    if (at >= beyond) return true;
  }
  return !aborted();
}

void FileStreamBranch::decodeAll(AVFormatContext* format, AVCodecContext* decoder, AVPacket* packet, AVFrame* frame) {
  while (!aborted()) {
    m_badPackets = 0;
    m_input->markProgress();
    const int rc = readPacket(format, packet);
    if (rc < 0) {
      // The end of the file, or a read error: either way the decoder gives up
      // what it still holds, and a read error is then reported.
      if (avcodec_send_packet(decoder, nullptr) >= 0) decodeAvailable(decoder, frame);
      checkEndOfFile(format, rc);
      // Damage that left nothing at all is a lost stream, not a short one.
      if (m_damaged > 0 && !m_delivered && !aborted())
        fail(m_video ? "none of its video could be decoded" : "none of its sound could be decoded");
      return;
    }
    if (packet->stream_index != m_fileIndex) {
      av_packet_unref(packet);
      continue;
    }
    const int sent = avcodec_send_packet(decoder, packet);
    av_packet_unref(packet);
    if (sent == AVERROR_INVALIDDATA) {
      ++m_damaged;
      continue;
    }
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
      failWith("decoding it failed", sent);
      return;
    }
    if (!decodeAvailable(decoder, frame)) return;
  }
}

void FileStreamBranch::checkEndOfFile(AVFormatContext* format, int readResult) {
  if (aborted()) return;
  if (readResult != AVERROR_EOF) {
    failWith("reading it failed", readResult);
    return;
  }
  if (format->pb && format->pb->error < 0 && format->pb->error != AVERROR_EOF) {
    failWith("reading it failed", format->pb->error);
    return;
  }
  // A file cut short while it is read ends like a whole one: only its size
  // tells the two apart.
  const FileState now = StateOf(m_path);
  if (m_opened.known && (!now.known || now.size < m_opened.size)) fail("the file was cut short while it was read");
}

// Data overwritten while it is read decodes as damage that is skipped, or as
// an early end: only the file's own record tells that it changed.
void FileStreamBranch::checkUnchanged() {
  if (!m_opened.known) return;
  const FileState now = StateOf(m_path);
  // Another file put in its name leaves the one being read as it was.
  if (!now.known || now.device != m_opened.device || now.inode != m_opened.inode) return;
  if (now.size != m_opened.size || now.modifiedNs != m_opened.modifiedNs)
    fail("the file was written to while it was read");
}

void FileStreamBranch::failWith(const char* what, int error) {
  fail(std::string(what) + " (" + AvErrorText(error) + ")");
}

bool FileStreamBranch::overshot(REFERENCE_TIME at, REFERENCE_TIME tolerance) {
  if (!m_firstAfterSeek) return false;
  m_firstAfterSeek = false;
  m_overshot = m_verifySeek && at > window().start + tolerance;
  return m_overshot;
}

bool FileStreamBranch::decodeAvailable(AVCodecContext* decoder, AVFrame* frame) {
  for (;;) {
    const int rc = avcodec_receive_frame(decoder, frame);
    if (rc == AVERROR(EAGAIN)) return true;
    if (rc == AVERROR_EOF) return false;
    if (rc == AVERROR_INVALIDDATA) {
      ++m_damaged;
      if (++m_badPackets > kMaxBadPackets) return true;
      continue;
    }
    if (rc < 0) {
      failWith("decoding it failed", rc);
      return false;
    }
    m_badPackets = 0;
    const bool more = m_video ? videoFrame(frame) : audioFrame(frame);
    av_frame_unref(frame);
    if (!more) return false;
  }
}

bool FileStreamBranch::videoFrame(const AVFrame* frame) {
  REFERENCE_TIME duration = m_frameTime;
  if (frame->pkt_duration > 0) duration = av_rescale_q(frame->pkt_duration, m_timeBase, kUnits);
  REFERENCE_TIME at = m_next;
  if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
    at = av_rescale_q(frame->best_effort_timestamp, m_timeBase, kUnits) - m_base;
  // A frame whose packet had no time stamp of its own got one the demuxer
  // counted on from the stated frame rate, which may be wrong: it follows the
  // frame before it by the step the stamped frames show.
  if (frame->pts != AV_NOPTS_VALUE) {
    if (m_lastStamped != kNoTime && at > m_lastStamped) m_stampedStep = (at - m_lastStamped) / m_sinceStamped;
    m_lastStamped = at;
    m_sinceStamped = 1;
  } else if (m_stampedStep > 0 && m_lastStamped != kNoTime) {
    at = m_lastStamped + m_stampedStep * m_sinceStamped;
    ++m_sinceStamped;
  }
  m_next = at + duration;
  if (overshot(at, duration + kStartTolerance)) return false;
  if (at < window().start - kStartTolerance) return true;
  if (window().stop >= 0 && at >= window().stop && stopHolds(at)) return false;
  if (frame->width <= 0 || frame->height <= 0 || frame->format < 0) return true;

  // A frame of another size than the connected one is scaled to it.
  const PictureScaler::Result converted = m_pictures.convert(frame);
  if (converted == PictureScaler::Result::kCannotConvert) {
    fail("its pictures cannot be converted");
    return false;
  }
  if (converted == PictureScaler::Result::kSkipped) return true;

  const REFERENCE_TIME relative = std::max<REFERENCE_TIME>(0, at - window().start);
  m_delivered = true;
  return deliver(m_pictures.data(), m_pictures.size(), relative, relative + duration);
}

// A layout the resampler knows is mixed down by its own rules. One it cannot
// place (channels without positions, as many files with more than eight
// channels have, or positions it has no rule for) is mixed by ours: the inputs
// are dealt to the outputs in turn and averaged, so every channel is heard and
// nothing clips. A channel count the resampler cannot take at all (more than
// it supports) is the only sound that cannot be converted.
bool FileStreamBranch::configureResampler(const AVFrame* frame) {
  AVChannelLayout inLayout{};
  if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0)
    av_channel_layout_default(&inLayout, std::max(1, frame->ch_layout.nb_channels));
  else if (av_channel_layout_copy(&inLayout, &frame->ch_layout) < 0)
    return false;
  if (m_resampler && frame->format == m_resamplerInFormat && frame->sample_rate == m_resamplerInRate &&
      av_channel_layout_compare(&inLayout, &m_resamplerInLayout) == 0) {
    av_channel_layout_uninit(&inLayout);
    return true;
  }
  m_resampler.reset();
  AvPtr<SwrContext> made = makeResampler(inLayout, frame->format, frame->sample_rate, false);
  if (!made) made = makeResampler(inLayout, frame->format, frame->sample_rate, true);
  if (!made) {
    av_channel_layout_uninit(&inLayout);
    return false;
  }
  m_resampler = std::move(made);
  av_channel_layout_uninit(&m_resamplerInLayout);
  m_resamplerInLayout = inLayout;
  m_resamplerInFormat = frame->format;
  m_resamplerInRate = frame->sample_rate;
  return true;
}

AvPtr<SwrContext> FileStreamBranch::makeResampler(const AVChannelLayout& inLayout, int format, int rate,
                                                  bool ownMatrix) const {
  const int inputs = inLayout.nb_channels;
  const int outputs = m_channels;
  if (inputs <= 0 || outputs <= 0 || inputs > kMaxMixChannels || outputs > kMaxMixChannels) return nullptr;
  AVChannelLayout outLayout{};
  av_channel_layout_default(&outLayout, outputs);
  SwrContext* allocated = nullptr;
  // The library only reads the layout, though its 5.1 signature says otherwise.
  const int rc = swr_alloc_set_opts2(&allocated, &outLayout, AV_SAMPLE_FMT_S16, m_sampleRate,
                                     const_cast<AVChannelLayout*>(&inLayout), static_cast<AVSampleFormat>(format), rate,
                                     0, nullptr);
  av_channel_layout_uninit(&outLayout);
  AvPtr<SwrContext> made(allocated);
  if (rc < 0 || !made) return nullptr;
  std::vector<double> matrix;
  if (inputs == 1 && outputs == 2) {
    // Mono is copied to both sides at full level, not spread at -3 dB.
    matrix.assign(2, 1.0);
  } else if (ownMatrix) {
    matrix.assign(static_cast<size_t>(inputs) * outputs, 0.0);
    for (int o = 0; o < outputs; ++o) {
      if (inputs < outputs) {
        matrix[static_cast<size_t>(o) * inputs + o % inputs] = 1.0;
        continue;
      }
      const int dealt = (inputs - o + outputs - 1) / outputs;  // inputs o, o + outputs, ...
      for (int i = o; i < inputs; i += outputs) matrix[static_cast<size_t>(o) * inputs + i] = 1.0 / dealt;
    }
  }
  if ((!matrix.empty() && swr_set_matrix(made.get(), matrix.data(), inputs) < 0) || swr_init(made.get()) < 0)
    return nullptr;
  return made;
}

bool FileStreamBranch::audioFrame(const AVFrame* frame) {
  if (frame->nb_samples <= 0 || frame->sample_rate <= 0) return true;
  if (!configureResampler(frame)) {
    fail("its sound (" + std::to_string(frame->ch_layout.nb_channels) + " channels at " +
         std::to_string(frame->sample_rate) + " Hz) cannot be converted");
    return false;
  }

  REFERENCE_TIME at = m_next;
  // A frame without a stamp leaves nothing to judge the next one's step by.
  if (frame->best_effort_timestamp == AV_NOPTS_VALUE) m_lastSoundStamp = kNoTime;
  if (frame->best_effort_timestamp != AV_NOPTS_VALUE && !m_soundUntimed) {
    at = av_rescale_q(frame->best_effort_timestamp, m_timeBase, kUnits) - m_base;
    judgeSoundStamp(at);
    if (m_soundUntimed) {
      // From here on the sound follows on where it stands; a frame held for
      // its stamp cannot be judged by stamps either.
      if (!releaseHeldSound()) return false;
      m_next = window().start + soundPosition() - m_soundShift;
      at = m_next;
    }
  }
  if (overshot(at, kUnitsPerSecond / 20)) return false;

  const int capacity = swr_get_out_samples(m_resampler.get(), frame->nb_samples);
  if (capacity <= 0) return true;
  const size_t frameBytes = static_cast<size_t>(m_channels) * 2;
  if (m_buffer.size() < static_cast<size_t>(capacity) * frameBytes)
    m_buffer.resize(static_cast<size_t>(capacity) * frameBytes);
  uint8_t* out[1] = {m_buffer.data()};
  const int produced = swr_convert(m_resampler.get(), out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                   frame->nb_samples);
  if (produced < 0) {
    failWith("converting its sound failed", produced);
    return false;
  }
  m_next = at + av_rescale(produced, kUnitsPerSecond, m_sampleRate);
  m_lastSoundLength = m_next - at;
  if (produced == 0) return true;

  // Trim to the window, to the sample.
  int64_t first = 0;
  int64_t last = produced;
  // To the nearest sample: times in 100-ns units are themselves rounded.
  if (at < window().start) first = av_rescale(window().start - at, m_sampleRate, kUnitsPerSecond);
  bool ends = false;
  if (window().stop >= 0) {
    if (at >= window().stop) {
      if (stopHolds(at)) return false;
    } else {
      const int64_t inside = av_rescale(window().stop - at, m_sampleRate, kUnitsPerSecond);
      if (inside <= last && stopHolds(m_next)) {
        last = inside;
        ends = true;
      }
    }
  }
  if (first < last) {
    const REFERENCE_TIME start = at + av_rescale(first, kUnitsPerSecond, m_sampleRate) - window().start;
    if (!placeSound(m_buffer.data() + first * frameBytes, last - first, start)) return false;
  }
  return !ends;
}

void FileStreamBranch::judgeSoundStamp(REFERENCE_TIME at) {
  if (m_lastSoundStamp != kNoTime && m_lastSoundLength > 0) {
    const REFERENCE_TIME step = at - m_lastSoundStamp;
    // Room for stamps rounded to the millisecond.
    const REFERENCE_TIME slack = kUnitsPerSecond / 500;
    const bool offPace = step < m_lastSoundLength * 3 / 4 - slack || step > m_lastSoundLength * 3 / 2 + slack;
    m_offPaceSteps = offPace ? m_offPaceSteps + 1 : 0;
    if (m_offPaceSteps >= kOffPaceSteps) m_soundUntimed = true;
  }
  m_lastSoundStamp = at;
}

REFERENCE_TIME FileStreamBranch::soundPosition() const {
  return av_rescale(m_soundPlaced, kUnitsPerSecond, m_sampleRate);
}

bool FileStreamBranch::placeSound(uint8_t* data, int64_t count, REFERENCE_TIME start) {
  // Held or handed out, it was decoded.
  m_delivered = true;
  if (m_holdingSound && !settleHeldSound(start + m_soundShift)) return false;
  if (m_soundPlaced == 0 && start >= 0 && start <= kLeadTolerance) m_soundShift = -start;
  start += m_soundShift;
  const REFERENCE_TIME off = start - soundPosition();
  if (off >= -kSoundTolerance && off <= kSoundTolerance) return deliverSound(data, count);
  const size_t frameBytes = static_cast<size_t>(m_channels) * 2;
  m_heldSound.assign(data, data + static_cast<size_t>(count) * frameBytes);
  m_heldCount = count;
  m_heldStart = start;
  m_holdingSound = true;
  return true;
}

bool FileStreamBranch::settleHeldSound(REFERENCE_TIME nextStart) {
  m_holdingSound = false;
  const REFERENCE_TIME heldEnd = m_heldStart + av_rescale(m_heldCount, kUnitsPerSecond, m_sampleRate);
  const bool confirmed = nextStart - heldEnd >= -kSoundContinuity && nextStart - heldEnd <= kSoundContinuity;
  const REFERENCE_TIME off = m_heldStart - soundPosition();
  int64_t skip = 0;
  if (confirmed && off >= -kMaxSoundGap && off <= kMaxSoundGap) {
    if (off > 0 && !deliverSilence(av_rescale(off, m_sampleRate, kUnitsPerSecond))) return false;
    if (off < 0) skip = std::min(m_heldCount, av_rescale(-off, m_sampleRate, kUnitsPerSecond));
  } else if (confirmed) {
    // The stream's clock started afresh: the sound goes on from here.
    m_soundShift -= off;
  }
  const size_t frameBytes = static_cast<size_t>(m_channels) * 2;
  return deliverSound(m_heldSound.data() + static_cast<size_t>(skip) * frameBytes, m_heldCount - skip);
}

bool FileStreamBranch::releaseHeldSound() {
  if (!m_holdingSound) return true;
  m_holdingSound = false;
  return deliverSound(m_heldSound.data(), m_heldCount);
}

bool FileStreamBranch::deliverSound(uint8_t* data, int64_t count) {
  const size_t frameBytes = static_cast<size_t>(m_channels) * 2;
  const int64_t piece = m_sampleRate;  // at most one second a sample
  for (int64_t from = 0; from < count; from += piece) {
    const int64_t length = std::min(piece, count - from);
    const REFERENCE_TIME start = soundPosition();
    m_soundPlaced += length;
    if (!deliver(data + static_cast<size_t>(from) * frameBytes, static_cast<int32_t>(length * frameBytes), start,
                 soundPosition()))
      return false;
  }
  return true;
}

bool FileStreamBranch::deliverSilence(int64_t count) {
  const size_t frameBytes = static_cast<size_t>(m_channels) * 2;
  const int64_t piece = m_sampleRate;
  if (m_silence.size() < static_cast<size_t>(piece) * frameBytes)
    m_silence.assign(static_cast<size_t>(piece) * frameBytes, 0);
  for (int64_t from = 0; from < count; from += piece) {
    const int64_t length = std::min(piece, count - from);
    const REFERENCE_TIME start = soundPosition();
    m_soundPlaced += length;
    if (!deliver(m_silence.data(), static_cast<int32_t>(length * frameBytes), start, soundPosition())) return false;
  }
  return true;
}

}  // namespace dsl
