/*
 * Tests for OggPageRecord and OggStreamStateWrapper. A record is built from a library page, keeps
 * its bytes after the stream state is freed, and writes its header and then its body, stopping at
 * the first failed write. The wrapper turns header packets into a fixed list of header pages and
 * data packets into queued data pages. Each data page is credited with the samples submitted
 * before it and the position of its first sync packet. Written bytes go to MemoryStream and are
 * read back by the tests' Ogg reader. The reader's packets are compared with what the fixture
 * submitted.
 */
#include "engine/ogg/OggStreamStateWrapper.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/ogg/OggPageRecord.h"
#include "engine/runtime/aeEvent.h"
#include "engine/streams/IOutputStream.h"
#include "tests/support/HFrameTestReader.h"

// The pages are checked by the tests' Ogg reader, which is the Ogg library's own:
// capture, checksum, page flags and the packets reassembled from them.

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Collects what is written, call by call; the call numbered failAtCall fails.
class MemoryStream : public IOutputStream {
 public:
  // The default failAtCall of 0 never matches, because the call count starts at 1.
  explicit MemoryStream(int failAtCall = 0) : m_failAtCall(failAtCall) {}

  void begin() override {}
  std::int64_t bytesWritten() const override { return static_cast<std::int64_t>(bytes.size()); }
  bool isClosed() const override { return false; }
  void waitUntilClosed() override {}
  bool waitUntilClosedFor(std::int64_t) override { return false; }
  Status write(const void* data, std::size_t length) override {
    callLengths.push_back(length);
    // A failing call is still recorded in callLengths but adds no bytes, so tests can count calls
    // made up to and including the failure.
    if (static_cast<int>(callLengths.size()) == m_failAtCall) return Status::Error("disk full");
    const auto* from = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), from, from + length);
    return Status::Ok();
  }
  Status padTo(std::int64_t) override { return Status::Ok(); }
  Status close() override { return Status::Ok(); }
  Status status() const override { return Status::Ok(); }

  Bytes bytes;
  std::vector<std::size_t> callLengths;

 private:
  int m_failAtCall;
};

// Packet contents follow from the packet number, so reassembled packets can be
// compared with what went in.
Bytes PacketBytes(int number, std::size_t size) {
  Bytes bytes(size);
  // The byte value wraps to 8 bits: for example, packet 2, byte 3 gives 2*7+3 = 17.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(number * 7 + i);
  return bytes;
}

ogg_packet MakePacket(Bytes& bytes, int number, bool eos) {
  // An empty packet still gets a non-null pointer to a shared byte, with a length of 0.
  static unsigned char empty = 0;
  ogg_packet packet{};
  packet.packet = bytes.empty() ? &empty : bytes.data();
  packet.bytes = static_cast<long>(bytes.size());
  // Only packet 0 is marked beginning of stream; granulepos and packetno both equal the packet
  // number.
  packet.b_o_s = number == 0;
  packet.e_o_s = eos;
  packet.granulepos = number;
  packet.packetno = number;
  return packet;
}

// An Ogg stream read back by the library: per page its flags and how many
// packets end on it, then every packet in order.
struct Reparsed {
  bool intact = true;  // every byte lies in a page with a good checksum
  std::vector<bool> bos;
  std::vector<bool> eos;
  std::vector<int> serials;
  std::vector<int> packetsEndingOnPage;
  std::vector<Bytes> packets;
  bool lastPacketEos = false;
};

Reparsed Reparse(const Bytes& bytes) {
  Reparsed out;
  std::vector<TestOggPage> pages;
  // The stream counts as intact only when ParseOggPages reports nothing.
  out.intact = ParseOggPages(bytes, &pages).empty();
  for (const TestOggPage& page : pages) {
    out.bos.push_back(page.bos);
    out.eos.push_back(page.eos);
    out.serials.push_back(page.serial);
    // A packet is counted on the page where it ends, so a page a packet only passes through adds
    // 0.
    out.packetsEndingOnPage.push_back(static_cast<int>(page.packets.size()));
    for (const TestOggPacket& packet : page.packets) {
      out.packets.push_back(packet.bytes);
      // After the loop this holds the end-of-stream flag of the very last packet.
      out.lastPacketEos = packet.eos;
    }
  }
  return out;
}

Bytes Written(const std::vector<const OggPageRecord*>& records) {
  MemoryStream stream;
  // All records are written into one stream, so their bytes join into a single Ogg stream.
  for (const OggPageRecord* record : records) EXPECT_TRUE(record->write(stream).ok());
  return stream.bytes;
}

std::vector<const OggPageRecord*> HeaderPages(const OggStreamStateWrapper& wrapper) {
  std::vector<const OggPageRecord*> pages;
  // Pointers to pages the wrapper owns; they are used only while the wrapper lives.
  for (int i = 0; i < wrapper.headerPageCount(); ++i) pages.push_back(&wrapper.headerPage(i));
  return pages;
}

// Every data page, once the encoder side has closed.
std::vector<std::unique_ptr<OggPageRecord>> Drain(OggStreamStateWrapper& wrapper) {
  std::vector<std::unique_ptr<OggPageRecord>> pages;
  while (auto page = wrapper.popPage()) pages.push_back(std::move(page));
  return pages;
}

// One page taken from a real stream state: the packet's bytes and the page.
struct LonePage {
  // Stream serial 7; the packet is numbered 0 and marked end of stream. Flushing forces the page
  // out even for a small packet, and the page points into the state's buffers until the destructor
  // clears them.
  explicit LonePage(std::size_t packetSize) : packet(PacketBytes(1, packetSize)) {
    ogg_stream_init(&state, 7);
    ogg_packet op = MakePacket(packet, 0, true);
    ogg_stream_packetin(&state, &op);
    ogg_stream_flush(&state, &page);
  }
  ~LonePage() { ogg_stream_clear(&state); }
  // A copy would clear the same library state twice.
  LonePage(const LonePage&) = delete;
  LonePage& operator=(const LonePage&) = delete;

  Bytes packet;
  ogg_stream_state state;
  ogg_page page;
};

}  // namespace

TEST(OggPageRecordTest, CopyOutlivesTheStreamStateAndWritesHeaderThenBody) {
  auto lone = std::make_unique<LonePage>(300);
  const Bytes packet = lone->packet;
  const auto headerLength = static_cast<std::size_t>(lone->page.header_len);
  const auto bodyLength = static_cast<std::size_t>(lone->page.body_len);
  OggPageRecord record(lone->page);
  // From here the record's bytes must come from its own copy, since the library's buffers are
  // gone.
  lone.reset();  // frees the library's page buffers

  EXPECT_TRUE(record.isEos());
  // A page built directly from a library page has no sync point and reports a sync sample of 0.
  EXPECT_FALSE(record.hasSyncPoint());
  EXPECT_EQ(record.syncSample(), 0);
  EXPECT_EQ(record.size(), headerLength + bodyLength);

  MemoryStream stream;
  ASSERT_TRUE(record.write(stream).ok());
  // Exactly two writes are made: the header first, then the body.
  EXPECT_EQ(stream.callLengths, (std::vector<std::size_t>{headerLength, bodyLength}));
  Reparsed back = Reparse(stream.bytes);
  EXPECT_TRUE(back.intact);
  EXPECT_EQ(back.packets, std::vector<Bytes>{packet});
  EXPECT_EQ(back.eos, std::vector<bool>{true});
}

TEST(OggPageRecordTest, PageWithoutBodyWritesOnlyItsHeader) {
  // A zero-length packet gives a page with an empty body, so only the header is written, yet the
  // reader still finds one empty packet.
  LonePage lone(0);
  OggPageRecord record(lone.page);
  MemoryStream stream;
  ASSERT_TRUE(record.write(stream).ok());
  EXPECT_EQ(stream.callLengths.size(), 1u);
  Reparsed back = Reparse(stream.bytes);
  EXPECT_TRUE(back.intact);
  EXPECT_EQ(back.packets, std::vector<Bytes>{Bytes{}});
}

TEST(OggPageRecordTest, WriteStopsAtTheFirstError) {
  LonePage lone(300);
  OggPageRecord record(lone.page);
  // Failing call 1 is the header write and failing call 2 the body write; in both cases no write
  // follows the failure.
  for (int failAt : {1, 2}) {
    MemoryStream stream(failAt);
    Status status = record.write(stream);
    EXPECT_TRUE(status.failed()) << "failing call " << failAt;
    EXPECT_EQ(status.message(), "disk full");
    EXPECT_EQ(stream.callLengths.size(), static_cast<std::size_t>(failAt));
  }
}

// m_number numbers header and data packets alike, so the first header packet is packet 0 and opens
// the stream. m_packets keeps every submitted packet's bytes for the later comparison.
class OggStreamStateWrapperTest : public ::testing::Test {
 protected:
  // Submits one header packet of `size` bytes.
  void Header(OggStreamStateWrapper& wrapper, std::size_t size) {
    m_packets.push_back(PacketBytes(m_number, size));
    // The packet points into the bytes just stored in m_packets, which outlive the call.
    ogg_packet packet = MakePacket(m_packets.back(), m_number++, false);
    ASSERT_TRUE(wrapper.headerPacketIn(&packet).ok());
  }
  void Data(OggStreamStateWrapper& wrapper, std::int64_t samples, bool sync, bool eos, std::size_t size = 100) {
    m_packets.push_back(PacketBytes(m_number, size));
    ogg_packet packet = MakePacket(m_packets.back(), m_number++, eos);
    ASSERT_TRUE(wrapper.packetIn(&packet, samples, sync).ok());
  }
  // Header pages then data pages read back: the same packets in order, intact,
  // one logical stream, first page bos, only the last page eos when `eos`.
  void ExpectReparsesToSubmittedPackets(const OggStreamStateWrapper& wrapper,
                                        const std::vector<std::unique_ptr<OggPageRecord>>& data, int serial, bool eos) {
    std::vector<const OggPageRecord*> all = HeaderPages(wrapper);
    for (const auto& page : data) all.push_back(page.get());
    Reparsed back = Reparse(Written(all));
    EXPECT_TRUE(back.intact);
    EXPECT_EQ(back.packets, m_packets);
    EXPECT_EQ(back.lastPacketEos, eos);
    ASSERT_EQ(back.bos.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
      // Header pages come first, so only page 0, the first header page, may carry the
      // beginning-of-stream flag.
      EXPECT_EQ(back.bos[i], i == 0) << "page " << i;
      EXPECT_EQ(back.eos[i], eos && i + 1 == all.size()) << "page " << i;
      // The record's own eos flag must agree with what the reader found in its bytes.
      EXPECT_EQ(all[i]->isEos(), back.eos[i]) << "page " << i;
      EXPECT_EQ(back.serials[i], serial);
      EXPECT_EQ(all[i]->serial(), serial);
    }
  }

  int m_number = 0;
  std::vector<Bytes> m_packets;
};

TEST_F(OggStreamStateWrapperTest, EveryHeaderPacketEndsItsOwnPages) {
  OggStreamStateWrapper wrapper(1, "video");
  Header(wrapper, 42);
  Header(wrapper, 300);
  // 70000 bytes exceeds the 255 segments of 255 bytes that one Ogg page can hold, so this packet
  // spans two pages.
  Header(wrapper, 70000);  // more than one page can hold
  wrapper.close();
  // Only header packets were submitted, so the data queue is empty after close.
  EXPECT_TRUE(Drain(wrapper).empty());

  ASSERT_EQ(wrapper.headerPageCount(), 4);
  // headerPage returns the same stored object on every call.
  EXPECT_EQ(&wrapper.headerPage(0), &wrapper.headerPage(0));
  for (const OggPageRecord* page : HeaderPages(wrapper)) {
    EXPECT_EQ(page->samples(), 0);
    EXPECT_FALSE(page->hasSyncPoint());
  }
  Reparsed back = Reparse(Written(HeaderPages(wrapper)));
  // The 42- and 300-byte packets each end their own page; the large packet passes through page 2
  // without ending and ends on page 3.
  EXPECT_EQ(back.packetsEndingOnPage, (std::vector<int>{1, 1, 0, 1}));
  ExpectReparsesToSubmittedPackets(wrapper, {}, 1, false);
}

// A data packet: samples, sync point, end of stream.
struct Submit {
  std::int64_t samples;
  bool sync;
  bool eos;
};
// An expected data page: samples credited, sync sample (-1: none), eos.
struct Page {
  std::int64_t samples;
  std::int64_t syncSample;
  bool eos;
};
// One parameterised case: a flush threshold, the packets to submit and the pages expected from
// them.
struct AttributionCase {
  const char* name;
  std::int64_t flushThreshold;
  std::vector<Submit> packets;
  std::vector<Page> pages;
};
// Lets gtest print a case by its name.
void PrintTo(const AttributionCase& c, std::ostream* out) { *out << c.name; }

class OggStreamStateWrapperAttributionTest : public OggStreamStateWrapperTest,
                                             public ::testing::WithParamInterface<AttributionCase> {};

// Small packets: the library itself ends a data page only at end of stream,
// so every other page end here comes from the flush threshold.
TEST_P(OggStreamStateWrapperAttributionTest, CreditsSamplesAndFirstSyncToTheNextPage) {
  const AttributionCase& c = GetParam();
  OggStreamStateWrapper wrapper(0, "audio");
  // In these cases a threshold of 0 leaves page ends to the library, 1 gives one page per data
  // packet, and 2048 gives one page per two 1024-sample packets.
  wrapper.setFlushThreshold(c.flushThreshold);
  Header(wrapper, 30);
  std::int64_t total = 0;
  for (const Submit& packet : c.packets) {
    Data(wrapper, packet.samples, packet.sync, packet.eos);
    total += packet.samples;
  }
  wrapper.close();
  auto pages = Drain(wrapper);

  ASSERT_EQ(pages.size(), c.pages.size());
  std::int64_t credited = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i));
    EXPECT_EQ(pages[i]->samples(), c.pages[i].samples);
    EXPECT_EQ(pages[i]->hasSyncPoint(), c.pages[i].syncSample >= 0);
    EXPECT_EQ(pages[i]->syncSample(), std::max<std::int64_t>(c.pages[i].syncSample, 0));
    EXPECT_EQ(pages[i]->isEos(), c.pages[i].eos);
    credited += pages[i]->samples();
  }
  // Every submitted sample must be credited to exactly one page.
  EXPECT_EQ(credited, total);
  ExpectReparsesToSubmittedPackets(wrapper, pages, 0, true);
}

// In SyncMarksFirstSyncPacketSinceThePreviousPage, pages hold packets 0–1, 2–3, 4–5 and 6. Page
// 2's first sync packet starts at 2048 and packet 3's sync is dropped; the pages after it have
// none. The last case shows sync positions above 2^31, e.g. 3,000,000,000 + 1024.
INSTANTIATE_TEST_SUITE_P(
    Cases, OggStreamStateWrapperAttributionTest,
    ::testing::Values(
        AttributionCase{"EosPageTakesEverythingPending",
                        0,
                        {{1024, true, false}, {1024, false, false}, {1024, false, true}},
                        {{3072, 0, true}}},
        AttributionCase{"SecondSyncBeforeAPageIsDropped",
                        0,
                        {{1024, false, false}, {1024, true, false}, {1024, true, false}, {1024, false, true}},
                        {{4096, 1024, true}}},
        AttributionCase{"NoSyncPacketNoSyncPoint", 0, {{1024, false, false}, {1024, false, true}}, {{2048, -1, true}}},
        AttributionCase{"SyncMarksFirstSyncPacketSinceThePreviousPage",
                        2048,
                        {{1024, true, false},
                         {1024, false, false},
                         {1024, true, false},
                         {1024, true, false},
                         {1024, false, false},
                         {1024, false, false},
                         {1024, false, true}},
                        {{2048, 0, false}, {2048, 2048, false}, {2048, -1, false}, {1024, -1, true}}},
        AttributionCase{"SyncPositionsPassTwoToThe31",
                        1,
                        {{3'000'000'000, false, false}, {1024, true, false}, {1024, true, true}},
                        {{3'000'000'000, -1, false}, {1024, 3'000'000'000, false}, {1024, 3'000'001'024, true}}}),
    [](const ::testing::TestParamInfo<AttributionCase>& info) { return info.param.name; });

// Page ends chosen by the library: a second stream state fed the same packets
// tells after which packet each page came out.
TEST_F(OggStreamStateWrapperTest, LibraryCutPagesTakeSamplesSubmittedBeforeThem) {
  constexpr int kPackets = 60;
  constexpr int kLaterSync = 40;
  OggStreamStateWrapper wrapper(0, "audio");
  ogg_stream_state shadow;
  // A shadow stream state with the wrapper's serial receives the same packets, to find where the
  // library itself ends data pages.
  ogg_stream_init(&shadow, 0);
  ogg_page page;

  Header(wrapper, 30);
  {
    ogg_packet header = MakePacket(m_packets.back(), 0, false);
    ogg_stream_packetin(&shadow, &header);
    // Flushing the header here keeps header pages out of the data pages the shadow reports.
    while (ogg_stream_flush(&shadow, &page) != 0) {
    }
  }
  std::vector<Page> expected;
  std::int64_t pending = 0;
  std::int64_t position = 0;
  std::int64_t pendingSync = -1;
  for (int i = 0; i < kPackets; ++i) {
    const bool sync = i == 0 || i == kLaterSync;
    const bool eos = i + 1 == kPackets;
    // 400-byte packets are large enough that the library ends pages by size before the end of
    // stream.
    Data(wrapper, 1024, sync, eos, 400);
    // A sync packet's position is the samples already credited to earlier pages plus those still
    // pending; only the first sync packet since the last page is kept.
    if (sync && pendingSync < 0) pendingSync = position + pending;
    pending += 1024;
    ogg_packet copy = MakePacket(m_packets.back(), m_number - 1, eos);
    ogg_stream_packetin(&shadow, &copy);
    while (ogg_stream_pageout(&shadow, &page) != 0) {
      // Each page the shadow emits after packet i gets every pending sample, including packet i's.
      expected.push_back({pending, pendingSync, ogg_page_eos(&page) != 0});
      position += pending;
      pending = 0;
      pendingSync = -1;
    }
  }
  ogg_stream_clear(&shadow);
  wrapper.close();
  auto pages = Drain(wrapper);

  // At least four pages make sure several page ends came from the library, and packet 0's sync
  // position of 0 lands on the first page.
  ASSERT_GE(expected.size(), 4u);
  EXPECT_EQ(expected.front().syncSample, 0);
  ASSERT_EQ(pages.size(), expected.size());
  int syncPages = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i));
    EXPECT_EQ(pages[i]->samples(), expected[i].samples);
    EXPECT_EQ(pages[i]->hasSyncPoint(), expected[i].syncSample >= 0);
    if (pages[i]->hasSyncPoint()) {
      EXPECT_EQ(pages[i]->syncSample(), expected[i].syncSample);
      ++syncPages;
    }
  }
  // Sync packets 0 and 40 land on different pages, so exactly two pages carry a sync point.
  EXPECT_EQ(syncPages, 2);
  ExpectReparsesToSubmittedPackets(wrapper, pages, 0, true);
}

TEST_F(OggStreamStateWrapperTest, WaitingReaderDoesNotHoldTheLockEncodersNeed) {
  // The lock is shared by every wrapper, so a reader waiting on one stream
  // must not stall the encoder of another, nor its own.
  OggStreamStateWrapper audio(0, "audio");
  OggStreamStateWrapper video(1, "video");
  // Both readers wait on streams that have no pages yet; the audio pop must still be blocked after
  // 50 ms.
  auto popped = std::async(std::launch::async, [&] { return audio.popPage(); });
  auto peeked = std::async(std::launch::async, [&] { return video.peekPage(); });
  EXPECT_EQ(popped.wait_for(50ms), std::future_status::timeout);

  // Encoding video while both readers are still waiting must not stall, and must wake only the
  // video reader.
  Header(video, 30);
  Data(video, 1024, true, true);
  OggPageRecord* videoPage = peeked.get();
  ASSERT_TRUE(videoPage);
  EXPECT_EQ(videoPage->serial(), 1);
  EXPECT_TRUE(videoPage->isEos());

  Header(audio, 30);
  Data(audio, 1024, true, true);
  auto audioPage = popped.get();
  ASSERT_TRUE(audioPage);
  EXPECT_EQ(audioPage->serial(), 0);
  // The audio page carries exactly the one 1024-sample packet submitted to it.
  EXPECT_EQ(audioPage->samples(), 1024);
}

TEST_F(OggStreamStateWrapperTest, CloseWithoutEosEndsTheReadersWait) {
  OggStreamStateWrapper wrapper(0, "audio");
  Header(wrapper, 30);
  auto reader = std::async(std::launch::async, [&] {
    OggPageRecord* peeked = wrapper.peekPage();
    // True only if both the peek and the pop end with null after close, with no data page ever
    // queued.
    return peeked == nullptr && wrapper.popPage() == nullptr;
  });
  EXPECT_EQ(reader.wait_for(50ms), std::future_status::timeout);

  wrapper.close();
  EXPECT_TRUE(reader.get());
  // A packet after close makes no page a reader could wait for.
  Data(wrapper, 1024, true, true);
  // popPage still returns null rather than blocking, because the wrapper is closed.
  EXPECT_EQ(wrapper.popPage(), nullptr);
}

TEST_F(OggStreamStateWrapperTest, QueuedPagesAreFreedWithTheWrapper) {
  // The leak checker fails the run if a queued page outlives its wrapper.
  OggStreamStateWrapper wrapper(0, "audio");
  Header(wrapper, 30);
  // Thirty 1000-byte packets queue several data pages, which are still queued when the wrapper is
  // destroyed.
  for (int i = 0; i < 30; ++i) Data(wrapper, 1024, true, i == 29, 1000);
  ASSERT_TRUE(wrapper.peekPage());
}

TEST_F(OggStreamStateWrapperTest, EncoderAndReaderThreadsPassEveryPacketInOrder) {
  constexpr int kPackets = 3000;
  OggStreamStateWrapper wrapper(1, "video");
  aeEvent setupCompleted;
  std::thread encoder([&] {
    // These three header packets are small enough for one page each, giving 3 header pages.
    Header(wrapper, 42);
    Header(wrapper, 300);
    Header(wrapper, 5000);
    // The reader reads headerPageCount only after this event, so all header pages already exist.
    setupCompleted.set();
    for (int i = 0; i < kPackets; ++i) {
      // Each packet is one sample, sync every tenth packet, sized 50 + (i*37) % 600; for example,
      // i = 17 gives 79 bytes.
      Data(wrapper, 1, i % 10 == 0, i + 1 == kPackets, 50 + (i * 37) % 600);
    }
    wrapper.close();
  });

  setupCompleted.wait();
  EXPECT_EQ(wrapper.headerPageCount(), 3);
  std::vector<std::unique_ptr<OggPageRecord>> pages;
  int outOfPlace = 0;
  std::int64_t lastSync = -1;
  for (;;) {
    OggPageRecord* next = wrapper.peekPage();
    auto page = wrapper.popPage();
    if (next != page.get()) ++outOfPlace;
    if (!page) break;
    if (page->hasSyncPoint()) {
      // Sync points sit on every tenth frame and move forward.
      if (page->syncSample() % 10 != 0 || page->syncSample() <= lastSync) ++outOfPlace;
      lastSync = page->syncSample();
    }
    pages.push_back(std::move(page));
  }
  encoder.join();

  EXPECT_EQ(outOfPlace, 0);
  std::int64_t credited = 0;
  for (const auto& page : pages) credited += page->samples();
  // One sample per packet, so the credited total equals the packet count.
  EXPECT_EQ(credited, kPackets);
  ExpectReparsesToSubmittedPackets(wrapper, pages, 1, true);
}
