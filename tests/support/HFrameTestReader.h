#pragma once

// A reader of HFrame files for tests. It shares no code with the engine's
// writer: it unscrambles the header with its own loops, parses the metadata and
// the content table, checks the layout, decrypts crx contents and parses seek
// indexes and Ogg pages, so a fault in the writer cannot hide behind the same
// fault in the reader.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using TestMetadata = std::vector<std::pair<std::string, std::string>>;

// Value of `key`, or "<missing>".
std::string MetaValue(const TestMetadata& meta, const std::string& key);
bool MetaHas(const TestMetadata& meta, const std::string& key);
std::vector<std::string> MetaKeys(const TestMetadata& meta);

struct HFrameTestContent {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  TestMetadata meta;
  std::string value(const std::string& key) const { return MetaValue(meta, key); }
  int id() const { return std::stoi(value("content-id")); }
};

struct HFrameTestFile {
  std::vector<std::uint8_t> bytes;  // the whole file as read
  std::uint64_t headerSize = 0;
  std::array<std::uint8_t, 40> key{};
  TestMetadata meta;
  std::vector<HFrameTestContent> contents;
  std::uint64_t contentsEnd = 0;
  std::uint64_t paddingBlocks = 0;

  std::vector<std::uint8_t> data(const HFrameTestContent& content) const;
  // The content with this content-id, or nullptr.
  const HFrameTestContent* byId(int id) const;
};

// Parses and checks a whole file: magic and constants, header size, "eoh",
// exact parse to the end of the header, contiguous contents from the header on,
// and zero padding of exactly the size the format defines. Returns "" or what
// is wrong.
std::string ReadHFrame(std::vector<std::uint8_t> file, HFrameTestFile* out);
std::string ReadHFrameFile(const std::string& path, HFrameTestFile* out);

// Undoes the scramble of `region` (file bytes 64..H-1) in place.
void UnscrambleHeaderRegion(std::uint8_t* region, std::size_t length, const std::uint8_t* key40);

// crx: byte n of a content XOR key byte (7 - n mod 8) of the 16-hex-digit key.
std::vector<std::uint8_t> DecryptCrx(const std::vector<std::uint8_t>& data, const std::string& hexKey);

struct TestSeekEntry {
  std::int64_t offset = 0;
  std::int32_t streamId = 0;
  std::int64_t sample = 0;
  std::int64_t time = 0;
};
// Parses an "AVSeekIndex"; returns "" or what is wrong.
std::string ParseSeekIndex(const std::vector<std::uint8_t>& data, std::vector<TestSeekEntry>* entries);

// One packet as its logical stream hands it out, with the fields a decoder reads.
struct TestOggPacket {
  std::vector<std::uint8_t> bytes;
  bool bos = false;
  bool eos = false;
  std::int64_t granule = -1;
  std::int64_t number = 0;
};
struct TestOggPage {
  std::size_t offset = 0;
  std::size_t size = 0;  // header and body
  int serial = 0;
  bool bos = false;
  bool eos = false;
  std::int64_t granule = 0;
  int packetsCompleted = 0;
  bool continued = false;
  // The packets of this page's logical stream that end on it, in order.
  std::vector<TestOggPacket> packets;
};
// The one Ogg reader of the tests. Splits an Ogg byte stream into pages with
// libogg, checking that every byte belongs to a page with a good checksum, and
// reassembles the packets of every logical stream, checking that none is lost.
// Returns "" or what is wrong; the pages read before a fault are kept.
std::string ParseOggPages(const std::vector<std::uint8_t>& data, std::vector<TestOggPage>* pages);
// How long the Vorbis and the Theora stream of an Ogg byte stream last, in
// seconds, by the granule position of each one's last page: what a player
// reads, repeated pictures (empty Theora packets) included, which decoding
// tools skip. -1 for a stream that is missing. Returns "" or what is wrong.
std::string OggStreamSeconds(const std::vector<std::uint8_t>& data, double* sound, double* picture);
