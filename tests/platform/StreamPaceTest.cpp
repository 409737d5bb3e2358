// The streams of a file end together: a stream never hands on what lies past
// where another ended, never waits on one that has read far enough, and is
// never left waiting: another's progress, its end and a stop of the graph
// each let it go on. A follower (black video, a still) ends nothing.
#include "platform/decoding/StreamPace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using namespace std::chrono_literals;
using dsl::StreamPace;

TEST(StreamPaceTest, AStreamWaitsForTheOthersToReadAsFarAndEndsWhereTheFirstEnded) {
  StreamPace pace;
  pace.reset();
  const int picture = pace.join(true);
  const int sound = pace.join(true);
  const int black = pace.join(false);

  pace.reached(picture, 100);
  // Not yet read past 100: a picture at 100 waits; sound up to 100 does not.
  EXPECT_EQ(pace.waitFor(sound, 100, false), StreamPace::kNoEnd);
  auto strictly = std::async(std::launch::async, [&] { return pace.waitFor(sound, 100, true); });
  EXPECT_EQ(strictly.wait_for(50ms), std::future_status::timeout) << "ran ahead of the picture";
  pace.reached(picture, 140);
  EXPECT_EQ(strictly.get(), StreamPace::kNoEnd);

  // The sound waits for the picture, which ends short of where it waits: it
  // gets the picture's end.
  auto cut = std::async(std::launch::async, [&] { return pace.waitFor(sound, 400, false); });
  EXPECT_EQ(cut.wait_for(50ms), std::future_status::timeout) << "ran ahead of the picture";
  pace.reached(picture, 300);
  EXPECT_EQ(cut.wait_for(50ms), std::future_status::timeout) << "ran ahead of the picture";
  pace.ended(picture, 320);
  EXPECT_EQ(cut.get(), 320);
  // A later end of the same stream changes nothing.
  pace.ended(picture, 900);
  EXPECT_EQ(pace.waitFor(sound, 1000, false), 320);

  // The follower waits on both, but neither waits on it.
  pace.reached(sound, 320);
  EXPECT_EQ(pace.waitFor(black, 300, false), 320);
  EXPECT_EQ(pace.waitFor(sound, 1000, false), 320);
}

TEST(StreamPaceTest, AStillEndsNothingAndAStopReleasesEveryWaiter) {
  StreamPace pace;
  pace.reset();
  const int picture = pace.join(true);
  const int sound = pace.join(true);
  auto waiting = std::async(std::launch::async, [&] { return pace.waitFor(sound, 5000, false); });
  EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
  // One picture, then its end: a still, which bounds nothing.
  pace.ended(picture, 400, false);
  EXPECT_EQ(waiting.get(), StreamPace::kNoEnd);

  // A new run; the graph stops it while both wait on each other's progress.
  pace.reset();
  const int first = pace.join(true);
  const int second = pace.join(true);
  auto one = std::async(std::launch::async, [&] { return pace.waitFor(first, 100, false); });
  auto other = std::async(std::launch::async, [&] { return pace.waitFor(second, 100, false); });
  EXPECT_EQ(one.wait_for(50ms), std::future_status::timeout);
  pace.cancel();
  EXPECT_EQ(one.get(), StreamPace::kCancelled);
  EXPECT_EQ(other.get(), StreamPace::kCancelled);
}
