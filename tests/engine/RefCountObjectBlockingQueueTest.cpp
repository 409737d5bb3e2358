#include "engine/samples/RefCountObjectBlockingQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "engine/samples/AudioSample.h"

namespace {

using namespace std::chrono_literals;

// Long enough that a call which should have returned shows up as a failure
// rather than a hang; never reached when the queue works.
constexpr auto kGenerous = 10s;
// How long a call that must block is watched before it counts as blocked.
constexpr auto kWatch = 100ms;

// Declared after a test's futures, so it runs first on the way out: whatever a
// failed check left blocked is woken before the future's destructor waits for it.
struct CloseOnExit {
  RefCountObjectBlockingQueue& queue;
  ~CloseOnExit() { queue.close(); }
};

}  // namespace

class RefCountObjectBlockingQueueTest : public ::testing::Test {
 protected:
  RefCountObjectBlockingQueueTest() {
    // More samples than the queue holds, so a pointer identifies its place in
    // a long sequence unambiguously.
    for (int i = 0; i < 16; ++i) m_samples.push_back(std::make_unique<AudioSample>(nullptr));
  }
  RefCountedSample* sample(size_t i) { return m_samples[i % m_samples.size()].get(); }
  void fill() {
    for (size_t i = 0; i < RefCountObjectBlockingQueue::kCapacity; ++i) ASSERT_TRUE(queue.put(sample(i)));
  }

  RefCountObjectBlockingQueue queue;

 private:
  std::vector<std::unique_ptr<AudioSample>> m_samples;
};

TEST_F(RefCountObjectBlockingQueueTest, NewQueueHasSpaceAndNoSample) {
  EXPECT_TRUE(queue.atLeastOneSpaceEvent().isSet());
  EXPECT_FALSE(queue.atLeastOneObjectEvent().isSet());
  EXPECT_FALSE(queue.hasSample());
}

TEST_F(RefCountObjectBlockingQueueTest, EventsFollowTheCountAfterEveryPutAndTake) {
  for (size_t i = 0; i < RefCountObjectBlockingQueue::kCapacity; ++i) {
    ASSERT_TRUE(queue.put(sample(i)));
    EXPECT_TRUE(queue.atLeastOneObjectEvent().isSet());
    EXPECT_EQ(queue.atLeastOneSpaceEvent().isSet(), i + 1 < RefCountObjectBlockingQueue::kCapacity) << i;
  }
  for (size_t i = 0; i < RefCountObjectBlockingQueue::kCapacity; ++i) {
    EXPECT_EQ(queue.take(), sample(i));
    EXPECT_TRUE(queue.atLeastOneSpaceEvent().isSet());
    EXPECT_EQ(queue.atLeastOneObjectEvent().isSet(), i + 1 < RefCountObjectBlockingQueue::kCapacity) << i;
  }
  EXPECT_FALSE(queue.hasSample());
}

TEST_F(RefCountObjectBlockingQueueTest, EleventhPutBlocksUntilATake) {
  fill();
  auto eleventh = std::async(std::launch::async, [&] { return queue.put(sample(10)); });
  CloseOnExit guard{queue};
  EXPECT_EQ(eleventh.wait_for(kWatch), std::future_status::timeout);

  EXPECT_EQ(queue.take(), sample(0));
  ASSERT_EQ(eleventh.wait_for(kGenerous), std::future_status::ready);
  EXPECT_TRUE(eleventh.get());
  for (size_t i = 1; i <= 10; ++i) EXPECT_EQ(queue.take(), sample(i));
}

TEST_F(RefCountObjectBlockingQueueTest, TakeOnEmptyQueueBlocksUntilAPut) {
  auto taken = std::async(std::launch::async, [&] { return queue.take(); });
  CloseOnExit guard{queue};
  EXPECT_EQ(taken.wait_for(kWatch), std::future_status::timeout);

  ASSERT_TRUE(queue.put(sample(3)));
  ASSERT_EQ(taken.wait_for(kGenerous), std::future_status::ready);
  EXPECT_EQ(taken.get(), sample(3));
  EXPECT_FALSE(queue.atLeastOneObjectEvent().isSet());
}

TEST_F(RefCountObjectBlockingQueueTest, CloseWakesABlockedPutWhichQueuesNothing) {
  fill();
  auto eleventh = std::async(std::launch::async, [&] { return queue.put(sample(10)); });
  CloseOnExit guard{queue};
  EXPECT_EQ(eleventh.wait_for(kWatch), std::future_status::timeout);

  queue.close();
  ASSERT_EQ(eleventh.wait_for(kGenerous), std::future_status::ready);
  EXPECT_FALSE(eleventh.get());
  // What was queued before the close is still handed out, then the end.
  for (size_t i = 0; i < RefCountObjectBlockingQueue::kCapacity; ++i) EXPECT_EQ(queue.take(), sample(i));
  EXPECT_EQ(queue.take(), nullptr);
}

TEST_F(RefCountObjectBlockingQueueTest, CloseWakesABlockedTakeWithNull) {
  auto taken = std::async(std::launch::async, [&] { return queue.take(); });
  CloseOnExit guard{queue};
  EXPECT_EQ(taken.wait_for(kWatch), std::future_status::timeout);

  queue.close();
  ASSERT_EQ(taken.wait_for(kGenerous), std::future_status::ready);
  EXPECT_EQ(taken.get(), nullptr);
}

TEST_F(RefCountObjectBlockingQueueTest, ClosedQueueRefusesPutsAndNeverBlocksAgain) {
  ASSERT_TRUE(queue.put(sample(0)));
  queue.close();
  EXPECT_FALSE(queue.put(sample(1)));
  EXPECT_EQ(queue.take(), sample(0));
  EXPECT_EQ(queue.take(), nullptr);
  EXPECT_EQ(queue.take(), nullptr);
  EXPECT_TRUE(queue.atLeastOneSpaceEvent().isSet());
  EXPECT_TRUE(queue.atLeastOneObjectEvent().isSet());
}

TEST_F(RefCountObjectBlockingQueueTest, NullSampleIsRefused) {
  EXPECT_FALSE(queue.put(nullptr));
  EXPECT_FALSE(queue.hasSample());
}

TEST_F(RefCountObjectBlockingQueueTest, DestructionLeavesQueuedSamplesAlone) {
  AudioSample held(nullptr);
  held.addRef();
  {
    RefCountObjectBlockingQueue local;
    ASSERT_TRUE(local.put(&held));
  }
  // The queue counted no reference and gave none back: the holder still owes it.
  EXPECT_EQ(held.refCount(), 1);
  held.release();
}

// One producer and one consumer thread through the bound of 10: every sample
// arrives, in order, and no wake-up is lost on either side.
TEST_F(RefCountObjectBlockingQueueTest, ProducerAndConsumerThreadsKeepOrderAndLoseNoWakeUp) {
  constexpr size_t kCount = 100000;
  auto producer = std::async(std::launch::async, [&] {
    for (size_t i = 0; i < kCount; ++i)
      if (!queue.put(sample(i))) return false;
    return true;
  });
  auto consumer = std::async(std::launch::async, [&] {
    size_t inOrder = 0;
    for (size_t i = 0; i < kCount; ++i) {
      RefCountedSample* taken = queue.take();
      if (!taken) break;
      if (taken == sample(i)) ++inOrder;
    }
    return inOrder;
  });
  CloseOnExit guard{queue};

  ASSERT_EQ(producer.wait_for(60s), std::future_status::ready);
  ASSERT_EQ(consumer.wait_for(60s), std::future_status::ready);
  EXPECT_TRUE(producer.get());
  EXPECT_EQ(consumer.get(), kCount);
  EXPECT_FALSE(queue.hasSample());
}
