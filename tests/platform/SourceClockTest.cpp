// Every rule about a source's time stamps, tried on stamps made up here: which
// are believed, where pictures and sound stand, what a hole or an overlap
// becomes, where a window cuts, and how pictures fill the slots of a frame
// rate. No file, no decoder: times in, decisions out.
#include "platform/decoding/PictureClock.h"
#include "platform/decoding/PictureSlots.h"
#include "platform/decoding/SoundClock.h"
#include "platform/decoding/SourceClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

using dsl::REFERENCE_TIME;
using dsl::SourceClock;
using dsl::SourceTimes;

namespace {

constexpr REFERENCE_TIME kMs = 10000;
constexpr REFERENCE_TIME kNone = SourceClock::kNoTime;

std::vector<int> Repeated(int arrival, int times) { return std::vector<int>(static_cast<size_t>(times), arrival); }
std::vector<int> Joined(std::vector<std::vector<int>> parts) {
  std::vector<int> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Pictures arriving with these stamps, placed by the clock and then on the
// slots of `rate`: which arrival each slot shows.
struct PictureCase {
  const char* name;
  double rate;
  std::vector<int64_t> arrivalsMs;  // kNone: no stamp of its own
  std::vector<int> slots;
  int64_t startMs = 0;
  int64_t stopMs = -1;
  // What each frame's packet says it lasts; 0: nothing, one frame of the rate.
  int64_t durationMs = 0;
  // A frame of the stream as its header states its rate; 0: one of the rate.
  int64_t frameMs = 0;
};
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

struct Placed {
  std::vector<int> slots;
  bool ended = false;
  SourceClock::Pictures* clock = nullptr;
};

Placed PlacePictures(const PictureCase& c, SourceClock::Pictures& pictures) {
  Placed placed;
  SourceClock::Slots slots;
  slots.reset(c.rate, c.startMs <= 0);
  std::deque<int> held;
  int shown = -1;
  int dropped = -1;
  const REFERENCE_TIME start = c.startMs * kMs;
  auto act = [&](const SourceClock::PictureActions& actions, int arrival) {
    for (int i = 0; i < actions.count; ++i) {
      const SourceClock::PictureAction& action = actions.list[i];
      if (action.kind == SourceClock::PictureAction::kEnd) {
        if (action.showDropped) shown = dropped;
        // The picture on show stays up to the end, as the renderer holds it.
        for (int64_t n = shown < 0 ? 0 : slots.repeatsBefore(action.at - start); n > 0; --n) {
          placed.slots.push_back(shown);
          slots.next();
        }
        placed.ended = true;
        return;
      }
      if (action.kind == SourceClock::PictureAction::kHoldThis) {
        held.push_back(arrival);
        continue;
      }
      if (action.kind == SourceClock::PictureAction::kDropThis) {
        dropped = arrival;
        continue;
      }
      if (action.kind == SourceClock::PictureAction::kDropHeld) {
        dropped = held.front();
        held.pop_front();
        continue;
      }
      int which = arrival;
      if (action.kind == SourceClock::PictureAction::kHeld) {
        which = held.front();
        held.pop_front();
      }
      const SourceClock::Slots::Place place = slots.place(std::max<REFERENCE_TIME>(0, action.at - start));
      if (place.drop) continue;
      for (int64_t n = 0; n < place.repeats; ++n) {
        placed.slots.push_back(shown < 0 ? which : shown);
        slots.next();
      }
      placed.slots.push_back(which);
      shown = which;
      slots.next();
    }
  };
  for (size_t i = 0; i < c.arrivalsMs.size() && !placed.ended; ++i) {
    const bool own = c.arrivalsMs[i] != kNone;
    const REFERENCE_TIME stamp = own ? c.arrivalsMs[i] * kMs : kNone;
    act(pictures.frame(stamp, own, c.durationMs * kMs), static_cast<int>(i));
  }
  if (!placed.ended) act(pictures.finish(), -1);
  return placed;
}

class SourceClockPictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(SourceClockPictureTest, EachSlotShowsThePictureItsTimeBelongsTo) {
  const PictureCase& c = GetParam();
  SourceTimes times;
  times.start = c.startMs * kMs;
  if (c.stopMs >= 0) times.end = c.stopMs * kMs;
  SourceClock::Pictures pictures(times, c.frameMs > 0 ? c.frameMs * kMs : static_cast<REFERENCE_TIME>(1e7 / c.rate));
  EXPECT_EQ(PlacePictures(c, pictures).slots, c.slots);
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, SourceClockPictureTest,
    ::testing::Values(
        PictureCase{"Regular", 25, {0, 40, 80, 120}, {0, 1, 2, 3}},
        PictureCase{"StartingAFewFramesLateStartsAtOnce", 25, {100, 140, 180}, {0, 1, 2}},
        PictureCase{"StartingASecondLateShowsTheFirstPictureMeanwhile",
                    25,
                    {1000, 1040, 1080},
                    Joined({Repeated(0, 25), {0, 1, 2}})},
        PictureCase{
            "AHoleHoldsThePictureShownLast", 25, {0, 40, 80, 1080, 1120}, Joined({{0, 1, 2}, Repeated(2, 24), {3, 4}})},
        // The frame after it does not follow it: its stamp was damaged.
        PictureCase{"OneStampJumpingAheadMovesNothing", 25, {0, 40, 80, 30000, 160, 200}, {0, 1, 2, 3, 4, 5}},
        PictureCase{"OneStampJumpingBackMovesNothing", 25, {0, 40, 80, 120, 0, 200, 240}, {0, 1, 2, 3, 4, 5, 6}},
        // Nothing came after it: the frames before it were lost.
        PictureCase{"ALateLastFrameStandsAtItsTime", 25, {0, 40, 80, 2000}, Joined({{0, 1, 2}, Repeated(2, 47), {3}})},
        PictureCase{
            "FramesFasterThanTheRateKeepTheNearest", 12.5, {0, 40, 80, 120, 160, 200, 240, 280, 320}, {0, 2, 4, 6, 8}},
        PictureCase{"FramesSlowerThanTheRateAreRepeated", 25, {0, 80, 160, 240}, {0, 0, 1, 1, 2, 2, 3}, 0, -1, 0, 80},
        // A container that set the pictures after the first back behind it.
        PictureCase{"AHoleAfterTheFirstPictureIsNone", 25, {0, 80, 120, 160}, {0, 1, 2, 3}},
        PictureCase{"AClockStartingAfreshGoesOn", 25, {0, 40, 80, 100000, 100040, 100080}, {0, 1, 2, 3, 4, 5}},
        // Joined recordings: the second part's stamps start again.
        PictureCase{"AClockStartingAgainGoesOn", 1, {0, 1000, 2000, 0, 1000, 2000}, {0, 1, 2, 3, 4, 5}},
        PictureCase{
            "AShortOverlapIsDropped", 25, {0, 40, 80, 120, 160, 200, 120, 160, 200, 240}, {0, 1, 2, 3, 4, 5, 9}},
        // Stamps of some 7e18 100-ns units are clamped and no longer step:
        // each frame follows on.
        PictureCase{"StampsNearTheLargestThereIsMoveNothing",
                    25,
                    {0, 700000000000000, 700000000002000, 700000000002040},
                    {0, 1, 2, 3}},
        // Without stamps of their own, frames follow at the stamped frames' step.
        PictureCase{"FramesWithoutStampsFollowTheStampedStep",
                    25,
                    {0, 80, kNone, kNone, 320},
                    {0, 0, 1, 1, 2, 2, 3, 3, 4},
                    0,
                    -1,
                    0,
                    80},
        // The second frame shows the step, whatever the packets say a frame lasts.
        PictureCase{"TheSecondFrameShowsTheStep", 60, {0, 40, 80, 120}, {0, 0, 1, 1, 2, 2, 2, 3}, 0, -1, 17},
        // The window: what starts before it is dropped; a stop ends the stream
        // at the first picture that starts at or after it.
        PictureCase{"TheWindowCuts", 25, {0, 40, 80, 120, 160, 200, 240}, {2, 3, 4}, 80, 200},
        // Only a time that is believed ends anything.
        PictureCase{
            "OneStampJumpingPastTheStopEndsNothing", 25, {0, 40, 80, 30000, 160, 200, 240}, {0, 1, 2, 3, 4}, 0, 200},
        // Pictures left out of a variable rate: those held for their times
        // and dropped before the window are let go, so the window starts with
        // the first picture at or after its start, standing at the start.
        PictureCase{"AWindowAfterPicturesLeftOutStartsWithTheNextPicture",
                    25,
                    {0, 40, 80, 200, 240, 280, 320, 440, 480, 520},
                    {6, 6, 6, 7, 8, 9},
                    300},
        // A stretch at a third of the rate, then back: every picture keeps its
        // time, the one before each longer step held over it.
        PictureCase{"ARateThatDropsAndRisesKeepsEveryPictureAtItsTime",
                    25,
                    {0, 40, 80, 120, 240, 360, 480, 520, 560},
                    {0, 1, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 7, 8}},
        // A stop inside a hole: the picture on show stays up to it.
        // A window wholly inside a hole shows the picture on show at its start.
        PictureCase{"AWindowInsideAHoleShowsThePictureOnShowThroughout",
                    25,
                    {0, 40, 80, 2000, 2040},
                    Repeated(2, 10),
                    500,
                    900},
        PictureCase{"AStopInsideAHoleHoldsThePictureOnShowUpToIt",
                    25,
                    {0, 40, 80, 1000, 1040},
                    Joined({{0, 1, 2}, Repeated(2, 9)}),
                    0,
                    500}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SourceClockTest, APictureStreamTellsWhetherItsEndCanEndTheOthers) {
  struct Case {
    const char* name;
    std::vector<int64_t> arrivalsMs;
    bool still;
    bool believed;
  };
  const Case cases[] = {
      {"many", {0, 40, 80}, false, true},
      {"one", {0}, true, true},
      {"none", {}, true, false},
      // Its last stamp was damaged, and it followed on where the pictures stood.
      {"damaged last", {0, 40, 80, 120, 0}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SourceClock::Pictures pictures(SourceTimes{}, 40 * kMs);
    PlacePictures(PictureCase{c.name, 25, c.arrivalsMs, {}}, pictures);
    EXPECT_EQ(pictures.still(), c.still);
    EXPECT_EQ(pictures.believed(), c.believed);
  }
}

// Sound frames of `samples` samples at 1000 Hz stamped in milliseconds, placed
// on the timeline: what it holds, sample by sample, as the frame's number or
// -1 for silence.
struct SoundFrame {
  int64_t stampMs;  // kNone: none
  int64_t samples;
  int64_t lastsMs = 0;
};
struct SoundCase {
  const char* name;
  std::vector<SoundFrame> frames;
  // Runs of (frame, samples), frame -1 for silence.
  std::vector<std::pair<int, int64_t>> timeline;
  int64_t startMs = 0;
  int64_t stopMs = -1;
};
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::pair<int, int64_t>> PlaceSound(const SoundCase& c) {
  SourceTimes times;
  times.start = c.startMs * kMs;
  if (c.stopMs >= 0) times.end = c.stopMs * kMs;
  SourceClock::Sound sound(times, 1000);
  std::vector<std::pair<int, int64_t>> runs;
  auto add = [&](int frame, int64_t count) {
    if (count <= 0) return;
    if (!runs.empty() && runs.back().first == frame)
      runs.back().second += count;
    else
      runs.push_back({frame, count});
  };
  int held = -1;
  bool ended = false;
  auto act = [&](const SourceClock::SoundActions& actions, int frame) {
    for (int i = 0; i < actions.count; ++i) {
      const SourceClock::SoundAction& a = actions.list[i];
      switch (a.kind) {
        case SourceClock::SoundAction::kEnd: ended = true; return;
        case SourceClock::SoundAction::kHoldThis: held = frame; break;
        case SourceClock::SoundAction::kSilence: add(-1, a.count - a.first); break;
        case SourceClock::SoundAction::kThis: add(frame, a.count - a.first); break;
        case SourceClock::SoundAction::kHeld: add(held, a.count - a.first); break;
      }
    }
  };
  for (size_t i = 0; i < c.frames.size() && !ended; ++i) {
    const SoundFrame& f = c.frames[i];
    act(sound.frame(f.stampMs == kNone ? kNone : f.stampMs * kMs, f.samples, f.lastsMs * kMs), static_cast<int>(i));
  }
  if (!ended) act(sound.finish(), -2);
  return runs;
}

class SourceClockSoundTest : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SourceClockSoundTest, EverySampleStandsWhereItsTimeBelongs) {
  EXPECT_EQ(PlaceSound(GetParam()), GetParam().timeline);
}

std::vector<SoundFrame> Steady(int count, int64_t fromMs = 0, int64_t samples = 100, int64_t stepMs = 100) {
  std::vector<SoundFrame> frames;
  for (int i = 0; i < count; ++i) frames.push_back({fromMs + i * stepMs, samples});
  return frames;
}
std::vector<SoundFrame> Then(std::vector<SoundFrame> a, const std::vector<SoundFrame>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, SourceClockSoundTest,
    ::testing::Values(
        SoundCase{"Regular", Steady(3), {{0, 100}, {1, 100}, {2, 100}}},
        SoundCase{"ALateStartIsSilence", Steady(2, 1000), {{-1, 1000}, {0, 100}, {1, 100}}},
        SoundCase{"StartingALittleLateStartsAtOnce", Steady(2, 200), {{0, 100}, {1, 100}}},
        SoundCase{"AGapIsFilledWithSilence",
                  Then(Steady(2), Steady(2, 700)),
                  {{0, 100}, {1, 100}, {-1, 500}, {2, 100}, {3, 100}}},
        SoundCase{
            "AnOverlapIsDropped", Then(Steady(3), Steady(2, 250)), {{0, 100}, {1, 100}, {2, 100}, {3, 50}, {4, 100}}},
        // The frame after it does not follow it: its stamp was damaged.
        SoundCase{"OneDamagedStampMovesNothing",
                  {{0, 100}, {100, 100}, {30000, 100}, {300, 100}, {400, 100}},
                  {{0, 100}, {1, 100}, {2, 100}, {3, 100}, {4, 100}}},
        SoundCase{"AClockStartingAgainGoesOn",
                  Then(Steady(3, 0, 1000, 1000), Steady(2, 0, 1000, 1000)),
                  {{0, 1000}, {1, 1000}, {2, 1000}, {3, 1000}, {4, 1000}}},
        // Stamps that drift from their samples, as when the rate changes part
        // way and the stamps keep counting at the old one, leave no hole.
        SoundCase{"StampsDriftingFromTheSamplesLeaveNoHole",
                  Steady(12, 0, 92, 100),
                  {{0, 92},
                   {1, 92},
                   {2, 92},
                   {3, 92},
                   {4, 92},
                   {5, 92},
                   {6, 92},
                   {7, 92},
                   {8, 92},
                   {9, 92},
                   {10, 92},
                   {11, 92}}},
        SoundCase{"FramesWithoutStampsFollowOn", {{0, 100}, {kNone, 100}, {200, 100}}, {{0, 100}, {1, 100}, {2, 100}}},
        // Stamps counted in the wrong unit: timed by the samples.
        SoundCase{"StampsOffThePaceOfTheSamplesAreGivenUp",
                  Steady(20, 0, 100, 1),
                  {{0, 100},  {1, 100},  {2, 100},  {3, 100},  {4, 100},  {5, 100},  {6, 100},
                   {7, 100},  {8, 100},  {9, 100},  {10, 100}, {11, 100}, {12, 100}, {13, 100},
                   {14, 100}, {15, 100}, {16, 100}, {17, 100}, {18, 100}, {19, 100}}},
        SoundCase{"TheWindowCutsToTheSample", Steady(4), {{1, 50}, {2, 100}, {3, 80}}, 150, 380},
        // A container that marks its last frame's end as padding.
        SoundCase{"TheLastPacketsLengthTrimsPadding", {{0, 100}, {100, 100, 30}}, {{0, 100}, {1, 30}}},
        // A length rounded to the millisecond is no padding.
        SoundCase{"ARoundedLengthTrimsNothing", {{0, 100}, {100, 100, 97}}, {{0, 100}, {1, 100}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SourceClockTest, ALengthClaimedIsKeptWhileItAgreesWithWhatWasDelivered) {
  EXPECT_EQ(SourceClock::Length(3.0, 3.04), 3.0);
  EXPECT_EQ(SourceClock::Length(3.0, 5.0), 5.0);
  EXPECT_EQ(SourceClock::Length(10.0, 2.0), 2.0);
  EXPECT_EQ(SourceClock::Length(-1.0, 2.0), 2.0);
  // Stamps in any time base, rounded to the nearest, within the limit.
  EXPECT_EQ(SourceClock::Units(1, 1, 3), 3333333);
  EXPECT_EQ(SourceClock::Units(2, 1, 3), 6666667);
  EXPECT_EQ(SourceClock::Units(-2, 1, 3), -6666667);
  EXPECT_EQ(SourceClock::Units(INT64_MAX, 1000, 1), SourceClock::kStampLimit);
  EXPECT_EQ(SourceClock::Units(INT64_MIN, 1000, 1), -SourceClock::kStampLimit);
}

}  // namespace

// A window one frame wide holds that frame wherever it starts: the ends the
// user typed are judged in the clock's units, not in floating point.
TEST(SourceClockTest, AWindowOneFrameWideHoldsAFrameWhereverItStarts) {
  struct Case {
    double start;
    double end;
    double rate;
    bool holds;
  };
  const Case cases[] = {
      {13, 13.04, 25, true},     {3.2, 3.24, 25, true},   {0.6853, 0.7253, 25, true},
      {7200, 7200.04, 25, true}, {13, 13.039, 25, false}, {1, 1.0333, 30, false},
      {1, 1.0334, 30, true},     {2, 2.04, 0, true},      {2.5, 2.5 + 1.0 / 29.97, 29.97, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end) + " at " + std::to_string(c.rate));
    EXPECT_EQ(SourceClock::HoldsAFrame(SourceClock::FromSeconds(c.start), SourceClock::FromSeconds(c.end),
                                       SourceClock::FrameStep(c.rate)),
              c.holds);
  }
}

// Where reading starts for a window: the seek goes back a second, then two,
// four..., whenever the first key frame or frame after it starts past the
// window's start by more than a picture's step, or a twentieth of a second of
// sound.
TEST(SourceClockTest, ASeekThatWentPastTheWindowIsTriedFurtherBack) {
  EXPECT_EQ(SourceClock::NextSeekMargin(0), 1000 * kMs);
  EXPECT_EQ(SourceClock::NextSeekMargin(1000 * kMs), 2000 * kMs);
  EXPECT_EQ(SourceClock::NextSeekMargin(4000 * kMs), 8000 * kMs);
  struct Case {
    int64_t firstMs;  // kNone: no time
    bool video;
    bool past;
  };
  const Case cases[] = {
      {10000, true, false}, {10040, true, false},  {10041, true, false}, {10042, true, true},   {9000, true, false},
      {kNone, true, false}, {10050, false, false}, {10051, false, true}, {kNone, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.firstMs) + (c.video ? " picture" : " sound"));
    const REFERENCE_TIME first = c.firstMs == kNone ? kNone : c.firstMs * kMs;
    EXPECT_EQ(SourceClock::SeekWentPast(first, 10000 * kMs, c.video, 40 * kMs), c.past);
  }
}

// Pictures left out lower the average a file states, not the rate its
// pictures keep; a base rate of thousands (stamps in milliseconds) is none.
TEST(SourceClockTest, PicturesLeftOutAreShownAtTheBaseRate) {
  EXPECT_TRUE(SourceClock::ShownAtBaseRate(16.5, 25));
  EXPECT_TRUE(SourceClock::ShownAtBaseRate(17.5, 25));
  EXPECT_FALSE(SourceClock::ShownAtBaseRate(25, 25));
  EXPECT_FALSE(SourceClock::ShownAtBaseRate(29.97, 30));
  EXPECT_FALSE(SourceClock::ShownAtBaseRate(24, 1000));
}
