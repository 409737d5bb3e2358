// A follower never runs ahead of its leader and is never left waiting: the
// leader's progress, its end and a stop of the graph each let it go on.
#include "platform/StreamPace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

TEST(StreamPaceTest, AFollowerWaitsForTheLeaderAndIsReleasedByItsEndOrACancel) {
  using namespace std::chrono_literals;
  dsl::StreamPace pace;
  pace.reset();
  pace.advance(100);
  EXPECT_TRUE(pace.waitFor(100));

  auto reached = std::async(std::launch::async, [&] { return pace.waitFor(300); });
  EXPECT_EQ(reached.wait_for(50ms), std::future_status::timeout) << "ran ahead of the leader";
  pace.advance(200);
  EXPECT_EQ(reached.wait_for(50ms), std::future_status::timeout) << "ran ahead of the leader";
  pace.advance(300);
  EXPECT_TRUE(reached.get());

  // The leader ended short of it: the follower ends too.
  auto ended = std::async(std::launch::async, [&] { return pace.waitFor(400); });
  pace.end();
  EXPECT_FALSE(ended.get());

  // A new run; the graph stops it while the follower waits.
  pace.reset();
  auto cancelled = std::async(std::launch::async, [&] { return pace.waitFor(100); });
  EXPECT_EQ(cancelled.wait_for(50ms), std::future_status::timeout);
  pace.cancel();
  EXPECT_FALSE(cancelled.get());
}
