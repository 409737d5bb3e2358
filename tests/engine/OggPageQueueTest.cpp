/*
 * Tests for OggPageQueue as a blocking FIFO of page records. They check that pop and peek wait for
 * a push, that peek leaves its record in place, and that close wakes waiting readers. After close
 * the queue hands out what it already held and then returns null. A producer calling waitForSpace
 * is held back once the queued bytes reach kMaxQueuedBytes. Each record carries its tag in its
 * sample count, so order can be checked without reading page contents.
 */
#include "engine/ogg/OggPageQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The queue never looks inside a page; records are told apart by their sample
// count.
std::unique_ptr<OggPageRecord> Record(std::int64_t tag) {
  // Static storage keeps the 27-byte header alive for every record the tests build; only its first
  // four bytes are set.
  static unsigned char header[27] = {'O', 'g', 'g', 'S'};
  // The page has a header and no body (null pointer, length 0), so each record is as small as a
  // page can be.
  ogg_page page{header, sizeof header, nullptr, 0};
  auto record = std::make_unique<OggPageRecord>(page);
  record->setSamples(tag);
  return record;
}

// Long enough for a call that does not block to have returned.
constexpr auto kSettle = 50ms;

}  // namespace

TEST(OggPageQueueTest, PopBlocksUntilPushAndKeepsPushOrder) {
  OggPageQueue queue("test");
  // pop runs on another thread; a timeout after kSettle shows it is still blocked on the empty
  // queue.
  auto popped = std::async(std::launch::async, [&] { return queue.pop(); });
  EXPECT_EQ(popped.wait_for(kSettle), std::future_status::timeout);

  queue.push(Record(1));
  queue.push(Record(2));
  auto first = popped.get();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->samples(), 1);
  // peek returns a raw pointer to the front record without removing it, so the following pop must
  // return the same record.
  ASSERT_TRUE(queue.peek());
  EXPECT_EQ(queue.peek()->samples(), 2);
  EXPECT_EQ(queue.pop()->samples(), 2);
}

TEST(OggPageQueueTest, EmptiedQueueBlocksPeekAgainUntilTheNextPush) {
  OggPageQueue queue("test");
  queue.push(Record(1));
  EXPECT_EQ(queue.pop()->samples(), 1);

  // The queue was emptied by the pop above, so this peek must block again rather than return a
  // stale or null pointer.
  auto peeked = std::async(std::launch::async, [&] { return queue.peek(); });
  EXPECT_EQ(peeked.wait_for(kSettle), std::future_status::timeout);
  queue.push(Record(2));
  OggPageRecord* page = peeked.get();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->samples(), 2);
  // Peeking leaves the page in place.
  EXPECT_EQ(queue.pop()->samples(), 2);
}

TEST(OggPageQueueTest, CloseWakesBlockedReaders) {
  OggPageQueue queue("test");
  auto popped = std::async(std::launch::async, [&] { return queue.pop(); });
  // waitNewPage blocks like pop; the test only needs it to return once the queue is closed.
  auto waited = std::async(std::launch::async, [&] { queue.waitNewPage(); });
  EXPECT_EQ(popped.wait_for(kSettle), std::future_status::timeout);

  queue.close();
  // A closed, empty queue makes a blocked pop return null instead of waiting for ever.
  EXPECT_EQ(popped.get(), nullptr);
  waited.get();
  EXPECT_EQ(queue.peek(), nullptr);
}

TEST(OggPageQueueTest, ClosedQueueHandsOutWhatIsLeftThenNothing) {
  OggPageQueue queue("test");
  queue.push(Record(1));
  queue.push(Record(2));
  queue.close();
  queue.close();          // harmless
  queue.push(Record(3));  // discarded

  // Pages pushed before close are still handed out in push order.
  EXPECT_EQ(queue.pop()->samples(), 1);
  EXPECT_EQ(queue.peek()->samples(), 2);
  EXPECT_EQ(queue.pop()->samples(), 2);
  EXPECT_EQ(queue.peek(), nullptr);
  EXPECT_EQ(queue.pop(), nullptr);
  EXPECT_EQ(queue.pop(), nullptr);
}

TEST(OggPageQueueTest, DestructionFreesQueuedPages) {
  // The leak checker fails the run if the queue forgets a record.
  OggPageQueue queue("test");
  // Five records are queued and one is popped; the other four are still queued when the queue is
  // destroyed.
  for (int i = 0; i < 5; ++i) queue.push(Record(i));
  EXPECT_EQ(queue.pop()->samples(), 0);
}

TEST(OggPageQueueTest, ProducerAndConsumerThreadsLoseNoPageAndNoWakeUp) {
  constexpr int kPages = 20000;
  OggPageQueue queue("test");
  std::thread producer([&] {
    for (int i = 0; i < kPages; ++i) {
      queue.push(Record(i));
      // Let the consumer drain the queue now and then, so it often waits on an
      // empty queue while the next push arrives.
      if (i % 64 == 0) std::this_thread::yield();
    }
    queue.close();
  });

  std::int64_t received = 0;
  int outOfPlace = 0;
  for (;;) {
    // Only this thread consumes, so the record peek blocks for must be the one pop removes; after
    // close both are null and the check passes before the loop ends.
    OggPageRecord* next = queue.peek();
    std::unique_ptr<OggPageRecord> record = queue.pop();
    if (next != record.get()) ++outOfPlace;
    if (!record) break;
    // Tags are pushed as 0, 1, 2, and so on, so each record's tag must equal the number already
    // received.
    if (record->samples() != received) ++outOfPlace;
    ++received;
  }
  producer.join();
  EXPECT_EQ(received, kPages);
  EXPECT_EQ(outOfPlace, 0);
}

TEST(OggPageQueueBoundTest, ProducerWaitsForSpaceUntilTheReaderTakesPagesOrTheQueueCloses) {
  // The second pass frees the waiting producer by closing the queue instead of popping a page.
  for (bool closeInstead : {false, true}) {
    OggPageQueue queue("bound");
    std::vector<unsigned char> body(64 * 1024, 1);
    unsigned char header[27] = {'O', 'g', 'g', 'S'};
    ogg_page page{header, sizeof header, body.data(), static_cast<long>(body.size())};
    // Each record counts as its 64 KiB body plus 27 header bytes; pushing stops once that running
    // total reaches the bound, and every waitForSpace in the loop must return at once.
    for (std::size_t held = 0; held < OggPageQueue::kMaxQueuedBytes; held += body.size() + sizeof header) {
      queue.waitForSpace();  // room until the bound is reached
      queue.push(std::make_unique<OggPageRecord>(page));
    }
    std::atomic<bool> passed{false};
    std::thread producer([&] {
      queue.waitForSpace();
      passed = true;
    });
    // After 50 ms the producer should still be waiting for space.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(passed);
    if (closeInstead) {
      queue.close();
    } else {
      // Popping one record releases its bytes, which must wake the producer.
      EXPECT_NE(queue.pop(), nullptr);
    }
    producer.join();
    EXPECT_TRUE(passed);
  }
}
