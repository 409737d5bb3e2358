/*
 * Exercises aeEvent as a waitable flag shared between threads: set releases waiters, reset closes
 * it again, and waitFor reports whether the flag was seen within a timeout given in milliseconds.
 * Manual-reset events stay set for every waiter, auto-reset events let one waiter through per set,
 * and events created under one name share one state. Helper threads capture the event and the
 * counter by reference, so every test joins them before either goes out of scope.
 */
#include "engine/runtime/aeEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using Clock = std::chrono::steady_clock;

namespace {

// A waiter that counts itself once through.
std::thread CountWhenPassed(aeEvent& event, std::atomic<int>& passed) {
  // Both references must outlive the thread, which the caller ensures by joining it.
  return std::thread([&event, &passed] {
    event.wait();
    ++passed;
  });
}

}  // namespace

TEST(aeEventTest, ManualResetLetsEveryWaiterPassUntilReset) {
  aeEvent event(false, "test");
  std::atomic<int> passed{0};
  std::thread a = CountWhenPassed(event, passed);
  std::thread b = CountWhenPassed(event, passed);
  event.set();
  a.join();
  b.join();
  EXPECT_EQ(passed, 2);
  EXPECT_TRUE(event.waitFor(0));  // still set
  // A manual-reset event stays set after being passed, so a plain wait returns at once here.
  event.wait();

  event.reset();
  auto start = Clock::now();
  // After reset, a timed wait must return false and must not give up before the full 50 ms.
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
  // The set after about 20 ms must end the 5000 ms wait well before it times out, not merely at
  // its end.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(4000));
  setter.join();
}

TEST(aeEventTest, CreatedSetPassesAtOnce) {
  aeEvent event(true);
  EXPECT_TRUE(event.waitFor(0));
}

TEST(aeEventTest, AutoResetLetsOneWaiterPassPerSet) {
  aeEvent event(false, false, nullptr);
  std::atomic<int> passed{0};
  std::thread a = CountWhenPassed(event, passed);
  std::thread b = CountWhenPassed(event, passed);
  event.set();
  // One of the two passes and takes the set state with it.
  while (passed.load() == 0) std::this_thread::yield();
  EXPECT_FALSE(event.isSet());
  EXPECT_EQ(passed.load(), 1);
  event.set();
  a.join();
  b.join();
  EXPECT_EQ(passed.load(), 2);
  // The second set was consumed by the second waiter, so nothing remains set.
  EXPECT_FALSE(event.waitFor(0));

  aeEvent created(false, true, nullptr);
  EXPECT_TRUE(created.waitFor(0));
  // A created-set auto-reset event lets exactly one wait through, then reads as unset.
  EXPECT_FALSE(created.waitFor(0));
}

TEST(aeEventTest, NamedEventsOfOneNameAreOneEvent) {
  aeEvent first(true, false, "aeEventTest shared");
  // The existing event is opened with its current unset state; this constructor's initial value
  // does not apply.
  aeEvent second(true, true, "aeEventTest shared");  // opens the first as it stands
  EXPECT_FALSE(second.isSet());
  first.set();
  EXPECT_TRUE(second.waitFor(0));
  aeEvent other(true, false, "aeEventTest other");
  EXPECT_FALSE(other.isSet());
  // Resetting through one handle clears the shared state seen by the other.
  second.reset();
  EXPECT_FALSE(first.isSet());
}
