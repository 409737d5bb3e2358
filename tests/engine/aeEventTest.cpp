#include "engine/aeEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using Clock = std::chrono::steady_clock;

TEST(aeEventTest, ManualResetLetsEveryWaiterPassUntilReset) {
  aeEvent event(false, "test");
  std::atomic<int> passed{0};
  std::thread a([&] { event.wait(); ++passed; });
  std::thread b([&] { event.wait(); ++passed; });
  event.set();
  a.join();
  b.join();
  EXPECT_EQ(passed, 2);
  EXPECT_TRUE(event.waitFor(0));  // still set
  event.wait();

  event.reset();
  auto start = Clock::now();
  EXPECT_FALSE(event.waitFor(50));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(50));
}

TEST(aeEventTest, SetFromAnotherThreadEndsTimedWaitEarly) {
  aeEvent event;
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    event.set();
  });
  auto start = Clock::now();
  EXPECT_TRUE(event.waitFor(5000));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(4000));
  setter.join();
}

TEST(aeEventTest, CreatedSetPassesAtOnce) {
  aeEvent event(true);
  EXPECT_TRUE(event.waitFor(0));
}
