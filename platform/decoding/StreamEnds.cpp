#include "platform/decoding/StreamEnds.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/decoding/AvInput.h"
#include "platform/decoding/SourceClock.h"

namespace dsl {

namespace {

constexpr AVRational kUnits{1, static_cast<int>(kUnitsPerSecond)};
// The first stretch of a file's tail read; each further try reads four times as much.
constexpr int64_t kFirstTailBytes = int64_t{1} << 18;
// The furthest end among one stream's packets, counting only packets whose
// time follows on from the packet before or after them.
class EndTracker {
 public:
  void add(REFERENCE_TIME at, REFERENCE_TIME end) {
    if (m_hasLast && SourceClock::FollowsOn(m_last, m_lastEnd, at)) {
      m_end = std::max({m_end, m_lastEnd, end});
      m_found = true;
    }
    m_hasLast = true;
    m_last = at;
    m_lastEnd = end;
  }
  bool found() const { return m_found; }
  REFERENCE_TIME end() const { return m_end; }

 private:
  bool m_hasLast = false;
  REFERENCE_TIME m_last = 0;
  REFERENCE_TIME m_lastEnd = 0;
  bool m_found = false;
  REFERENCE_TIME m_end = 0;
};

bool FormatIs(const AVFormatContext* format, const char* const* names) {
  for (; *names; ++names)
    if (std::strcmp(format->iformat->name, *names) == 0) return true;
  return false;
}

// Their packets carry their own times, and their readers find the next packet
// from any byte.
const char* const kReadFromAnyByte[] = {"mpeg", "mpegts", "asf", "flac", nullptr};
// Their index lists every sample, or (Ogg) each stream's last page records
// where it ends, which the reader takes its lengths from; the time stamps of
// packets after a lost page are only counted on from the packets before it.
const char* const kIndexed[] = {"mov,mp4,m4a,3gp,3g2,mj2", "ogg", nullptr};

REFERENCE_TIME ToUnits(int64_t value, AVRational timeBase) {
  if (timeBase.num <= 0 || timeBase.den <= 0) return 0;
  // The library's rescale answers INT64_MIN for what does not fit.
  const long double units = static_cast<long double>(value) * timeBase.num * kUnitsPerSecond / timeBase.den;
  const auto limit = static_cast<long double>(int64_t{1} << 60);
  if (!(units < limit) || !(units > -limit)) return units > 0 ? int64_t{1} << 60 : -(int64_t{1} << 60);
  return av_rescale_q(value, timeBase, kUnits);
}

class Scan {
 public:
  Scan(AvInput& input, const std::vector<int>& wanted) : m_input(input), m_wanted(wanted) {}

  // Reads packets from where the demuxer stands to the end of the file; none
  // when more than `budget` bytes past `from` would have to be read first, or
  // reading fails: a stream's last packets must be among those read.
  std::map<int, REFERENCE_TIME> readToEnd(int64_t from, int64_t budget) {
    AVFormatContext* format = m_input.context();
    std::map<int, EndTracker> trackers;
    AvPtr<AVPacket> packet(av_packet_alloc());
    if (!packet) return {};
    while (true) {
      m_input.markProgress();
      const int read = av_read_frame(format, packet.get());
      if (read == AVERROR_EOF) break;
      if (read < 0) return {};
      const int index = packet->stream_index;
      const bool wanted = std::find(m_wanted.begin(), m_wanted.end(), index) != m_wanted.end();
      const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      if (wanted && stamp != AV_NOPTS_VALUE) {
        const AVRational timeBase = format->streams[index]->time_base;
        const REFERENCE_TIME at = ToUnits(stamp, timeBase);
        const REFERENCE_TIME duration = packet->duration > 0 ? ToUnits(packet->duration, timeBase) : 0;
        trackers[index].add(at, at + duration);
      }
      const int64_t position = packet->pos;
      av_packet_unref(packet.get());
      if (position >= 0 && position - from > budget) return {};
    }
    std::map<int, REFERENCE_TIME> ends;
    const REFERENCE_TIME start = m_input.startTime();
    for (const auto& [index, tracker] : trackers)
      if (tracker.found()) ends[index] = tracker.end() - start;
    return ends;
  }

  bool complete(const std::map<int, REFERENCE_TIME>& ends) const { return ends.size() == m_wanted.size(); }

 private:
  AvInput& m_input;
  const std::vector<int>& m_wanted;
};

// Whether sound whose frames all hold the same number of samples lasts, by
// those samples, about what its time stamps span: a damaged time scale makes
// the stamps of every packet lie alike, and they measure nothing.
bool SoundSpanHolds(const AVStream* stream, REFERENCE_TIME span) {
  const AVCodecParameters* codec = stream->codecpar;
  if (codec->codec_type != AVMEDIA_TYPE_AUDIO || codec->frame_size <= 0 || codec->sample_rate <= 0 ||
      stream->nb_frames <= 0)
    return true;
  const long double bySamples =
      static_cast<long double>(stream->nb_frames) * codec->frame_size * kUnitsPerSecond / codec->sample_rate;
  return span <= bySamples * 2 && bySamples <= static_cast<long double>(span) * 2;
}

// The ends an index of every sample gives.
std::map<int, REFERENCE_TIME> FromIndex(AvInput& input, const std::vector<int>& wanted) {
  std::map<int, REFERENCE_TIME> ends;
  const AVFormatContext* format = input.context();
  for (int index : wanted) {
    const AVStream* stream = format->streams[index];
    if (stream->duration == AV_NOPTS_VALUE || stream->duration <= 0) continue;
    const REFERENCE_TIME span = ToUnits(stream->duration, stream->time_base);
    if (!SoundSpanHolds(stream, span)) continue;
    const int64_t first = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    ends[index] = ToUnits(first, stream->time_base) + span - input.startTime();
  }
  return ends;
}

}  // namespace

void StreamEnds::Measure(AvInput& input) { input.setStreamEnds(Find(input)); }

std::map<int, REFERENCE_TIME> StreamEnds::Find(AvInput& input) {
  AVFormatContext* format = input.context();
  if (!format || !format->pb) return {};
  std::vector<int> wanted;
  for (const StreamInfo& info : input.streams()) wanted.push_back(info.fileIndex);
  if (wanted.empty()) return {};
  if (FormatIs(format, kIndexed)) return FromIndex(input, wanted);

  const int64_t fileBytes = avio_size(format->pb);
  Scan scan(input, wanted);
  if (FormatIs(format, kReadFromAnyByte) && fileBytes > 0) {
    std::map<int, REFERENCE_TIME> ends;
    for (int64_t tail = kFirstTailBytes;; tail *= 4) {
      const int64_t from = std::max<int64_t>(0, fileBytes - std::min(tail, kMaxTailBytes));
      if (av_seek_frame(format, -1, from, AVSEEK_FLAG_BYTE) < 0) break;
      ends = scan.readToEnd(from, kMaxTailBytes);
      if (scan.complete(ends) || from == 0 || tail >= kMaxTailBytes) break;
    }
    return ends;
  }
  const bool small = fileBytes >= 0 && fileBytes <= kMaxTailBytes;
  // Others seek to their last key frame by their index (Matroska's cues, an
  // AVI's index); a reader without one would read on through the whole file
  // to find it, so the seek and the reading after it have a budget.
  std::map<int, REFERENCE_TIME> ends;
  input.setReadBudget(kMaxTailBytes);
  const int64_t from = avio_tell(format->pb);
  if (av_seek_frame(format, -1, std::numeric_limits<int64_t>::max() / 2, AVSEEK_FLAG_BACKWARD) >= 0)
    ends = scan.readToEnd(avio_tell(format->pb), kMaxTailBytes);
  input.setReadBudget(-1);
  if (scan.complete(ends) || !small) return ends;
  // A stream that ended before the last key frame shows nothing there; a small
  // file is read whole instead. The budget may have stopped the reader: it
  // starts afresh from the beginning.
  format->pb->error = 0;
  format->pb->eof_reached = 0;
  if (av_seek_frame(format, -1, 0, AVSEEK_FLAG_BACKWARD) < 0 && avio_seek(format->pb, from, SEEK_SET) < 0) return ends;
  return scan.readToEnd(0, kMaxTailBytes);
}

}  // namespace dsl
