#include "platform/decoding/FileStreamBranch.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

#include "platform/BaseRenderer.h"
#include "platform/decoding/AvInput.h"
#include "platform/decoding/ByteHalving.h"
#include "platform/decoding/StreamPace.h"

namespace dsl {

namespace {

// A burst of damaged packets this long means the rest of the stream is lost.
// A decoder that reports this many damaged frames in a row for one packet is
// given the next packet; the packets themselves are skipped however many are
// damaged, since reading goes on through the file and ends with it.
constexpr int kMaxBadPackets = 64;

}  // namespace

void FileStreamBranch::OpenedFile::open(int descriptor) {
  struct stat info {};
  if (descriptor < 0 || ::fstat(descriptor, &info) != 0) return;
  m_descriptor = descriptor;
  m_size = static_cast<int64_t>(info.st_size);
  m_modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

bool FileStreamBranch::OpenedFile::shrank() const {
  struct stat info {};
  return m_descriptor >= 0 && ::fstat(m_descriptor, &info) == 0 && static_cast<int64_t>(info.st_size) < m_size;
}

bool FileStreamBranch::OpenedFile::changed() const {
  struct stat info {};
  if (m_descriptor < 0 || ::fstat(m_descriptor, &info) != 0) return false;
  const int64_t modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return static_cast<int64_t>(info.st_size) != m_size || modified != m_modifiedNs;
}

FileStreamBranch::FileStreamBranch(std::string path, int fileIndex, BaseRenderer* renderer, MediaType type,
                                   SourceTimes times, const std::atomic<bool>* abort,
                                   std::atomic<REFERENCE_TIME>* position)
    : StreamBranch(renderer, std::move(type), times, abort, position),
      m_path(std::move(path)),
      m_fileIndex(fileIndex),
      m_renderer(renderer) {}

FileStreamBranch::~FileStreamBranch() { join(); }

void FileStreamBranch::stream() {
  VideoInfoHeader videoInfo;
  WaveFormatEx wave;
  if (type().videoInfo(&videoInfo)) {
    m_video = true;
    m_width = videoInfo.rcSource.right;
    m_height = videoInfo.rcSource.bottom;
    m_swapChroma = type().subtype == MEDIASUBTYPE_YV12;
    m_frameTime = videoInfo.AvgTimePerFrame > 0 ? videoInfo.AvgTimePerFrame : SourceClock::kDefaultFrameTime;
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
  if (Failed(input.open(m_path, abortFlag()))) {
    fail("the file can no longer be opened");
    return;
  }
  m_opened.open(input.descriptor());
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
    // or mirrored to it when the file says so.
    PictureOrientation turns;
    for (const StreamInfo& info : input.streams())
      if (info.fileIndex == m_fileIndex) turns = info.orientation;
    if (!m_pictures.configure(m_width, m_height, turns, m_swapChroma)) {
      fail("there is not enough memory for its pictures");
      return;
    }
    m_pictureClock = std::make_unique<SourceClock::Pictures>(window(), m_frameTime);
    m_heldTo = std::max<REFERENCE_TIME>(0, window().start);
  } else {
    m_soundClock = std::make_unique<SourceClock::Sound>(window(), m_sampleRate);
  }
  m_timeBase = stream->time_base;

  int openError = 0;
  AvPtr<AVCodecContext> decoder = OpenDecoder(stream, &openError);
  if (!decoder) {
    if (openError < 0)
      failWith(m_video ? "its video decoder did not start" : "its sound decoder did not start",
               DecoderErrorText(openError));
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

  // A seek that went past the window's start is tried again further back;
  // the first frame decoded after it tells, as packets cut up by a seek decode
  // to nothing.
  for (REFERENCE_TIME margin = 0; seekToWindow(decoder.get(), &margin); margin = SourceClock::NextSeekMargin(margin)) {
    decodeAll(decoder.get(), packet.get(), frame.get());
    if (!m_overshot || aborted()) break;
    m_overshot = false;
    m_damaged = 0;
  }
  if (aborted()) return;
  // What is still held had nothing after it to confirm its time.
  if (!m_ended && !failed()) {
    if (m_video)
      (void)doPictures(m_pictureClock->finish(), nullptr);
    else
      (void)doSound(m_soundClock->finish(), nullptr);
  }
  // Data overwritten while it is read decodes as damage that is skipped, or as
  // an early end: only the file's own record tells that it changed.
  if (m_opened.changed()) fail("the file was written to while it was read");
  tellEnd();
}

void FileStreamBranch::tellEnd() {
  if (aborted()) return;
  if (m_video) {
    const REFERENCE_TIME reach = m_pictureClock ? m_pictureClock->reach() : SourceClock::kNoTime;
    // A still is shown for as long as the sound lasts: it ends nothing; nor
    // do pictures whose last time could not be believed.
    paceEnded(reach, m_pictureClock && !m_pictureClock->still() && m_pictureClock->believed());
    m_renderer->noteStreamRead(reach == SourceClock::kNoTime ? BaseRenderer::kNothingRead : reach);
  } else {
    const REFERENCE_TIME reach = m_soundClock ? m_soundClock->reach() : SourceClock::kNoTime;
    // Sound of which nothing was read ends nothing either.
    paceEnded(reach, reach != SourceClock::kNoTime);
    m_renderer->noteStreamRead(reach == SourceClock::kNoTime ? BaseRenderer::kNothingRead : reach);
  }
}

bool FileStreamBranch::pastStart(REFERENCE_TIME first) const {
  return SourceClock::SeekWentPast(first, window().start, m_video, m_frameTime);
}

bool FileStreamBranch::seekToWindow(AVCodecContext* decoder, REFERENCE_TIME* margin) {
  m_checkFirst = false;
  if (window().start <= 0) return *margin == 0;
  // Some files seek only roughly (no index), and a seek lands anywhere
  // between key frames: the packets before the first key frame after it do not
  // decode. When that key frame starts past the window's start, or none comes
  // before it, the seek went too far, and it is tried again further back, up
  // to the beginning of the file, whose packets all decode.
  for (;; *margin = SourceClock::NextSeekMargin(*margin)) {
    if (aborted()) return false;
    m_readAhead.clear();
    m_readEnd = 0;
    const REFERENCE_TIME target = window().start - *margin;
    const int64_t at = av_rescale(window().origin + std::max<REFERENCE_TIME>(0, target), AV_TIME_BASE, kUnitsPerSecond);
    if (target <= 0 || seekTo(at) < 0) {
      // Read from the beginning; without a seek the frames before the window
      // are dropped all the same.
      if (*margin > 0 || target <= 0) (void)seekTo(0);
      avcodec_flush_buffers(decoder);
      // Once from the beginning, nothing is tried again.
      *margin = std::max(*margin, window().start);
      return true;
    }
    avcodec_flush_buffers(decoder);
    m_checkFirst = true;
    bool any = false;
    for (;;) {
      AvPtr<AVPacket> packet(av_packet_alloc());
      if (!packet) {
        fail("there is not enough memory to decode it");
        return false;
      }
      m_input->markProgress();
      const int rc = av_read_frame(m_format, packet.get());
      // Nothing of the stream lies past where the seek landed: the window
      // starts after its end, and reading it again further back would only
      // read the file twice to find so.
      if (rc == AVERROR_EOF && !any) return true;
      if (rc == AVERROR_EOF) break;
      if (rc < 0) {
        checkEndOfFile(rc);
        return false;
      }
      if (packet->stream_index != m_fileIndex) continue;
      any = true;
      const REFERENCE_TIME time = packetTime(packet.get());
      // Sound decodes from any packet.
      const bool from = !m_readAhead.empty() || !m_video || (packet->flags & AV_PKT_FLAG_KEY);
      if (!from) {
        if (pastStart(time)) break;
        continue;
      }
      // Where the first packet kept starts: a packet without a stamp of its
      // own is judged by the first one after it that has one.
      m_readAhead.push_back(std::move(packet));
      if (time == SourceClock::kNoTime) continue;
      REFERENCE_TIME first = time;
      for (size_t i = 0; i + 1 < m_readAhead.size(); ++i)
        first -= SourceClock::Units(m_readAhead[i]->duration, m_timeBase.num, m_timeBase.den);
      if (pastStart(first)) break;
      return true;
    }
    // The end of the file came before any stamp: what was kept is all there is.
    if (!m_readAhead.empty() && packetTime(m_readAhead.back().get()) == SourceClock::kNoTime) return true;
  }
}

int FileStreamBranch::seekTo(int64_t at) {
  // The seek goes by the file's own choice of stream, as a player's does:
  // with the others set aside, the library would seek by this one, whose
  // index may be empty (a Matroska file's cues list only its pictures) and
  // read the file from its start to find the time.
  for (unsigned i = 0; i < m_format->nb_streams; ++i) m_format->streams[i]->discard = AVDISCARD_DEFAULT;
  int rc = -1;
  if (at > 0 && !indexed(at)) rc = bisect(at);
  if (rc < 0) rc = avformat_seek_file(m_format, -1, std::numeric_limits<int64_t>::min(), at, at, 0);
  for (unsigned i = 0; i < m_format->nb_streams; ++i)
    m_format->streams[i]->discard = static_cast<int>(i) == m_fileIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  return rc;
}

bool FileStreamBranch::indexed(int64_t at) const { return ByteHalving::ReaderFinds(*m_input, at); }

int FileStreamBranch::bisect(int64_t at) {
  return ByteHalving::Seek(*m_input, at, [this] {
    m_input->markProgress();
    return !aborted();
  });
}

int FileStreamBranch::readPacket(AVPacket* packet) {
  if (m_readAhead.empty()) {
    if (m_readEnd < 0) return m_readEnd;
    for (;;) {
      const int rc = av_read_frame(m_format, packet);
      if (rc < 0 || packet->stream_index == m_fileIndex) {
        if (rc >= 0 && !m_video) markLast(packet);
        return rc;
      }
      av_packet_unref(packet);
    }
  }
  av_packet_move_ref(packet, m_readAhead.front().get());
  m_readAhead.pop_front();
  if (!m_video) markLast(packet);
  return 0;
}

void FileStreamBranch::markLast(const AVPacket* packet) {
  // The packet after it is read now, so that the last packet is known as
  // such when its sound is decoded: its container may say it lasts less than
  // its samples (an encoder's padding at the end).
  while (m_readAhead.empty() && m_readEnd == 0) {
    AvPtr<AVPacket> next(av_packet_alloc());
    if (!next) return;
    m_input->markProgress();
    const int rc = av_read_frame(m_format, next.get());
    if (rc < 0) {
      m_readEnd = rc;
    } else if (next->stream_index == m_fileIndex) {
      m_readAhead.push_back(std::move(next));
    }
  }
  if (m_readAhead.empty()) {
    m_lastStamp = packet->pts;
    m_lastDuration = packet->duration;
  }
}

REFERENCE_TIME FileStreamBranch::packetTime(const AVPacket* packet) const {
  const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
  if (stamp == AV_NOPTS_VALUE) return SourceClock::kNoTime;
  return mediaTime(stamp);
}

REFERENCE_TIME FileStreamBranch::mediaTime(int64_t stamp) const {
  return SourceClock::ClampStamp(SourceClock::Units(stamp, m_timeBase.num, m_timeBase.den) - window().origin);
}

void FileStreamBranch::decodeAll(AVCodecContext* decoder, AVPacket* packet, AVFrame* frame) {
  while (!aborted() && !m_ended) {
    m_badPackets = 0;
    m_input->markProgress();
    const int rc = readPacket(packet);
    if (rc < 0) {
      // The end of the file, or a read error: either way the decoder gives up
      // what it still holds, and a read error is then reported.
      if (avcodec_send_packet(decoder, nullptr) >= 0) decodeAvailable(decoder, frame);
      checkEndOfFile(rc);
      // Damage that left nothing at all is a lost stream, not a short one.
      if (m_damaged > 0 && !m_decoded && !aborted())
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
      failWith("decoding it failed", DecoderErrorText(sent));
      return;
    }
    if (!decodeAvailable(decoder, frame)) return;
  }
}

void FileStreamBranch::checkEndOfFile(int readResult) {
  if (aborted()) return;
  if (readResult != AVERROR_EOF) {
    failWith("reading it failed", AvErrorText(readResult));
    return;
  }
  if (m_format->pb && m_format->pb->error < 0 && m_format->pb->error != AVERROR_EOF) {
    failWith("reading it failed", AvErrorText(m_format->pb->error));
    return;
  }
  // A file cut short while it is read ends like a whole one: only its size
  // tells the two apart.
  if (m_opened.shrank()) fail("the file was cut short while it was read");
}

void FileStreamBranch::failWith(const char* what, const std::string& why) {
  fail(std::string(what) + " (" + why + ")");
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
      failWith("decoding it failed", DecoderErrorText(rc));
      return false;
    }
    m_badPackets = 0;
    const bool more = m_video ? videoFrame(frame) : audioFrame(frame);
    av_frame_unref(frame);
    if (!more) return false;
  }
}

bool FileStreamBranch::overshot(REFERENCE_TIME stamp) {
  if (!m_checkFirst) return false;
  m_checkFirst = false;
  m_overshot = pastStart(stamp);
  return m_overshot;
}

bool FileStreamBranch::videoFrame(AVFrame* frame) {
  const REFERENCE_TIME duration =
      frame->pkt_duration > 0
          ? std::max<REFERENCE_TIME>(1, SourceClock::Units(frame->pkt_duration, m_timeBase.num, m_timeBase.den))
          : m_frameTime;
  const REFERENCE_TIME stamp =
      frame->best_effort_timestamp != AV_NOPTS_VALUE ? mediaTime(frame->best_effort_timestamp) : SourceClock::kNoTime;
  if (overshot(stamp)) return false;
  m_decoded = true;
  return doPictures(m_pictureClock->frame(stamp, frame->pts != AV_NOPTS_VALUE, duration), frame);
}

bool FileStreamBranch::doPictures(const SourceClock::PictureActions& actions, AVFrame* frame) {
  for (int i = 0; i < actions.count; ++i) {
    const SourceClock::PictureAction& action = actions.list[i];
    switch (action.kind) {
      case SourceClock::PictureAction::kThis:
        if (!deliverPicture(frame, action.at, action.duration)) return false;
        break;
      case SourceClock::PictureAction::kHeld: {
        if (m_heldPictures.empty()) break;
        AvPtr<AVFrame> held = std::move(m_heldPictures.front());
        m_heldPictures.pop_front();
        if (!deliverPicture(held.get(), action.at, action.duration)) return false;
        break;
      }
      case SourceClock::PictureAction::kHoldThis: {
        AvPtr<AVFrame> held(av_frame_alloc());
        if (!held || av_frame_ref(held.get(), frame) < 0) {
          fail("there is not enough memory for its pictures");
          return false;
        }
        m_heldPictures.push_back(std::move(held));
        break;
      }
      // The last picture dropped is the one on show at the window's start,
      // for a window that falls wholly in a hole.
      case SourceClock::PictureAction::kDropThis:
        if (frame && !m_shown && !keepDropped(frame)) return false;
        break;
      case SourceClock::PictureAction::kDropHeld:
        if (!m_heldPictures.empty()) {
          m_dropped = std::move(m_heldPictures.front());
          m_heldPictures.pop_front();
        }
        break;
      case SourceClock::PictureAction::kEnd:
        // The window's stop: the picture on show stays up to it.
        (void)holdUntil(action.showDropped ? m_dropped.get() : nullptr, action.at, true);
        m_ended = true;
        return false;
    }
  }
  return true;
}

bool FileStreamBranch::keepDropped(const AVFrame* frame) {
  if (!m_dropped) m_dropped.reset(av_frame_alloc());
  av_frame_unref(m_dropped.get());
  if (m_dropped && av_frame_ref(m_dropped.get(), frame) >= 0) return true;
  fail("there is not enough memory for its pictures");
  return false;
}

bool FileStreamBranch::convertPicture(const AVFrame* frame, bool* usable) {
  *usable = false;
  if (!frame || frame->width <= 0 || frame->height <= 0 || frame->format < 0) return true;
  // A frame of another size than the connected one is scaled to it.
  const PictureScaler::Result converted = m_pictures.convert(frame);
  if (converted == PictureScaler::Result::kCannotConvert) {
    fail("its pictures cannot be converted");
    return false;
  }
  *usable = converted != PictureScaler::Result::kSkipped;
  return true;
}

bool FileStreamBranch::holdUntil(const AVFrame* frame, REFERENCE_TIME until, bool last) {
  // The picture on show (`frame` where none is yet) is held over in steps of
  // the pace: each waits for the other streams to have read only that far,
  // so a hole or a late start of any length is never waited for in one
  // piece. Where another stream ended within it, the picture is held up to
  // that end, and the stream ends there too.
  bool converted = false;
  bool usable = false;
  for (;;) {
    const bool stepping = until - m_heldTo > SourceClock::kPaceStep;
    const REFERENCE_TIME step = stepping ? m_heldTo + SourceClock::kPaceStep : until;
    if (!stepping && !last) return true;
    const REFERENCE_TIME end = keepPace(m_pictureClock->reach(), step, false);
    if (end == StreamPace::kCancelled) return false;
    const bool ends = SourceClock::StartsPast(step, end);
    const REFERENCE_TIME to = ends ? end : step;
    if (!m_shown && frame && !converted) {
      converted = true;
      if (!convertPicture(frame, &usable)) return false;
    }
    if (to > m_heldTo &&
        !holdOver(usable ? m_pictures.data() : nullptr, usable ? m_pictures.size() : 0, to - window().start))
      return false;
    m_heldTo = std::max(m_heldTo, to);
    if (ends) {
      m_ended = true;
      return false;
    }
    if (!stepping) return true;
  }
}

bool FileStreamBranch::deliverPicture(const AVFrame* frame, REFERENCE_TIME at, REFERENCE_TIME duration) {
  if (!holdUntil(frame, at, false)) return false;
  // A picture that starts where another stream of the file already ended is
  // past the file's end: the picture on show stays up to that end.
  const REFERENCE_TIME end = keepPace(m_pictureClock->reach(), at, true);
  if (end == StreamPace::kCancelled) return false;
  if (SourceClock::StartsPast(at, end)) {
    (void)holdUntil(nullptr, end, true);
    m_ended = true;
    return false;
  }
  bool usable = false;
  if (!convertPicture(frame, &usable)) return false;
  if (!usable) return true;
  const REFERENCE_TIME relative = std::max<REFERENCE_TIME>(0, at - window().start);
  const REFERENCE_TIME stamp =
      frame->best_effort_timestamp != AV_NOPTS_VALUE ? mediaTime(frame->best_effort_timestamp) : SourceClock::kNoTime;
  m_shown = true;
  m_heldTo = std::max(m_heldTo, at + duration);
  return deliver(m_pictures.data(), m_pictures.size(), relative, relative + duration, stamp);
}

bool FileStreamBranch::audioFrame(const AVFrame* frame) {
  if (frame->nb_samples <= 0 || frame->sample_rate <= 0) return true;
  if (!m_soundConverter.configure(frame, m_channels, m_sampleRate)) {
    fail("its sound (" + std::to_string(frame->ch_layout.nb_channels) + " channels at " +
         std::to_string(frame->sample_rate) + " Hz) cannot be converted");
    return false;
  }
  const int produced = m_soundConverter.convert(frame, &m_buffer);
  if (produced < 0) {
    failWith("converting its sound failed", AvErrorText(produced));
    return false;
  }
  const REFERENCE_TIME stamp =
      frame->best_effort_timestamp != AV_NOPTS_VALUE ? mediaTime(frame->best_effort_timestamp) : SourceClock::kNoTime;
  if (overshot(stamp)) return false;
  m_decoded = true;
  // How long the stream's last packet says its sound lasts.
  const bool last = m_lastStamp != AV_NOPTS_VALUE && frame->pts == m_lastStamp;
  const REFERENCE_TIME lasts =
      last && m_lastDuration > 0 ? SourceClock::Units(m_lastDuration, m_timeBase.num, m_timeBase.den) : 0;
  return doSound(m_soundClock->frame(stamp, produced, lasts), m_buffer.data());
}

bool FileStreamBranch::doSound(const SourceClock::SoundActions& actions, uint8_t* data) {
  const size_t frameBytes = static_cast<size_t>(m_channels) * 2;
  // Told once for the whole frame: the others may run up to where it ends.
  const REFERENCE_TIME reach = m_soundClock->reach();
  for (int i = 0; i < actions.count; ++i) {
    const SourceClock::SoundAction& action = actions.list[i];
    if (action.kind == SourceClock::SoundAction::kEnd) {
      m_ended = true;
      return false;
    }
    if (action.kind == SourceClock::SoundAction::kHoldThis) {
      m_heldSound.assign(data + static_cast<size_t>(action.first) * frameBytes,
                         data + static_cast<size_t>(action.count) * frameBytes);
      continue;
    }
    uint8_t* from = action.kind == SourceClock::SoundAction::kThis   ? data
                    : action.kind == SourceClock::SoundAction::kHeld ? m_heldSound.data()
                                                                     : nullptr;
    // In steps of the pace, each waiting only for the others to have read as
    // far as it reaches: a long silence is never waited for in one piece.
    // Sound past where another stream of the file ended is past the file's end.
    const int64_t step = m_soundClock->paceStep();
    for (int64_t first = action.first; first < action.count; first += step) {
      SourceClock::SoundAction part = action;
      part.first = first;
      part.count = std::min(action.count, first + step);
      const REFERENCE_TIME until = m_soundClock->running(m_soundPlaced + part.count - part.first);
      const REFERENCE_TIME end = keepPace(reach, until, false);
      if (end == StreamPace::kCancelled) return false;
      const int64_t kept = end == StreamPace::kNoEnd ? part.count : m_soundClock->cut(part, end);
      if (kept > part.first &&
          !deliverPieces(from ? from + static_cast<size_t>(part.first) * frameBytes : nullptr, kept - part.first))
        return false;
      if (SourceClock::StartsPast(until, end)) {
        m_ended = true;
        return false;
      }
    }
  }
  return true;
}

bool FileStreamBranch::deliverPieces(uint8_t* data, int64_t count) {
  const size_t frameBytes = static_cast<size_t>(m_channels) * 2;
  const int64_t piece = m_sampleRate;  // at most one second a sample
  if (!data && m_silence.size() < static_cast<size_t>(piece) * frameBytes)
    m_silence.assign(static_cast<size_t>(piece) * frameBytes, 0);
  for (int64_t from = 0; from < count; from += piece) {
    const int64_t length = std::min(piece, count - from);
    const REFERENCE_TIME start = av_rescale(m_soundPlaced, kUnitsPerSecond, m_sampleRate);
    m_soundPlaced += length;
    const REFERENCE_TIME stop = av_rescale(m_soundPlaced, kUnitsPerSecond, m_sampleRate);
    uint8_t* bytes = data ? data + static_cast<size_t>(from) * frameBytes : m_silence.data();
    if (!deliver(bytes, static_cast<int32_t>(static_cast<size_t>(length) * frameBytes), start, stop)) return false;
  }
  return true;
}

}  // namespace dsl
