#include "engine/encoders/FrameDropPolicy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/samples/VideoSample.h"

namespace {

struct DropCase {
  std::string name;
  double inputRate;
  double outputRate;
  int frames;
  std::vector<int> kept;  // counted from 1
};

std::ostream& operator<<(std::ostream& out, const DropCase& c) { return out << c.name; }

}  // namespace

class FrameDropPolicyTest : public ::testing::Test {
 protected:
  // Runs `frames` samples, the last one flagged; returns the frames kept,
  // counted from 1.
  std::vector<int> Run(double inputRate, double outputRate, int frames) {
    policy.setInputRate(inputRate);
    policy.setOutputRate(outputRate);
    policy.begin();
    std::vector<int> kept;
    for (int i = 1; i <= frames; ++i) {
      sample.setLast(i == frames);
      policy.process(&sample);
      EXPECT_EQ(policy.skip(), policy.repeatCount() == 0);
      EXPECT_LE(policy.repeatCount(), 1) << "frame " << i;
      if (!policy.skip()) kept.push_back(i);
    }
    return kept;
  }

  FrameDropPolicy policy;
  VideoSample sample{nullptr, 2, 2, VideoSample::kLayoutPlanar420};
};

class FrameDropPolicyCaseTest : public FrameDropPolicyTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(FrameDropPolicyCaseTest, KeepsTheFramesTheRateRatioAllowsAndAlwaysTheLast) {
  const DropCase& c = GetParam();
  EXPECT_EQ(Run(c.inputRate, c.outputRate, c.frames), c.kept);
}

INSTANTIATE_TEST_SUITE_P(Rates, FrameDropPolicyCaseTest,
                         ::testing::Values(DropCase{"HalfRateLastFrameForced", 25.0, 12.5, 9, {1, 2, 4, 6, 8, 9}},
                                           DropCase{"HalfRateLastFrameOnItsTurn", 25.0, 12.5, 10, {1, 2, 4, 6, 8, 10}},
                                           DropCase{"EqualRatesKeepAll", 25.0, 25.0, 5, {1, 2, 3, 4, 5}},
                                           DropCase{"TwoFifthsOfTheRate", 25.0, 10.0, 4, {1, 3, 4}},
                                           DropCase{"LoneLastFrame", 25.0, 5.0, 1, {1}}),
                         [](const ::testing::TestParamInfo<DropCase>& info) { return info.param.name; });

TEST_F(FrameDropPolicyTest, LongRunAtNtscToPalKeepsTheExpectedShareWithoutDrift) {
  // Kept frames follow floor(n x 25 / 29.97) + 1 = 2503 after 3000 frames.
  const std::vector<int> kept = Run(29.97, 25.0, 3000);
  EXPECT_NEAR(static_cast<double>(kept.size()), 2503.0, 1.0);
  EXPECT_EQ(kept.back(), 3000);
}

TEST_F(FrameDropPolicyTest, BeginStartsAnewAndTheRateIsNeverRaised) {
  const std::vector<int> first = Run(25.0, 12.5, 9);
  EXPECT_EQ(Run(25.0, 12.5, 9), first);
  EXPECT_FALSE(policy.canRaiseRate());
}

// Frames stamped as the renderer stamps them, one every 1 / input rate, and
// the last once more, flagged, as the renderer ends a stream; the output
// frames encoded.
int EncodedFrames(FrameDropPolicy& policy, double inputRate, double outputRate, int frames) {
  policy.setInputRate(inputRate);
  policy.setOutputRate(outputRate);
  policy.begin();
  VideoSample sample{nullptr, 2, 2, VideoSample::kLayoutPlanar420};
  int encoded = 0;
  for (int i = 0; i <= frames; ++i) {
    const int stamped = i < frames ? i : frames - 1;
    sample.setTimes(std::llround(stamped * 1e7 / inputRate), std::llround((stamped + 1) * 1e7 / inputRate));
    sample.setLast(i == frames);
    policy.process(&sample);
    encoded += policy.repeatCount();
  }
  return encoded;
}

TEST_F(FrameDropPolicyTest, AtLowRatesThePictureEndsWithTheSourceAndAtAProfilesRatesAsBefore) {
  struct Case {
    double input, output;
    int frames, encoded;
  };
  // Five seconds: at one frame a second five frames, not seven; at half a
  // frame a second the nearest whole frames; a source at one frame a second no
  // longer ends a second after its sound.
  for (const Case& c : {Case{25, 1, 125, 5}, Case{25, 0.5, 125, 3}, Case{1, 1, 5, 5}}) {
    SCOPED_TRACE(std::to_string(c.input) + " to " + std::to_string(c.output));
    EXPECT_EQ(EncodedFrames(policy, c.input, c.output, c.frames), c.encoded);
  }
  // At the rates a profile offers (3 to 30 frames a second) stamps change
  // nothing: as many frames as without them, the last one once more.
  for (double output : {3.0, 5.0, 10.0, 12.5, 15.0, 24.0, 25.0}) {
    SCOPED_TRACE(output);
    const int unstamped = static_cast<int>(Run(25.0, output, 76).size());
    EXPECT_EQ(EncodedFrames(policy, 25.0, output, 75), unstamped);
  }
}
