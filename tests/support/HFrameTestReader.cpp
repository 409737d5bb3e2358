/*
 * Parses HFrame files and their parts for tests. ReadHFrame checks the fixed 64-byte prefix,
 * unscrambles the header in its own copy of the bytes with the 40-byte key from that prefix, walks
 * the metadata and content table with a bounds-checked Cursor, then checks the zero padding; it
 * keeps the bytes so data() can slice contents out later. DecryptCrx, ParseSeekIndex and
 * ParseOggPages work on such slices, and OggStreamSeconds builds on ParseOggPages.
 */
#include "tests/support/HFrameTestReader.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "tests/support/TestFiles.h"

namespace {

// Reads big-endian numbers and raw text from the range [at, end); number() and text() do no bounds
// checks of their own, so callers ask has() first.
class Cursor {
 public:
  Cursor(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t end) : m_b(bytes), m_at(at), m_end(end) {}
  // Comparing m_at with m_end before subtracting keeps the unsigned difference from wrapping once
  // the cursor has passed the end.
  bool has(std::size_t n) const { return m_at <= m_end && m_end - m_at >= n; }
  std::uint64_t number(int width) {
    std::uint64_t v = 0;
    for (int i = 0; i < width; ++i) v = v << 8 | m_b[m_at++];
    return v;
  }
  std::string text(std::size_t n) {
    std::string s(reinterpret_cast<const char*>(&m_b[m_at]), n);
    m_at += n;
    return s;
  }
  std::size_t at() const { return m_at; }

 private:
  const std::vector<std::uint8_t>& m_b;
  std::size_t m_at;
  std::size_t m_end;
};

// A 4-byte count, then that many entries of a 2-byte length and "key=value" text; entries are
// appended in file order with duplicates kept, so MetaValue answers with the first.
std::string ReadMeta(Cursor& c, TestMetadata* meta) {
  if (!c.has(4)) return "metadata count runs past the header";
  std::uint64_t n = c.number(4);
  for (std::uint64_t i = 0; i < n; ++i) {
    if (!c.has(2)) return "metadata entry length runs past the header";
    std::size_t length = c.number(2);
    if (!c.has(length)) return "metadata entry runs past the header";
    std::string entry = c.text(length);
    // Splitting at the first '=' lets a value contain '=' while a key cannot.
    std::size_t eq = entry.find('=');
    if (eq == std::string::npos) return "metadata entry without '=': " + entry;
    meta->emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
  }
  return "";
}

int HexNibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string MetaValue(const TestMetadata& meta, const std::string& key) {
  for (const auto& [k, v] : meta)
    if (k == key) return v;
  return "<missing>";
}

bool MetaHas(const TestMetadata& meta, const std::string& key) {
  return std::any_of(meta.begin(), meta.end(), [&](const auto& kv) { return kv.first == key; });
}

std::vector<std::string> MetaKeys(const TestMetadata& meta) {
  std::vector<std::string> keys;
  for (const auto& kv : meta) keys.push_back(kv.first);
  return keys;
}

std::vector<std::uint8_t> HFrameTestFile::data(const HFrameTestContent& content) const {
  return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(content.start),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(content.end));
}

// content-id is compared as text, so only the decimal form std::to_string gives matches: "7" but
// not "07".
const HFrameTestContent* HFrameTestFile::byId(int id) const {
  for (const auto& c : contents)
    if (MetaValue(c.meta, "content-id") == std::to_string(id)) return &c;
  return nullptr;
}

// Each step swaps two bytes at positions taken from key bytes j and j+1, offset by 128 * b + i and
// wrapped modulo d; a swap is its own inverse, so the descending loops undo the same swaps run in
// ascending order. Then byte m is XORed with k[39 - m % 40]. For d = 100, g is 0 and only the XOR
// runs.
void UnscrambleHeaderRegion(std::uint8_t* region, std::size_t d, const std::uint8_t* k) {
  // An empty region is left alone, which also keeps the modulo below from dividing by zero.
  if (d == 0) return;
  const std::size_t g = d / 128;
  for (int i = 6; i >= 0; --i)
    for (std::size_t b = g; b-- > 0;)
      for (int j = 38; j >= 0; --j) {
        std::size_t a = (k[j] + 128 * b + static_cast<std::size_t>(i)) % d;
        std::size_t c = (k[j + 1] + 128 * b + static_cast<std::size_t>(i)) % d;
        std::uint8_t t = region[a];
        region[a] = region[c];
        region[c] = t;
      }
  for (std::size_t m = 0; m < d; ++m) region[m] ^= k[39 - m % 40];
}

// The file is taken by value because its header region is unscrambled in place before the bytes
// are moved into out->bytes.
std::string ReadHFrame(std::vector<std::uint8_t> file, HFrameTestFile* out) {
  *out = HFrameTestFile();
  if (file.size() < 64) return "file shorter than the 64-byte prefix";
  // Prefix layout: 6-byte magic, two 4-byte constants, the 8-byte header size H, a 2-byte
  // constant, then the key in bytes 24..63.
  Cursor prefix(file, 0, 64);
  if (prefix.text(6) != "hframe") return "bad magic";
  if (prefix.number(4) != 1) return "constant at 6 is not 1";
  if (prefix.number(4) != 5) return "constant at 10 is not 5";
  std::uint64_t h = prefix.number(8);
  if (prefix.number(2) != 1) return "constant at 22 is not 1";
  // 75 is the smallest header that can parse: 64 prefix bytes, two 4-byte counts and the 3-byte
  // "eoh".
  if (h < 75 || h > file.size()) return "header size " + std::to_string(h) + " out of range";
  std::copy(file.begin() + 24, file.begin() + 64, out->key.begin());
  UnscrambleHeaderRegion(file.data() + 64, static_cast<std::size_t>(h - 64), out->key.data());
  // The marker is only readable after unscrambling, so a region that unscrambles wrongly fails
  // here.
  if (std::memcmp(&file[h - 3], "eoh", 3) != 0) return "no \"eoh\" at the end of the header";

  Cursor c(file, 64, static_cast<std::size_t>(h - 3));
  if (std::string e = ReadMeta(c, &out->meta); !e.empty()) return "file " + e;
  if (!c.has(4)) return "content count runs past the header";
  std::uint64_t count = c.number(4);
  std::uint64_t expectStart = h;
  for (std::uint64_t i = 0; i < count; ++i) {
    HFrameTestContent content;
    if (!c.has(16)) return "content table runs past the header";
    content.start = c.number(8);
    content.end = c.number(8);
    if (std::string e = ReadMeta(c, &content.meta); !e.empty()) return "content " + e;
    // Contents must follow one another without gaps, the first starting right at H; end == start
    // gives an empty content.
    if (content.start != expectStart) return "content " + std::to_string(i) + " is not contiguous";
    if (content.end < content.start || content.end > file.size()) return "content end out of range";
    expectStart = content.end;
    out->contents.push_back(std::move(content));
  }
  // Every byte between the prefix and "eoh" must be consumed.
  if (c.at() != h - 3) return "header has " + std::to_string(h - 3 - c.at()) + " unparsed bytes";

  out->headerSize = h;
  out->contentsEnd = expectStart;
  std::uint64_t total = expectStart - h;
  std::uint64_t padding = file.size() - expectStart;
  // Contents under 524288 bytes in total are followed by the shortfall rounded up to whole
  // 1024-byte blocks, longer ones by none. For 1000 bytes: (523288 + 1023) / 1024 * 1024 = 524288,
  // 512 blocks; for 524000 bytes the 288 missing round up to 1024.
  std::uint64_t expectedPadding = total >= 524288 ? 0 : (524288 - total + 1023) / 1024 * 1024;
  if (padding != expectedPadding)
    return "padding of " + std::to_string(padding) + " bytes, expected " + std::to_string(expectedPadding);
  if (!std::all_of(file.begin() + static_cast<std::ptrdiff_t>(expectStart), file.end(),
                   [](std::uint8_t b) { return b == 0; }))
    return "padding is not all zero";
  out->paddingBlocks = padding / 1024;
  out->bytes = std::move(file);
  return "";
}

std::string ReadHFrameFile(const std::string& path, HFrameTestFile* out) {
  return ReadHFrame(ReadFileBytes(path), out);
}

// Only a 16-character key is read, as eight bytes of two hex digits; byte n of the data is XORed
// with k[7 - n % 8], so n = 0 uses the last key byte and n = 7 the first.
std::vector<std::uint8_t> DecryptCrx(const std::vector<std::uint8_t>& data, const std::string& hexKey) {
  std::uint8_t k[8] = {};
  for (int i = 0; i < 8 && hexKey.size() == 16; ++i)
    k[i] = static_cast<std::uint8_t>(HexNibble(hexKey[2 * i]) * 16 + HexNibble(hexKey[2 * i + 1]));
  std::vector<std::uint8_t> plain(data.size());
  for (std::size_t n = 0; n < data.size(); ++n) plain[n] = data[n] ^ k[7 - n % 8];
  return plain;
}

// An 11-byte magic and a zero byte, two 4-byte constants, a 4-byte count n, then n big-endian
// entries of 28 bytes; the size must be exactly 24 + 28 * n, so the entry reads need no has()
// checks.
std::string ParseSeekIndex(const std::vector<std::uint8_t>& data, std::vector<TestSeekEntry>* entries) {
  entries->clear();
  if (data.size() < 24) return "seek index shorter than its header";
  Cursor c(data, 0, data.size());
  if (c.text(11) != "AVSeekIndex" || c.number(1) != 0) return "bad seek index magic";
  if (c.number(4) != 1 || c.number(4) != 0) return "bad seek index constants";
  std::uint64_t n = c.number(4);
  if (data.size() != 24 + 28 * n) return "seek index size does not match its count";
  for (std::uint64_t i = 0; i < n; ++i) {
    TestSeekEntry e;
    e.offset = static_cast<std::int64_t>(c.number(8));
    e.streamId = static_cast<std::int32_t>(c.number(4));
    e.sample = static_cast<std::int64_t>(c.number(8));
    e.time = static_cast<std::int64_t>(c.number(8));
    entries->push_back(e);
  }
  return "";
}

// All input reaches libogg in one buffer, so a pageseek result of 0 can only mean a page cut off
// at the end, a negative one bytes that start no page; summing the page lengths r gives each
// page's offset.
std::string ParseOggPages(const std::vector<std::uint8_t>& data, std::vector<TestOggPage>* pages) {
  pages->clear();
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(data.size()));
  if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
  ogg_sync_wrote(&sync, static_cast<long>(data.size()));
  // One stream state per serial, made on its first page, so interleaved streams are reassembled
  // apart.
  std::map<int, ogg_stream_state> streams;
  std::string error;
  std::size_t offset = 0;
  ogg_page page;
  while (error.empty() && offset < data.size()) {
    long r = ogg_sync_pageseek(&sync, &page);
    if (r < 0) {
      error = "bytes at offset " + std::to_string(offset) + " are not an Ogg page";
      break;
    }
    if (r == 0) {
      error = "incomplete Ogg page at offset " + std::to_string(offset);
      break;
    }
    TestOggPage p;
    p.offset = offset;
    p.size = static_cast<std::size_t>(r);
    p.serial = ogg_page_serialno(&page);
    p.bos = ogg_page_bos(&page);
    p.eos = ogg_page_eos(&page);
    p.granule = ogg_page_granulepos(&page);
    p.packetsCompleted = ogg_page_packets(&page);
    p.continued = ogg_page_continued(&page);
    auto [stream, added] = streams.try_emplace(p.serial);
    if (added) ogg_stream_init(&stream->second, p.serial);
    if (ogg_stream_pagein(&stream->second, &page) != 0)
      error = "the page at offset " + std::to_string(offset) + " does not continue its stream";
    ogg_packet packet;
    // Drains every packet this page completes; -1 from packetout means a hole in that stream's
    // data.
    for (int got; error.empty() && (got = ogg_stream_packetout(&stream->second, &packet)) != 0;) {
      if (got < 0) {
        error =
            "a packet of stream " + std::to_string(p.serial) + " is missing before offset " + std::to_string(offset);
        break;
      }
      TestOggPacket out;
      out.bytes.assign(packet.packet, packet.packet + packet.bytes);
      out.bos = packet.b_o_s != 0;
      out.eos = packet.e_o_s != 0;
      out.granule = packet.granulepos;
      out.number = packet.packetno;
      p.packets.push_back(std::move(out));
    }
    pages->push_back(std::move(p));
    offset += static_cast<std::size_t>(r);
  }
  for (auto& stream : streams) ogg_stream_clear(&stream.second);
  ogg_sync_clear(&sync);
  return error;
}

// A stream's kind and rate come from its bos packet's identification header, its length from the
// last page granule that is not -1. With several streams of one kind, the highest serial decides,
// as the map is walked in serial order.
std::string OggStreamSeconds(const std::vector<std::uint8_t>& data, double* sound, double* picture) {
  *sound = -1.0;
  *picture = -1.0;
  std::vector<TestOggPage> pages;
  if (std::string error = ParseOggPages(data, &pages); !error.empty()) return error;
  struct Kind {
    bool theora = false;
    bool vorbis = false;
    double rate = 0.0;  // samples or frames a second
    int shift = 0;
    std::int64_t last = -1;
  };
  std::map<int, Kind> kinds;
  for (const TestOggPage& page : pages) {
    Kind& kind = kinds[page.serial];
    for (const TestOggPacket& packet : page.packets) {
      const std::vector<std::uint8_t>& b = packet.bytes;
      if (!packet.bos) continue;
      // Theora header: frame-rate numerator at byte 22 and denominator at 26, big-endian; the
      // 5-bit granule shift is the two low bits of byte 40 above the three high bits of byte 41.
      if (b.size() >= 42 && b[0] == 0x80 && std::memcmp(b.data() + 1, "theora", 6) == 0) {
        const auto be32 = [&](std::size_t at) {
          return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
                 static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
        };
        kind.theora = true;
        if (be32(26) != 0) kind.rate = static_cast<double>(be32(22)) / be32(26);
        kind.shift = (b[40] & 3) << 3 | b[41] >> 5;
      } else if (b.size() >= 16 && b[0] == 0x01 && std::memcmp(b.data() + 1, "vorbis", 6) == 0) {
        kind.vorbis = true;
        // Vorbis header: the sample rate is the little-endian 32-bit value at bytes 12..15.
        kind.rate = static_cast<double>(b[12] | b[13] << 8 | b[14] << 16 | static_cast<std::uint32_t>(b[15]) << 24);
      }
    }
    if (page.granule >= 0) kind.last = page.granule;
  }
  // Streams with rate 0 or no granule leave the outputs at -1. A Theora granule is the last
  // keyframe's number shifted by shift plus the frames since it: shift 6 and granule 645 give 10 +
  // 5 = 15 frames, 0.6 s at 25 a second; a Vorbis granule of 132300 at 44100 Hz is 3 s.
  for (const auto& [serial, kind] : kinds) {
    if (kind.rate <= 0.0 || kind.last < 0) continue;
    if (kind.vorbis) *sound = static_cast<double>(kind.last) / kind.rate;
    // Frames are numbered from 1: the granule of the last is their count.
    if (kind.theora)
      *picture = static_cast<double>((kind.last >> kind.shift) + (kind.last & ((std::int64_t{1} << kind.shift) - 1))) /
                 kind.rate;
  }
  return "";
}
