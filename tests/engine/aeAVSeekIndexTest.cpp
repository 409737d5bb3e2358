/*
 * Checks the seek index that records byte offsets for each stream: how closing it compacts runs of
 * entries from one stream, the exact bytes it writes and how a base offset shifts them, that
 * waiting for the close returns only after compaction, and how it prints. Entries go in through
 * addEntry(byte offset, stream id, sample number, sample time). streamClosed then compacts them,
 * and entries(), serializedSize() and write() see what was kept.
 */
#include "engine/ogg/aeAVSeekIndex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/streams/aeFileOutputStream.h"
#include "tests/support/HFrameTestReader.h"
#include "tests/support/TestFiles.h"

namespace {

// Pulls out the stream ids in order, so a case can compare that column on its own.
std::vector<std::int32_t> Ids(const std::vector<SeekIndexEntry>& entries) {
  std::vector<std::int32_t> ids;
  for (const auto& e : entries) ids.push_back(e.streamId);
  return ids;
}

}  // namespace

TEST(aeAVSeekIndexTest, ClosingKeepsRunEndsAndOnlyTheFirstOfTheFinalRun) {
  struct Case {
    std::vector<std::int32_t> in;
    std::vector<std::int32_t> out;
    std::vector<std::int64_t> keptOffsets;
  };
  // Within each run of equal ids the first and last entries are kept, but the final run keeps only
  // its first. In the first case the runs are 1 at 0, 0 at 1-4, 1 at 5 and 0 at 6-7, which keeps
  // offsets 0, 1, 4, 5 and 6.
  const Case cases[] = {
      {{1, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 4, 5, 6}},
      {{0, 1}, {0, 1}, {0, 1}},
      {{0, 0}, {0}, {0}},
      {{}, {}, {}},
      {{0}, {0}, {0}},
      {{1, 1, 1}, {1}, {0}},
      {{0, 1, 0, 1, 0}, {0, 1, 0, 1, 0}, {0, 1, 2, 3, 4}},
      {{0, 0, 0, 1, 1, 1}, {0, 0, 1}, {0, 2, 3}},
  };
  for (const Case& c : cases) {
    aeAVSeekIndex index;
    // Each entry's byte offset is its input position, so keptOffsets shows which inputs survived.
    for (std::size_t i = 0; i < c.in.size(); ++i) index.addEntry(static_cast<std::int64_t>(i), c.in[i], 0, 0);
    index.streamClosed();
    std::vector<SeekIndexEntry> kept = index.entries();
    EXPECT_EQ(Ids(kept), c.out);
    std::vector<std::int64_t> offsets;
    for (const auto& e : kept) offsets.push_back(e.byteOffset);
    EXPECT_EQ(offsets, c.keptOffsets);
  }
}

TEST(aeAVSeekIndexTest, WritesTheExactByteFormWithBaseOffset) {
  TestTempDir dir;
  aeAVSeekIndex index;
  index.addEntry(4096, 0, 44100, 1000);
  index.addEntry(0x100000000LL + 5, 1, 7, 233);  // above 4 GiB survives whole
  index.addEntry(9000, 0, 1, 2);
  index.streamClosed();
  // Ids 0, 1, 0 make three runs of one entry each, so all three are kept: a 24-byte header plus 28
  // bytes per entry.
  EXPECT_EQ(index.serializedSize(), 24 + 28 * 3);

  aeFileOutputStream out(dir.file("index"));
  ASSERT_TRUE(index.write(out, 0).ok());
  // A second copy with base offset 10 follows the first, and each of its offsets is the entry's
  // own plus the base.
  ASSERT_TRUE(index.write(out, 10).ok());
  ASSERT_TRUE(out.close().ok());
  std::vector<std::uint8_t> bytes = ReadFileBytes(dir.file("index"));
  ASSERT_EQ(bytes.size(), 2u * (24 + 28 * 3));
  const std::vector<std::uint8_t> header = {'A', 'V', 'S', 'e', 'e', 'k', 'I', 'n', 'd', 'e', 'x', 0,
                                            0,   0,   0,   1,   0,   0,   0,   0,   0,   0,   0,   3};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 24), header);
  const std::vector<std::uint8_t> first = {0, 0, 0, 0, 0,    0,    0x10, 0, 0, 0, 0, 0, 0,    0,
                                           0, 0, 0, 0, 0xAC, 0x44, 0,    0, 0, 0, 0, 0, 0x03, 0xE8};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 24, bytes.begin() + 52), first);

  std::vector<TestSeekEntry> parsed;
  // The second copy starts at byte 108, the size of one whole index.
  ASSERT_EQ(ParseSeekIndex(std::vector<std::uint8_t>(bytes.begin() + 108, bytes.end()), &parsed), "");
  ASSERT_EQ(parsed.size(), 3u);
  EXPECT_EQ(parsed[0].offset, 4096 + 10);
  EXPECT_EQ(parsed[1].offset, 0x100000000LL + 5 + 10);
  EXPECT_EQ(parsed[1].streamId, 1);
  EXPECT_EQ(parsed[1].time, 233);
}

TEST(aeAVSeekIndexTest, WaitClosedReturnsOnlyAfterCompaction) {
  aeAVSeekIndex index;
  std::atomic<bool> closed{false};
  std::thread producer([&] {
    for (int i = 0; i < 100; ++i) index.addEntry(i, 0, i, i);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    closed = true;
    index.streamClosed();
  });
  // closed is set just before streamClosed, so finding it true shows the wait did not return while
  // entries were still arriving.
  index.waitClosed();
  EXPECT_TRUE(closed);
  EXPECT_EQ(index.serializedSize(), 24 + 28);  // one run, final: its first entry only
  producer.join();
}

TEST(aeAVSeekIndexTest, PrintsEveryEntryThroughTheLow32Bits) {
  aeAVSeekIndex index;
  testing::internal::CaptureStdout();
  index.print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "--- SEEK INDEX ---\n------------------\n");

  index.addEntry(4096, 1, 25, 1000);
  // Only the low 32 bits of the offset and the sample number are printed, so (1 << 32) + 7 shows
  // as 7 and (3 << 32) + 9 as 9. print needs no streamClosed first, and an empty index prints only
  // the two rule lines.
  index.addEntry((std::int64_t{1} << 32) + 7, -1, (std::int64_t{3} << 32) + 9, 44100);
  testing::internal::CaptureStdout();
  index.print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "--- SEEK INDEX ---\n"
            "byte_offset=4096 stream_id=1 sample_number=25 sample_time=1000 \n"
            "byte_offset=7 stream_id=-1 sample_number=9 sample_time=44100 \n"
            "------------------\n");
}
