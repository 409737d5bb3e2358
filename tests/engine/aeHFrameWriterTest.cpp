/*
 * Tests aeHFrameWriter, which collects file-level metadata and HFrameContent objects; writeHeader
 * then writes the header with the metadata and a table of contents, and writeContents copies each
 * content's data after it. FixedContent supplies fixed bytes and a rate, and can be made never to
 * close, to carry an oversized name or to report broken data; KeyedWriter fixes the header key so
 * the output can be checked. Each written file is parsed by a separate test reader, whose empty
 * result string means it accepted the file.
 */
#include "engine/container/aeHFrameWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/streams/aeFileOutputStream.h"
#include "tests/support/HFrameTestReader.h"
#include "tests/support/TestFiles.h"

namespace {

// A content with fixed bytes and a fixed rate, complete from the start unless
// told to wait for ever.
class FixedContent : public HFrameContent {
 public:
  FixedContent(std::vector<std::uint8_t> data, std::int64_t rate) : m_data(std::move(data)), m_rate(rate) {}
  void startStreams() override {}
  // A content set never to close sleeps for the whole timeout and reports not closed, so a writer
  // waiting on it keeps waiting until cancelled.
  bool waitClosedFor(std::int64_t ms) override {
    if (!m_neverCloses) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return false;
  }
  void addSeekIndex(HFrameWriterBase&) override {}
  void fillMetadata() override {
    add("content-id", std::to_string(id()));
    add("rate", std::to_string(m_rate));
    // A 70000-character value is longer than an entry may be, which makes the header fail.
    if (m_longName) add("content-name", std::string(70000, 'n'));
  }
  std::int64_t dataSize() const override { return static_cast<std::int64_t>(m_data.size()); }
  Status copyData(IOutputStream& out) override { return out.write(m_data.data(), m_data.size()); }
  std::int64_t requiredBitrate() const override { return m_rate; }
  std::int64_t duration() const override { return 0; }
  // A broken content reports its failure here, before any of its data is copied.
  Status dataStatus() const override { return m_broken ? Status::Error("broken temporary file") : Status::Ok(); }

  std::vector<std::uint8_t> m_data;
  std::int64_t m_rate;
  bool m_neverCloses = false;
  bool m_longName = false;
  bool m_broken = false;
};

class KeyedWriter : public aeHFrameWriter {
 public:
  using aeHFrameWriter::aeHFrameWriter;
  // A fixed key makes the header reproducible, so the reader's key can be compared byte for byte.
  HeaderKey makeHeaderKey() override {
    HeaderKey key;
    for (std::size_t j = 0; j < key.size(); ++j) key[j] = static_cast<std::uint8_t>(0xF7 - 13 * j);  // many >= 0x80
    return key;
  }
};

std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> b(n);
  // Bytes follow seed + 3 * i modulo 256, so each length and seed gives a distinct, predictable
  // pattern.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 3);
  return b;
}

class aeHFrameWriterTest : public ::testing::Test {
 protected:
  // Writes a file with the given contents; returns the reader's verdict.
  std::string WriteAndRead(std::vector<std::unique_ptr<FixedContent>> contents, HFrameTestFile* file,
                           const char* key = nullptr, const char* date = nullptr) {
    aeFileOutputStream out(m_dir.file("out.fwf"));
    KeyedWriter writer(&out);
    writer.add("vendor", "Maker");
    writer.add("encoder-version", "Version 3.0");
    // A null key or date leaves the corresponding metadata out.
    writer.setSecurityKey(key);
    writer.setExpireDate(date);
    for (auto& c : contents) writer.addContent(std::move(c));
    Status header = writer.writeHeader();
    EXPECT_TRUE(header.ok()) << header.message();
    Status body = writer.writeContents();
    EXPECT_TRUE(body.ok()) << body.message();
    // The reader's result is returned as a string, empty on success, so callers assert against "".
    return ReadHFrameFile(m_dir.file("out.fwf"), file);
  }

  TestTempDir m_dir;
};

}  // namespace

TEST_F(aeHFrameWriterTest, ScrambleIsUndoneByTheReverseSwapsThenTheXor) {
  std::uint8_t key[40];
  for (int j = 0; j < 40; ++j) key[j] = static_cast<std::uint8_t>(0x80 + 37 * j);
  for (std::size_t length : {1u, 5u, 127u, 128u, 129u, 255u, 256u, 1000u, 4096u}) {
    std::vector<std::uint8_t> plain = Bytes(64 + length, 11);
    std::vector<std::uint8_t> buffer = plain;
    // Only the bytes after the 64-byte prefix are scrambled; the prefix must come back untouched.
    aeHFrameWriter::scrambleHeader(buffer.data(), 64, buffer.size(), 1, key);
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 64, buffer.begin())) << "prefix changed";
    if (length > 1) {
      // A single byte is not required to change, so the check starts at two bytes.
      EXPECT_NE(buffer, plain) << length;
    }
    // The test helper undoes the swaps in reverse order and then the XOR, which must restore the
    // original for every length, including those around 128 and 256.
    UnscrambleHeaderRegion(buffer.data() + 64, length, key);
    EXPECT_EQ(buffer, plain) << length;
  }
}

TEST_F(aeHFrameWriterTest, ShortRegionsGetOnlyTheReversedKeyXor) {
  std::uint8_t key[40];
  for (int j = 0; j < 40; ++j) key[j] = static_cast<std::uint8_t>(j);
  std::vector<std::uint8_t> buffer(64 + 41, 0);
  // A 41-byte region with a key of 0 to 39 over zero bytes shows the plain XOR pattern: byte m
  // becomes key[39 - m], and byte 40 wraps around to key[39] again.
  aeHFrameWriter::scrambleHeader(buffer.data(), 64, buffer.size(), 1, key);
  for (int m = 0; m < 40; ++m) EXPECT_EQ(buffer[64 + m], 39 - m) << m;
  EXPECT_EQ(buffer[64 + 40], 39);
}

TEST_F(aeHFrameWriterTest, WritesHeaderMetadataTableAndDataThatAnIndependentReaderAccepts) {
  struct Case {
    int contents;
    const char* key;
    const char* date;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {0,
       nullptr,
       nullptr,
       {"vendor", "encoder-version", "security-model", "use-security", "encoder-type", "feature-mask"}},
      {1,
       nullptr,
       nullptr,
       {"vendor", "encoder-version", "security-model", "use-security", "encoder-type", "feature-mask"}},
      {3,
       "my secret=phrase",
       "31-12-2025",
       {"vendor", "encoder-version", "security-model", "use-security", "security-key", "content-expire-date",
        "encoder-type", "feature-mask"}},
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<FixedContent>> contents;
    std::vector<std::vector<std::uint8_t>> data;
    for (int i = 0; i < c.contents; ++i) {
      data.push_back(Bytes(1000 + 777 * i, static_cast<std::uint8_t>(i)));
      contents.push_back(std::make_unique<FixedContent>(data.back(), 0));
    }
    HFrameTestFile file;
    ASSERT_EQ(WriteAndRead(std::move(contents), &file, c.key, c.date), "") << c.contents;
    EXPECT_EQ(MetaKeys(file.meta), c.keys);
    EXPECT_EQ(MetaValue(file.meta, "security-model"), "2");
    EXPECT_EQ(MetaValue(file.meta, "use-security"), c.key ? "true" : "false");
    if (c.key) {
      // The security key is stored exactly as given.
      EXPECT_EQ(MetaValue(file.meta, "security-key"), c.key);
    }
    if (c.date) {
      EXPECT_EQ(MetaValue(file.meta, "content-expire-date"), c.date);
    }
    EXPECT_EQ(MetaValue(file.meta, "encoder-type"), "0");
    EXPECT_EQ(MetaValue(file.meta, "feature-mask"), "0000000000000000-0000000000000000-0000000000000000");
    // The reader sees the key that KeyedWriter made.
    EXPECT_EQ(file.key[0], 0xF7);
    ASSERT_EQ(file.contents.size(), data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
      EXPECT_EQ(file.contents[i].value("content-id"), std::to_string(i));
      // Each content's data must come back byte for byte, in table order.
      EXPECT_EQ(file.data(file.contents[i]), data[i]);
    }
  }
}

TEST_F(aeHFrameWriterTest, ContentNearestThePreferredRateLeadsTheTable) {
  struct Case {
    std::vector<std::int64_t> rates;
    std::vector<std::string> ids;
  };
  // The default preferred rate is 390000. In the first case the distances are 90000, 10000 and
  // 310000, so content 1 moves to the front and the others keep their order. In the third, 380000
  // and 400000 are both 10000 away, so the earlier one, content 2, leads.
  const Case cases[] = {
      {{300000, 400000, 700000}, {"1", "0", "2"}},
      {{380000, 400000}, {"0", "1"}},  // equal distance: the earlier stays first
      {{700000, 100000, 380000, 400000}, {"2", "0", "1", "3"}},
      {{0, -1, 0}, {"0", "1", "2"}},  // no rate: order unchanged
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<FixedContent>> contents;
    for (std::size_t i = 0; i < c.rates.size(); ++i)
      contents.push_back(std::make_unique<FixedContent>(Bytes(10 + i, 1), c.rates[i]));
    HFrameTestFile file;
    ASSERT_EQ(WriteAndRead(std::move(contents), &file), "");
    std::vector<std::string> ids;
    for (const auto& content : file.contents) ids.push_back(content.value("content-id"));
    EXPECT_EQ(ids, c.ids);
    for (const auto& content : file.contents)  // data follows its table entry
      EXPECT_EQ(file.data(content).size(), 10 + std::stoul(content.value("content-id")));
  }
}

TEST_F(aeHFrameWriterTest, PadsSmallFilesToHalfAMebibyteBehindTheHeader) {
  struct Case {
    std::size_t total;
    std::uint64_t blocks;
  };
  // Padding is counted from the end of the header: no data needs 524288 / 1024 = 512 blocks, and
  // 100000 bytes leave 424288, which rounds up to 415 blocks.
  for (const Case& c : {Case{0, 512}, Case{100000, 415}, Case{524287, 1}, Case{524288, 0}, Case{600000, 0}}) {
    std::vector<std::unique_ptr<FixedContent>> contents;
    if (c.total) contents.push_back(std::make_unique<FixedContent>(Bytes(c.total, 3), 0));
    HFrameTestFile file;
    ASSERT_EQ(WriteAndRead(std::move(contents), &file), "") << c.total;
    EXPECT_EQ(file.paddingBlocks, c.blocks) << c.total;
  }
}

TEST_F(aeHFrameWriterTest, CancelSkipsTheHeaderBeforeOrWhileWaiting) {
  {
    aeFileOutputStream out(m_dir.file("before.fwf"));
    aeHFrameWriter writer(&out);
    writer.addContent(std::make_unique<FixedContent>(Bytes(10, 1), 0));
    // Cancelling before writeHeader makes it return a cancelled status and write nothing.
    writer.setCancelled(true);
    EXPECT_TRUE(writer.writeHeader().cancelled());
    EXPECT_EQ(out.bytesWritten(), 0);
  }
  aeFileOutputStream out(m_dir.file("waiting.fwf"));
  aeHFrameWriter writer(&out);
  auto stuck = std::make_unique<FixedContent>(Bytes(10, 1), 0);
  stuck->m_neverCloses = true;
  writer.addContent(std::make_unique<FixedContent>(Bytes(10, 1), 0));
  // The second content never reports closed, so writeHeader waits on it until the other thread
  // sets the cancel flag.
  writer.addContent(std::move(stuck));
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    writer.setCancelled(true);
  });
  EXPECT_TRUE(writer.writeHeader().cancelled());
  canceller.join();
  // The header is written only after every content has closed, so a cancel during the wait leaves
  // the file empty.
  EXPECT_EQ(out.bytesWritten(), 0);
}

TEST_F(aeHFrameWriterTest, RefusesToWriteAHeaderItCannotRepresentOrTrust) {
  struct Case {
    const char* what;
    bool longFileEntry;
    bool longContentEntry;
    bool brokenData;
  };
  const Case cases[] = {{"file entry", true, false, false},
                        {"content entry", false, true, false},
                        {"broken content data", false, false, true}};
  for (const Case& c : cases) {
    aeFileOutputStream out(m_dir.file("refused.fwf"));
    aeHFrameWriter writer(&out);
    if (c.longFileEntry) {
      // A value of 65536 bytes is one too long for an entry, so add refuses it with -1.
      EXPECT_EQ(writer.add("vendor", std::string(65536, 'v')), -1);
    }
    auto content = std::make_unique<FixedContent>(Bytes(10, 1), 0);
    content->m_longName = c.longContentEntry;
    content->m_broken = c.brokenData;
    writer.addContent(std::move(content));
    EXPECT_TRUE(writer.writeHeader().failed()) << c.what;
    // Every refusal happens before the first byte is written.
    EXPECT_EQ(out.bytesWritten(), 0) << c.what;
  }
}

TEST_F(aeHFrameWriterTest, EncoderTypePreferredRateAndRemovedContentsShowInTheFile) {
  aeFileOutputStream out(m_dir.file("set.fwf"));
  KeyedWriter writer(&out);
  // 390000 is the preferred bitrate until it is set otherwise.
  EXPECT_EQ(writer.preferredBitrate(), 390000);
  writer.setEncoderType(7);
  writer.setPreferredBitrate(650000);
  auto removed = std::make_unique<FixedContent>(Bytes(5, 9), 650000);
  const FixedContent* removedPtr = removed.get();
  writer.addContent(std::make_unique<FixedContent>(Bytes(10, 1), 300000));
  writer.addContent(std::move(removed));
  writer.addContent(std::make_unique<FixedContent>(Bytes(12, 2), 400000));
  writer.addContent(std::make_unique<FixedContent>(Bytes(11, 3), 700000));
  std::unique_ptr<HFrameContent> back = writer.removeContent(removedPtr);
  // removeContent returns ownership of the same object; a second removal finds nothing and returns
  // null.
  EXPECT_EQ(back.get(), removedPtr);  // handed back, not destroyed
  EXPECT_EQ(writer.removeContent(removedPtr), nullptr);
  EXPECT_EQ(writer.contentCount(), 3);
  ASSERT_TRUE(writer.writeHeader().ok());
  ASSERT_TRUE(writer.writeContents().ok());

  HFrameTestFile file;
  ASSERT_EQ(ReadHFrameFile(m_dir.file("set.fwf"), &file), "");
  EXPECT_EQ(MetaValue(file.meta, "encoder-type"), "7");
  std::vector<std::string> ids;
  std::vector<std::size_t> sizes;
  for (const auto& content : file.contents) {
    ids.push_back(content.value("content-id"));
    sizes.push_back(file.data(content).size());
  }
  // Nearest to 650000 is the 700000 content (ids follow the list after the removal).
  EXPECT_EQ(ids, (std::vector<std::string>{"2", "0", "1"}));
  // The data sizes move with their entries: 11 for the 700000 content, then 10 and 12.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{11, 10, 12}));
}
