/*
 * Checks the three StreamsInterlocks rules, each of which rewrites one shared State: the
 * audio-only switch, the aspect-ratio tick and the source-dimension tick. Every test builds a
 * starting State with With, runs one rule on it and compares the whole State with an expected one,
 * so a rule that also touches a field it should leave alone fails too. PrintTo lets gtest show
 * both States on a mismatch, and the suite runs each test for all eight combinations of the three
 * ticks.
 */
#include "app/core/StreamsInterlocks.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>

namespace {

using State = StreamsInterlocks::State;

// Builds a State from the five flags in declaration order and marks each listed column locked;
// columns not listed keep what a default State holds.
State With(bool aspectTicked, bool aspectEnabled, bool sourceTicked, bool sourceEnabled, bool videoOptions,
           std::initializer_list<int> lockedColumns) {
  State state;
  state.aspectRatioTicked = aspectTicked;
  state.aspectRatioEnabled = aspectEnabled;
  state.sourceDimensionTicked = sourceTicked;
  state.sourceDimensionEnabled = sourceEnabled;
  state.videoOptionsEnabled = videoOptions;
  // Column numbers are used directly as indices, so each must be below
  // streamProfile::kColumnCount.
  for (int column : lockedColumns) state.locked[column] = true;
  return state;
}

}  // namespace

// Writes each box as tick/enabled and the locked columns as a list of their numbers, so a failed
// comparison reads like the page.
void PrintTo(const State& s, std::ostream* out) {
  *out << "aspect " << s.aspectRatioTicked << "/" << s.aspectRatioEnabled << ", source " << s.sourceDimensionTicked
       << "/" << s.sourceDimensionEnabled << ", video options " << s.videoOptionsEnabled << ", locked {";
  for (int column = 0; column < streamProfile::kColumnCount; ++column) {
    if (s.locked[column]) *out << " " << column;
  }
  *out << " }";
}

namespace {

// What each interlock makes of the ticks it starts from: every combination of "Encode
// audio only", "Maintain Aspect Ratio" and "Maintain Source Dimension", from a state
// with every column unlocked and both boxes enabled, then from one with every column
// but Encode, Stream and Audio Bitrate locked and both boxes disabled.
struct InterlockCase {
  bool audioOnly;
  bool aspect;
  bool source;
};

void PrintTo(const InterlockCase& c, std::ostream* out) {
  *out << "audio only " << c.audioOnly << ", aspect ratio " << c.aspect << ", source dimension " << c.source;
}

class StreamsInterlocksTest : public ::testing::TestWithParam<InterlockCase> {};

TEST_P(StreamsInterlocksTest, AudioOnlyDecidesEverythingTheOtherTwoLeaveUntouched) {
  const InterlockCase& c = GetParam();
  // The second start has both boxes and the video options disabled and columns 2 to 5 locked, so
  // the outcome must depend on the audio-only flag alone and not on what was set before.
  for (const State& start :
       {With(c.aspect, true, c.source, true, true, {}), With(c.aspect, false, c.source, false, false, {2, 3, 4, 5})}) {
    State state = start;
    StreamsInterlocks::applyAudioOnlyState(state, c.audioOnly);
    if (c.audioOnly) {
      // Audio only unticks and disables both boxes, turns the video options off and leaves exactly
      // columns 3 to 5 locked, unlocking column 2 where it was.
      EXPECT_EQ(state, With(false, false, false, false, false, {3, 4, 5}));
    } else {
      // Aspect ratio ticked; source dimension unticked and disabled; only Height locked.
      EXPECT_EQ(state, With(true, true, false, false, true, {3}));
    }
  }
}

TEST_P(StreamsInterlocksTest, AspectRatioLocksHeightAndSwitchesSourceDimension) {
  const InterlockCase& c = GetParam();
  // The source box starts enabled only while aspect ratio is unticked, and the video options are
  // off exactly when audio only is on, as a page can show them; columns 2, 4 and 5 start locked.
  State state = With(c.aspect, true, c.source, !c.aspect, !c.audioOnly, {2, 4, 5});
  StreamsInterlocks::applyAspectRatioState(state);
  if (c.aspect) {
    // Ticked: column 3 joins the locks already set, and the source box is unticked and disabled.
    EXPECT_EQ(state, With(true, true, false, false, !c.audioOnly, {2, 3, 4, 5}));
  } else {
    // Unticked: the start already has the source box enabled, so nothing changes, its tick and the
    // locks included.
    EXPECT_EQ(state, With(false, true, c.source, true, !c.audioOnly, {2, 4, 5}));
  }
}

TEST_P(StreamsInterlocksTest, SourceDimensionLocksWidthAndHeightAndSwitchesAspectRatio) {
  const InterlockCase& c = GetParam();
  // The mirror of the aspect-ratio start: aspect ratio is enabled only while source dimension is
  // unticked, and columns 3 and 4 start locked.
  State state = With(c.aspect, !c.source, c.source, true, !c.audioOnly, {3, 4});
  StreamsInterlocks::applySourceDimensionState(state);
  if (c.source) {
    // Ticked: column 2 is locked alongside 3 and 4, and aspect ratio is unticked and disabled.
    EXPECT_EQ(state, With(false, false, true, true, !c.audioOnly, {2, 3, 4}));
  } else {
    // Unticked: column 3 is unlocked, leaving only 4, and aspect ratio stays enabled with its
    // tick.
    EXPECT_EQ(state, With(c.aspect, true, false, true, !c.audioOnly, {4}));
  }
}

// All 2 × 2 × 2 = 8 combinations of audio only, aspect ratio and source dimension.
INSTANTIATE_TEST_SUITE_P(EveryTick, StreamsInterlocksTest,
                         ::testing::Values(InterlockCase{false, false, false}, InterlockCase{false, false, true},
                                           InterlockCase{false, true, false}, InterlockCase{false, true, true},
                                           InterlockCase{true, false, false}, InterlockCase{true, false, true},
                                           InterlockCase{true, true, false}, InterlockCase{true, true, true}));

}  // namespace
