#include "platform/decoding/ByteHalving.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include "platform/decoding/AvInput.h"

namespace dsl {

namespace {

// A stretch this small is read through rather than halved again.
constexpr int64_t kCloseEnough = int64_t{256} << 10;
// How far past a stretch's middle a unit is looked for: further than any
// unit of a sound file is long. A file with nothing readable that far is
// left to its reader.
constexpr int64_t kMaxLook = int64_t{16} << 20;
// How much of a Matroska file's head is read to find whether it names cues:
// what comes before its first cluster.
constexpr int64_t kHeadBytes = int64_t{256} << 10;

enum class Kind { kOther, kFlv, kMatroska };

Kind KindOf(const AVFormatContext* format) {
  const char* name = format->iformat ? format->iformat->name : "";
  if (std::strcmp(name, "flv") == 0) return Kind::kFlv;
  if (std::strcmp(name, "matroska,webm") == 0) return Kind::kMatroska;
  return Kind::kOther;
}

// A place a reader can start at: where it starts, the time it carries (the
// file's own units), and where the unit after it starts when its size tells
// (-1 when not). pos -1: none.
struct Unit {
  int64_t pos = -1;
  int64_t stamp = 0;
  int64_t next = -1;
};

// The file's bytes, read a piece at a time from its descriptor: a small piece
// where reading jumps, a growing one while it goes straight on, so that
// stepping over units reads little more than their headers.
class Bytes {
 public:
  Bytes(int descriptor, int64_t size) : m_descriptor(descriptor), m_size(size), m_piece(kLargestPiece) {}
  int64_t size() const { return m_size; }
  // Whether a read failed before the file's end.
  bool failed() const { return m_failed; }
  // The byte at `pos`; -1 past the end or when it cannot be read.
  int at(int64_t pos) {
    if (pos < 0 || pos >= m_size || m_failed) return -1;
    if (pos < m_start || pos >= m_start + m_got) {
      const int want = pos == m_start + m_got ? std::min(2 * m_got, kLargestPiece) : kSmallestPiece;
      m_start = pos;
      m_got = 0;
      for (;;) {
        const ssize_t got = ::pread(m_descriptor, m_piece.data(), static_cast<size_t>(std::max(want, kSmallestPiece)),
                                    static_cast<off_t>(pos));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
          m_failed = true;
          return -1;
        }
        m_got = static_cast<int>(got);
        break;
      }
    }
    return m_piece[static_cast<size_t>(pos - m_start)];
  }
  // The big-endian number of `count` bytes at `pos`; false when it cannot be read.
  bool number(int64_t pos, int count, uint64_t* value) {
    uint64_t result = 0;
    for (int i = 0; i < count; ++i) {
      const int byte = at(pos + i);
      if (byte < 0) return false;
      result = result << 8 | static_cast<uint64_t>(byte);
    }
    *value = result;
    return true;
  }
  // Whether the bytes at `pos` are `pattern`.
  bool matches(int64_t pos, const uint8_t* pattern, int count) {
    for (int i = 0; i < count; ++i)
      if (at(pos + i) != pattern[i]) return false;
    return true;
  }

 private:
  static constexpr int kSmallestPiece = 1 << 10;
  static constexpr int kLargestPiece = 64 << 10;
  int m_descriptor;
  int64_t m_size;
  std::vector<uint8_t> m_piece;
  int64_t m_start = 0;
  int m_got = 0;
  bool m_failed = false;
};

// Where the first FLV tag at or after `from` (and before `to`) begins: a tag
// of sound or picture, of stream 0, whose size the size written after it
// repeats. A reader set down amid a tag takes its bytes for a tag whose size
// may be megabytes, and reads them all before it finds its way. Script data
// is passed over: its stamp need not be the time it stands at.
Unit FlvTagAt(Bytes& bytes, int64_t from, int64_t to) {
  for (int64_t at = from; at < to; ++at) {
    const int type = bytes.at(at);
    if (type < 0) break;
    if (type != 8 && type != 9) continue;
    uint64_t size = 0;
    uint64_t stream = 0;
    if (!bytes.number(at + 1, 3, &size) || !bytes.number(at + 8, 3, &stream)) break;
    const int64_t end = at + 11 + static_cast<int64_t>(size);
    uint64_t repeated = 0;
    if (stream != 0 || end + 4 > bytes.size() || !bytes.number(end, 4, &repeated) || repeated != 11 + size) continue;
    uint64_t stamp = 0;
    uint64_t upper = 0;
    if (!bytes.number(at + 4, 3, &stamp) || !bytes.number(at + 7, 1, &upper)) break;
    return Unit{at, static_cast<int64_t>(upper << 24 | stamp), end + 4};
  }
  return {};
}

// A Matroska element's size, or an ID's length: the number of bytes it takes
// (1 to 8, 0 when it is not one) and, for a size, its value; `unknown` when
// every bit of the value is set, as in a cluster written while its length
// was not known.
int ElementSize(Bytes& bytes, int64_t pos, uint64_t* value, bool* unknown) {
  const int first = bytes.at(pos);
  if (first <= 0) return 0;
  int length = 1;
  while (!(first & (0x80 >> (length - 1)))) ++length;
  uint64_t result = static_cast<uint64_t>(first) & (0xFFu >> length);
  bool ones = result == (0xFFu >> length);
  for (int i = 1; i < length; ++i) {
    const int byte = bytes.at(pos + i);
    if (byte < 0) return 0;
    result = result << 8 | static_cast<uint64_t>(byte);
    ones = ones && byte == 0xFF;
  }
  *value = result;
  *unknown = ones;
  return length;
}

constexpr uint8_t kClusterId[] = {0x1F, 0x43, 0xB6, 0x75};
constexpr uint8_t kCuesId[] = {0x1C, 0x53, 0xBB, 0x6B};
constexpr uint8_t kSegmentId[] = {0x18, 0x53, 0x80, 0x67};

// Whether a Matroska cluster begins at `at`: its ID, a size that fits the
// file, and its timecode as its first element, after a checksum or padding.
Unit ClusterHere(Bytes& bytes, int64_t at) {
  if (!bytes.matches(at, kClusterId, 4)) return {};
  uint64_t size = 0;
  bool unknown = false;
  const int sizeLength = ElementSize(bytes, at + 4, &size, &unknown);
  if (sizeLength == 0) return {};
  const int64_t body = at + 4 + sizeLength;
  if (!unknown && size > static_cast<uint64_t>(bytes.size() - body)) return {};
  int64_t child = body;
  for (int element = 0; element < 3; ++element) {
    const int id = bytes.at(child);
    uint64_t length = 0;
    bool open = false;
    const int lengthBytes = ElementSize(bytes, child + 1, &length, &open);
    if (lengthBytes == 0 || open || length > 4096) return {};
    if (id == 0xBF || id == 0xEC) {  // a checksum, padding
      child += 1 + lengthBytes + static_cast<int64_t>(length);
      continue;
    }
    uint64_t timecode = 0;
    if (id != 0xE7 || length < 1 || length > 8 ||
        !bytes.number(child + 1 + lengthBytes, static_cast<int>(length), &timecode) ||
        timecode > static_cast<uint64_t>(std::numeric_limits<int64_t>::max() / 2))
      return {};
    return Unit{at, static_cast<int64_t>(timecode), unknown ? -1 : body + static_cast<int64_t>(size)};
  }
  return {};
}

// Where the element of a cluster at `at` ends when it is a block (a simple
// block, or a group whose block comes first) of a track numbered in one byte,
// as writers number all but a file's 127th track and on, or padding or a
// checksum; -1 when it is none of them. `block`: whether it is a block.
int64_t BlockEnd(Bytes& bytes, int64_t at, bool* block) {
  const int id = bytes.at(at);
  if (id != 0xA3 && id != 0xA0 && id != 0xEC && id != 0xBF) return -1;
  uint64_t size = 0;
  bool unknown = false;
  const int sizeLength = ElementSize(bytes, at + 1, &size, &unknown);
  const int64_t body = at + 1 + sizeLength;
  if (sizeLength == 0 || unknown || size > static_cast<uint64_t>(bytes.size() - body)) return -1;
  const int64_t end = body + static_cast<int64_t>(size);
  *block = id == 0xA3 || id == 0xA0;
  if (!*block) return end;
  int64_t content = body;
  if (id == 0xA0) {
    uint64_t inner = 0;
    const int innerLength = bytes.at(body) == 0xA1 ? ElementSize(bytes, body + 1, &inner, &unknown) : 0;
    content = body + 1 + innerLength;
    if (innerLength == 0 || unknown || content + static_cast<int64_t>(inner) > end) return -1;
  }
  uint64_t track = 0;
  return ElementSize(bytes, content, &track, &unknown) == 1 && !unknown && track > 0 ? end : -1;
}

// Where the first Matroska cluster at or after `from` (and before `to`)
// begins. Amid a cluster, once a few of its blocks are found in a row, the
// rest are stepped over by their sizes to its end: a cluster may hold
// seconds of the file, and searching all its bytes for the next one's ID
// would read them all.
Unit ClusterAt(Bytes& bytes, int64_t from, int64_t to) {
  constexpr int kBlocksInARow = 3;
  for (int64_t at = from; at < to; ++at) {
    const int first = bytes.at(at);
    if (first < 0) break;
    if (first == kClusterId[0]) {
      const Unit unit = ClusterHere(bytes, at);
      if (unit.pos >= 0) return unit;
      continue;
    }
    if (first != 0xA3 && first != 0xA0) continue;
    int blocks = 0;
    int64_t next = at;
    for (int64_t end = 0; next < to; next = end) {
      bool block = false;
      end = BlockEnd(bytes, next, &block);
      if (end < 0) break;
      blocks += block ? 1 : 0;
    }
    if (blocks < kBlocksInARow) continue;
    // The blocks ran to the stretch's end, or to what follows the cluster.
    const Unit unit = next < to ? ClusterHere(bytes, next) : Unit{};
    if (unit.pos >= 0 || bytes.failed()) return unit;
    at = next - 1;
  }
  return {};
}

// Whether a Matroska file's head, before its first cluster, holds its cues or
// names cues that lie within the file; also when it cannot be told (no
// cluster in the head, another list of elements named), so that the reader
// keeps its own way.
bool NamesCues(Bytes& bytes) {
  int64_t segment = -1;
  for (int64_t at = 0; at + 4 <= kHeadBytes && segment < 0; ++at) {
    if (bytes.at(at) < 0) return true;
    if (bytes.matches(at, kSegmentId, 4)) segment = at;
  }
  uint64_t ignored = 0;
  bool unknown = false;
  const int segmentSize = segment < 0 ? 0 : ElementSize(bytes, segment + 4, &ignored, &unknown);
  if (segmentSize == 0) return true;
  const int64_t data = segment + 4 + segmentSize;
  // A seek entry: SeekID (0x53AB) of 4 bytes, then SeekPosition (0x53AC).
  constexpr uint8_t kNamedCues[] = {0x53, 0xAB, 0x84, 0x1C, 0x53, 0xBB, 0x6B};
  constexpr uint8_t kNamedList[] = {0x53, 0xAB, 0x84, 0x11, 0x4D, 0x9B, 0x74};
  constexpr uint8_t kPosition[] = {0x53, 0xAC};
  for (int64_t at = data; at < kHeadBytes; ++at) {
    const int byte = bytes.at(at);
    if (byte < 0) return true;
    if (byte == kClusterId[0] && bytes.matches(at, kClusterId, 4)) return false;
    if (byte == 0x53 && bytes.matches(at, kNamedList, 7)) return true;
    if (byte == 0x53 && bytes.matches(at, kNamedCues, 7)) {
      uint64_t length = 0;
      uint64_t position = 0;
      const int64_t after = at + 7;
      if (!bytes.matches(after, kPosition, 2) || ElementSize(bytes, after + 2, &length, &unknown) != 1 || length < 1 ||
          length > 8 || !bytes.number(after + 3, static_cast<int>(length), &position))
        return true;
      // Cues named past the end of a file cut short are not there.
      if (position < static_cast<uint64_t>(bytes.size() - data)) return true;
      at = after;
      continue;
    }
    // Cues written before the first cluster.
    if (byte == kCuesId[0] && bytes.matches(at, kCuesId, 4)) return true;
  }
  return true;
}

// The stream the library seeks by, and whether its index reaches `at`.
bool IndexReaches(const AVFormatContext* format, int64_t at) {
  const int chosen = av_find_default_stream_index(const_cast<AVFormatContext*>(format));
  if (chosen < 0) return false;
  AVStream* stream = format->streams[chosen];
  const int entries = avformat_index_get_entries_count(stream);
  const AVIndexEntry* last = entries > 0 ? avformat_index_get_entry(stream, entries - 1) : nullptr;
  return last && av_rescale_q(last->timestamp, stream->time_base, AVRational{1, AV_TIME_BASE}) >= at;
}

// The unit of the times a kind of file's units carry: FLV stamps are
// milliseconds; a Matroska reader counts every track in the segment's ticks.
AVRational UnitTime(const AVFormatContext* format, Kind kind) {
  if (kind == Kind::kFlv) return AVRational{1, 1000};
  const int chosen = av_find_default_stream_index(const_cast<AVFormatContext*>(format));
  return chosen < 0 ? AVRational{0, 1} : format->streams[chosen]->time_base;
}

}  // namespace

bool ByteHalving::ReaderFinds(const AvInput& input, int64_t at) {
  // Other readers seek by an index or by halving the file themselves. (Raw
  // ADTS sound carries no stamps: its times are only counted from its start,
  // so only reading on finds one.)
  AVFormatContext* format = input.context();
  const Kind kind = KindOf(format);
  if (kind == Kind::kOther) return true;
  if (kind == Kind::kFlv) return IndexReaches(format, at);
  // A Matroska reader reads its cues only when first asked to seek, and
  // without them its index holds only the places it has read and the
  // clusters halving found: the file's head tells.
  const int64_t size = format->pb ? avio_size(format->pb) : -1;
  if (size <= 0) return true;
  Bytes bytes(input.descriptor(), size);
  return NamesCues(bytes);
}

int ByteHalving::Seek(const AvInput& input, int64_t at, const std::function<bool()>& goOn) {
  AVFormatContext* format = input.context();
  const Kind kind = KindOf(format);
  const int64_t size = format->pb ? avio_size(format->pb) : -1;
  const AVRational unitTime = UnitTime(format, kind);
  if (kind == Kind::kOther || size <= 0 || unitTime.num <= 0) return -1;
  const auto unitAt = [kind](Bytes& bytes, int64_t from, int64_t to) {
    return kind == Kind::kFlv ? FlvTagAt(bytes, from, to) : ClusterAt(bytes, from, to);
  };
  Bytes bytes(input.descriptor(), size);
  // The time lies between the units `low` and `high` (the file's start and
  // end while none is known), in the bytes from `from` to `to`.
  Unit low;
  Unit high;
  int64_t from = 0;
  int64_t to = size;
  while (to - from > kCloseEnough && goOn()) {
    const int64_t middle = from + (to - from) / 2;
    // Where the unit after `low` starts, when its size tells, is a unit found
    // without a search.
    Unit found;
    if (low.next >= middle && low.next < to) found = unitAt(bytes, low.next, low.next + 1);
    const int64_t end = std::min(to, middle + kMaxLook);
    if (found.pos < 0) found = unitAt(bytes, middle, end);
    if (bytes.failed() || (found.pos < 0 && end < to)) return -1;
    if (found.pos < 0 || found.pos >= to) {
      // No unit starts in the second half: the time lies in the first.
      to = middle;
    } else if (av_compare_ts(found.stamp, unitTime, at, AVRational{1, AV_TIME_BASE}) <= 0) {
      low = found;
      from = found.pos;
    } else {
      high = found;
      to = found.pos;
    }
    // Nothing starts between `low` and the end of the stretch.
    if (low.pos >= 0 && low.next >= to) break;
  }
  if (kind == Kind::kFlv) return av_seek_frame(format, -1, low.pos > 0 ? low.pos : 0, AVSEEK_FLAG_BYTE);
  // The reader seeks by the clusters found, as by the cues the file lacks,
  // and starts its reading at a cluster's beginning.
  AVStream* stream = format->streams[av_find_default_stream_index(format)];
  for (const Unit* unit : {&low, &high})
    if (unit->pos >= 0) av_add_index_entry(stream, unit->pos, unit->stamp, 0, 0, AVINDEX_KEYFRAME);
  return avformat_seek_file(format, -1, std::numeric_limits<int64_t>::min(), at, at, 0);
}

}  // namespace dsl
