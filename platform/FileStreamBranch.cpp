#include "platform/FileStreamBranch.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

#include "platform/AvInput.h"
#include "platform/BaseRenderer.h"

namespace dsl {

namespace {

constexpr AVRational kUnits{1, static_cast<int>(kUnitsPerSecond)};
// A burst of damaged packets this long means the rest of the stream is lost.
// A decoder that reports this many damaged frames in a row for one packet is
// given the next packet; the packets themselves are skipped however many are
// damaged, since reading goes on through the file and ends with it.
constexpr int kMaxBadPackets = 64;
// A video frame that starts this little before the window still belongs to it.
constexpr REFERENCE_TIME kStartTolerance = 10000;
// Read ahead past a claimed stop at most this much: a stream with more data
// after its claimed end than this goes on, whatever its packets' times say.
constexpr int64_t kMaxReadAheadBytes = int64_t{32} << 20;

REFERENCE_TIME ClampStamp(REFERENCE_TIME t) {
  return std::clamp(t, -FileStreamBranch::kStampLimit, FileStreamBranch::kStampLimit);
}
// What a clock started afresh may add to the stamps of pictures: with stamps
// and steps within kStampLimit, every sum of the timeline below still fits.
constexpr REFERENCE_TIME kShiftLimit = REFERENCE_TIME{1} << 60;
REFERENCE_TIME ClampShift(REFERENCE_TIME t) { return std::clamp(t, -kShiftLimit, kShiftLimit); }

}  // namespace

FileStreamBranch::FileStreamBranch(std::string path, int fileIndex, BaseRenderer* renderer, MediaType type,
                                   Window window, const std::atomic<bool>* abort, std::atomic<REFERENCE_TIME>* position)
    : StreamBranch(renderer, std::move(type), window, abort, position),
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
    // or mirrored to it when the file says so.
    PictureOrientation turns;
    for (const StreamInfo& info : input.streams())
      if (info.fileIndex == m_fileIndex) turns = info.orientation;
    if (!m_pictures.configure(m_width, m_height, turns, m_swapChroma)) {
      fail("there is not enough memory for its pictures");
      return;
    }
  }
  m_timeBase = stream->time_base;
  m_base = ClampStamp(input.startTime());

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
    m_lastPicture = kNoTime;
    m_pictureStep = 0;
    m_jumped = false;
    m_heldPicture.reset();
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
  // Nothing came after them to confirm their time.
  if (m_video)
    releaseHeldPicture();
  else
    releaseHeldSound();
  checkUnchanged();
  // Only a stream read whole is held to its measured end: one cut short or
  // overwritten ends with its failure.
  if (m_video && !failed()) holdToMeasuredEnd();
  // Told before the stream's end, which the branch's body sends on return.
  if (!aborted()) m_renderer->noteStreamRead(m_readEnd == kNoTime ? BaseRenderer::kNothingRead : m_readEnd);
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
  if (stamp == AV_NOPTS_VALUE) return kNoTime;
  return mediaTime(stamp);
}

REFERENCE_TIME FileStreamBranch::mediaLength(int64_t length) const {
  // The library's rescale answers INT64_MIN for a result that does not fit, so
  // the size is judged first.
  const long double units = static_cast<long double>(length) * m_timeBase.num * kUnitsPerSecond / m_timeBase.den;
  if (!(units < static_cast<long double>(kStampLimit))) return kStampLimit;
  if (!(units > -static_cast<long double>(kStampLimit))) return -kStampLimit;
  return av_rescale_q(length, m_timeBase, kUnits);
}

REFERENCE_TIME FileStreamBranch::mediaTime(int64_t stamp) const { return ClampStamp(mediaLength(stamp) - m_base); }

REFERENCE_TIME FileStreamBranch::pastHint() const {
  // A stream measured to end after the stop runs on to there, and no further.
  const REFERENCE_TIME allowance = window().streamEnd > window().stop ? window().streamEnd - window().stop : 0;
  return window().stop + allowance + Window::kHintMargin;
}

bool FileStreamBranch::stopHolds(REFERENCE_TIME reached) {
  if (window().stop < 0 || m_stopLifted) return false;
  if (!window().stopIsHint) return true;
  // A length claimed by stamps that cannot be believed cannot be either.
  m_stopLifted = m_soundUntimed || reached >= pastHint() || goesOnPastHint();
  return !m_stopLifted;
}

bool FileStreamBranch::goesOnPastHint() {
  const REFERENCE_TIME beyond = pastHint();
  // The packets are judged on the stream's running time, as the frames are: a
  // clock that starts again among them (a joined recording) carries on from
  // where the stream stood, once the packet after the jump confirms it.
  REFERENCE_TIME shift = m_clockShift;
  REFERENCE_TIME last = m_next + m_clockShift;
  REFERENCE_TIME back = kNoTime;
  auto reaches = [&](const AVPacket* packet) {
    const REFERENCE_TIME at = packetTime(packet);
    if (at == kNoTime) return false;
    if (back != kNoTime && at - back >= -kMaxOverlap && at - back <= kMaxOverlap)
      shift = ClampShift(shift + last - back);
    back = kNoTime;
    if (at + shift < last - kMaxOverlap) {
      back = at;
      return false;
    }
    last = std::max(last, at + shift);
    return at + shift >= beyond;
  };
  int64_t bytes = 0;
  for (const AvPtr<AVPacket>& kept : m_readAhead) {
    if (reaches(kept.get())) return true;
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
    bytes += packet->size;
    const bool past = reaches(packet.get());
    m_readAhead.push_back(std::move(packet));
    if (past) return true;
  }
  // Out of room to look: a stream measured to run on past the stop is simply
  // the longer one, and ends there; of one whose end is unknown only the
  // claim is in doubt.
  return !aborted() && window().streamEnd < 0;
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
      failWith("decoding it failed", DecoderErrorText(sent));
      return;
    }
    if (!decodeAvailable(decoder, frame)) return;
  }
}

void FileStreamBranch::checkEndOfFile(AVFormatContext* format, int readResult) {
  if (aborted()) return;
  if (readResult != AVERROR_EOF) {
    failWith("reading it failed", AvErrorText(readResult));
    return;
  }
  if (format->pb && format->pb->error < 0 && format->pb->error != AVERROR_EOF) {
    failWith("reading it failed", AvErrorText(format->pb->error));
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

void FileStreamBranch::failWith(const char* what, const std::string& why) {
  fail(std::string(what) + " (" + why + ")");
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
      failWith("decoding it failed", DecoderErrorText(rc));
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
  if (frame->pkt_duration > 0) duration = std::max<REFERENCE_TIME>(1, mediaLength(frame->pkt_duration));
  REFERENCE_TIME at = m_next;
  if (frame->best_effort_timestamp != AV_NOPTS_VALUE) at = mediaTime(frame->best_effort_timestamp);
  // A frame whose packet had no time stamp of its own got one the demuxer
  // counted on from the stated frame rate, which may be wrong: it follows the
  // frame before it by the step the stamped frames show. A step between
  // stamped frames that straddle a gap is no frame's step: only one near the
  // frames' own duration, or the step kept so far, is taken.
  if (frame->pts != AV_NOPTS_VALUE) {
    if (m_lastStamped != kNoTime && at > m_lastStamped) {
      const REFERENCE_TIME step = (at - m_lastStamped) / m_sinceStamped;
      if (m_stampedStep == 0 || step <= std::max(duration, m_stampedStep) * 3 / 2) m_stampedStep = step;
    }
    m_lastStamped = at;
    m_sinceStamped = 1;
  } else if (m_stampedStep > 0 && m_lastStamped != kNoTime) {
    at = m_sinceStamped > kStampLimit / m_stampedStep ? kStampLimit
                                                      : ClampStamp(m_lastStamped + m_stampedStep * m_sinceStamped);
    ++m_sinceStamped;
  }
  m_next = at + duration;
  if (overshot(at, duration + kStartTolerance)) return false;

  // The frame before, when its time jumped, is decided by this one.
  if (m_jumped && !settleJump(at)) return false;
  const REFERENCE_TIME running = at + m_clockShift;
  const REFERENCE_TIME stepBefore = m_pictureStep > 0 ? m_pictureStep : duration;
  const REFERENCE_TIME expected = m_lastPicture == kNoTime ? kNoTime : m_lastPicture + stepBefore;
  // More than a step late, or further back than an overlap: the frame after
  // it tells whether its time is true.
  const bool jumps = expected != kNoTime && (running > expected + stepBefore || running < expected - kMaxOverlap);
  if (jumps) {
    m_jumped = true;
    m_jumpAt = at;
    m_jumpExpected = expected;
    m_jumpStep = stepBefore;
  } else {
    if (m_lastPicture != kNoTime && running > m_lastPicture)
      m_pictureStep = std::min(running - m_lastPicture, kStampLimit);
    m_readEnd = std::max(m_readEnd, running + duration);
  }
  m_lastPicture = running;
  if (at < window().start - kStartTolerance) return true;
  const bool pastStop = window().stop >= 0 && running >= window().stop;
  // A frame whose time jumped waits for the frame after it, or for the end of
  // the stream, to show whether its time is true, and so whether a stop ends
  // the stream there.
  if (jumps && !(pastStop && m_stopLifted)) {
    m_heldPicture.reset(av_frame_alloc());
    if (!m_heldPicture || av_frame_ref(m_heldPicture.get(), frame) < 0) {
      fail("there is not enough memory for its pictures");
      return false;
    }
    m_heldPictureAt = at;
    m_heldPictureDuration = duration;
    return true;
  }
  if (pastStop && stopHolds(running)) return false;
  return deliverPicture(frame, at, duration);
}

bool FileStreamBranch::settleJump(REFERENCE_TIME nextAt) {
  m_jumped = false;
  const REFERENCE_TIME step = nextAt - m_jumpAt;
  const bool confirmed = step > 0 && step - m_jumpStep <= m_jumpStep / 2;
  const REFERENCE_TIME off = m_jumpAt + m_clockShift - m_jumpExpected;
  // Where it stands in the running time: its own time when the frame after it
  // confirms a gap or an overlap; where the pictures stood when its clock
  // started afresh, or when its stamp was damaged (the renderer gives it the
  // next slot).
  REFERENCE_TIME running = m_jumpExpected;
  if (confirmed && (off < -kMaxOverlap || off > kMaxSoundGap))
    m_clockShift = ClampShift(m_clockShift - off);
  else if (confirmed)
    running = m_jumpAt + m_clockShift;
  // The frame after it follows on from where it stands.
  m_lastPicture = running;
  AvPtr<AVFrame> held = std::move(m_heldPicture);
  if (!held) return true;
  // Its stop was left open until now; read ahead from the frame after it. A
  // claimed stop is judged by stamps, which say nothing next to a damaged one.
  if (running >= window().stop && (confirmed || !window().stopIsHint) &&
      stopHolds(std::max(running, nextAt + m_clockShift)))
    return false;
  return deliverPicture(held.get(), m_heldPictureAt, m_heldPictureDuration);
}

void FileStreamBranch::releaseHeldPicture() {
  AvPtr<AVFrame> held = std::move(m_heldPicture);
  if (!held) return;
  // Nothing came after it, but the stream was measured to end with it: the
  // frames before it were lost (a damaged page), not its time stamp. It shows
  // at its own time, the picture before it held over the hole.
  const REFERENCE_TIME end = m_heldPictureAt + m_heldPictureDuration;
  if (window().streamEnd >= 0 && end - window().streamEnd <= m_heldPictureDuration / 2 &&
      window().streamEnd - end <= m_heldPictureDuration / 2) {
    const REFERENCE_TIME running = m_heldPictureAt + m_clockShift;
    if (window().stop < 0 || running < window().stop || !stopHolds(running))
      (void)deliverPicture(held.get(), m_heldPictureAt, m_heldPictureDuration, true);
    return;
  }
  // Nothing confirms its time: it follows on where the pictures stood, as a
  // damaged one does.
  if (window().stop < 0 || window().stopIsHint || m_jumpExpected < window().stop)
    (void)deliverPicture(held.get(), m_heldPictureAt, m_heldPictureDuration);
}

void FileStreamBranch::holdToMeasuredEnd() {
  if (!m_delivered || window().streamEnd < 0 || m_shownEnd == kNoTime) return;
  REFERENCE_TIME end = window().streamEnd;
  // A stop that held ends the pictures there; its time is the running time.
  if (window().stop >= 0 && !m_stopLifted) end = std::min(end, window().stop - m_clockShift);
  const REFERENCE_TIME step = m_pictureStep > 0 ? m_pictureStep : m_frameTime;
  if (end - m_shownEnd <= step) return;
  const REFERENCE_TIME from = std::max<REFERENCE_TIME>(0, end - step - window().start);
  (void)deliver(m_pictures.data(), m_pictures.size(), from, from + step, true);
}

bool FileStreamBranch::deliverPicture(const AVFrame* frame, REFERENCE_TIME at, REFERENCE_TIME duration,
                                      bool afterLoss) {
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
  m_shownEnd = std::max(m_shownEnd, at + duration);
  return deliver(m_pictures.data(), m_pictures.size(), relative, relative + duration, afterLoss);
}

bool FileStreamBranch::audioFrame(const AVFrame* frame) {
  if (frame->nb_samples <= 0 || frame->sample_rate <= 0) return true;
  if (!m_soundConverter.configure(frame, m_channels, m_sampleRate)) {
    fail("its sound (" + std::to_string(frame->ch_layout.nb_channels) + " channels at " +
         std::to_string(frame->sample_rate) + " Hz) cannot be converted");
    return false;
  }

  REFERENCE_TIME at = m_next;
  // A frame without a stamp leaves nothing to judge the next one's step by.
  if (frame->best_effort_timestamp == AV_NOPTS_VALUE) m_lastSoundStamp = kNoTime;
  if (frame->best_effort_timestamp != AV_NOPTS_VALUE && !m_soundUntimed) {
    at = mediaTime(frame->best_effort_timestamp);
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

  const int produced = m_soundConverter.convert(frame, &m_buffer);
  if (produced < 0) {
    failWith("converting its sound failed", AvErrorText(produced));
    return false;
  }
  const REFERENCE_TIME previousEnd = m_next;
  m_next = at + av_rescale(produced, kUnitsPerSecond, m_sampleRate);
  m_lastSoundLength = m_next - at;
  // Only a frame that follows on from the stamps before it shows how far the
  // stream reaches: one damaged stamp would overstate it.
  if (m_readEnd == kNoTime || (at - previousEnd >= -kMaxOverlap && at - previousEnd <= kMaxOverlap))
    m_readEnd = std::max(m_readEnd, m_next + m_clockShift);
  if (produced == 0) return true;

  // Trim to the window's start, to the sample; the stop is judged once the
  // frame's place on the timeline is known.
  int64_t first = 0;
  // To the nearest sample: times in 100-ns units are themselves rounded.
  if (at < window().start) first = av_rescale(window().start - at, m_sampleRate, kUnitsPerSecond);
  if (first >= produced) return true;
  return placeSound(m_buffer.data(), first, produced, at - window().start);
}

void FileStreamBranch::judgeSoundStamp(REFERENCE_TIME at) {
  if (m_lastSoundStamp != kNoTime && m_lastSoundLength > 0) {
    const REFERENCE_TIME step = at - m_lastSoundStamp;
    // Room for stamps rounded to the millisecond.
    const REFERENCE_TIME slack = kUnitsPerSecond / 500;
    const bool offPace = step < m_lastSoundLength * 3 / 4 - slack || step > m_lastSoundLength * 3 / 2 + slack;
    m_paceRun <<= 1;
    m_paceRun[0] = offPace;
    m_paceSteps = std::min(m_paceSteps + 1, kPaceRun);
    if (m_paceSteps == kPaceRun && static_cast<int>(m_paceRun.count()) >= kOffPaceSteps) m_soundUntimed = true;
  }
  m_lastSoundStamp = at;
}

REFERENCE_TIME FileStreamBranch::soundPosition() const {
  return av_rescale(m_soundPlaced, kUnitsPerSecond, m_sampleRate);
}

bool FileStreamBranch::placeSound(uint8_t* data, int64_t first, int64_t count, REFERENCE_TIME start) {
  // Held or handed out, it was decoded.
  m_delivered = true;
  const REFERENCE_TIME firstStart = start + av_rescale(first, kUnitsPerSecond, m_sampleRate);
  if (m_holdingSound && !settleHeldSound(firstStart + m_soundShift)) return false;
  if (m_soundPlaced == 0 && firstStart >= 0 && firstStart <= kLeadTolerance) m_soundShift = -firstStart;
  const REFERENCE_TIME off = firstStart + m_soundShift - soundPosition();
  if (off >= -kSoundTolerance && off <= kSoundTolerance) return soundUpToStop(data, first, count, start + m_soundShift);
  // Its stop too waits for the frame after it.
  const size_t frameBytes = static_cast<size_t>(m_channels) * 2;
  m_heldSound.assign(data + static_cast<size_t>(first) * frameBytes, data + static_cast<size_t>(count) * frameBytes);
  m_heldCount = count - first;
  m_heldStart = firstStart + m_soundShift;
  m_holdingSound = true;
  return true;
}

bool FileStreamBranch::settleHeldSound(REFERENCE_TIME nextStart) {
  m_holdingSound = false;
  const REFERENCE_TIME heldEnd = m_heldStart + av_rescale(m_heldCount, kUnitsPerSecond, m_sampleRate);
  const bool confirmed = nextStart - heldEnd >= -kSoundContinuity && nextStart - heldEnd <= kSoundContinuity;
  const REFERENCE_TIME off = m_heldStart - soundPosition();
  if (confirmed && off >= -kMaxOverlap && off <= kMaxSoundGap) {
    // Its time is true: silence up to it, or what overlaps the sound handed
    // out is dropped.
    if (off > 0 && !soundUpToStop(nullptr, 0, av_rescale(off, m_sampleRate, kUnitsPerSecond), soundPosition()))
      return false;
    const int64_t skip = off < 0 ? std::min(m_heldCount, av_rescale(-off, m_sampleRate, kUnitsPerSecond)) : 0;
    return soundUpToStop(m_heldSound.data(), skip, m_heldCount, m_heldStart);
  }
  if (confirmed) {
    // The stream's clock started afresh: the sound goes on from here, and so
    // does its running time.
    m_soundShift -= off;
    m_clockShift -= off;
  }
  // Otherwise its stamp was damaged, and it follows on where the sound stands.
  return soundUpToStop(m_heldSound.data(), 0, m_heldCount, soundPosition(), confirmed);
}

bool FileStreamBranch::releaseHeldSound() {
  if (!m_holdingSound) return true;
  m_holdingSound = false;
  return soundUpToStop(m_heldSound.data(), 0, m_heldCount, soundPosition(), false);
}

bool FileStreamBranch::soundUpToStop(uint8_t* data, int64_t first, int64_t count, REFERENCE_TIME at, bool timed) {
  bool ends = false;
  // A claimed stop is judged by the stamps of the packets read ahead, which
  // say nothing next to sound that their own stamps could not place.
  if (window().stop >= 0 && (timed || !window().stopIsHint)) {
    // From the timeline to the stream's running time: the lead taken off the
    // first frame is given back, a clock started afresh stays carried on.
    const REFERENCE_TIME toRunning = window().start - (m_soundShift - m_clockShift);
    const REFERENCE_TIME stop = window().stop - toRunning;
    if (at >= stop) {
      if (stopHolds(at + toRunning)) return false;
    } else {
      const int64_t inside = av_rescale(stop - at, m_sampleRate, kUnitsPerSecond);
      if (inside <= count && stopHolds(at + av_rescale(count, kUnitsPerSecond, m_sampleRate) + toRunning)) {
        count = inside;
        ends = true;
      }
    }
  }
  const size_t frameBytes = static_cast<size_t>(m_channels) * 2;
  if (first < count && !deliverPieces(data ? data + static_cast<size_t>(first) * frameBytes : nullptr, count - first))
    return false;
  return !ends;
}

bool FileStreamBranch::deliverPieces(uint8_t* data, int64_t count) {
  const size_t frameBytes = static_cast<size_t>(m_channels) * 2;
  const int64_t piece = m_sampleRate;  // at most one second a sample
  if (!data && m_silence.size() < static_cast<size_t>(piece) * frameBytes)
    m_silence.assign(static_cast<size_t>(piece) * frameBytes, 0);
  for (int64_t from = 0; from < count; from += piece) {
    const int64_t length = std::min(piece, count - from);
    const REFERENCE_TIME start = soundPosition();
    m_soundPlaced += length;
    uint8_t* bytes = data ? data + static_cast<size_t>(from) * frameBytes : m_silence.data();
    if (!deliver(bytes, static_cast<int32_t>(static_cast<size_t>(length) * frameBytes), start, soundPosition()))
      return false;
  }
  return true;
}

}  // namespace dsl
