/*
 * Feeds FrameTimestampPolicy samples at an input rate of 25 with evenly spaced start times. It
 * checks how many output slots each sample fills, where 0 means skip. Each sample fills the slots
 * that start before its own start time and after the ones already filled. The flagged last sample
 * adds one more slot when it starts exactly on a slot. For example, at 25 frames a second with 100
 * ms spacing, the sample at 100 fills the slots at 0, 40 and 80, which gives 3.
 */
#include "engine/encoders/FrameTimestampPolicy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/samples/VideoSample.h"

namespace {

struct SlotCase {
  std::string name;
  double outputRate;
  int64_t spacingMs;             // between sample start times, from 0
  std::vector<int32_t> repeats;  // per sample; the last sample is flagged
};

std::ostream& operator<<(std::ostream& out, const SlotCase& c) { return out << c.name; }

}  // namespace

class FrameTimestampPolicyTest : public ::testing::TestWithParam<SlotCase> {
 protected:
  FrameTimestampPolicy policy;
  VideoSample sample{nullptr, 2, 2, VideoSample::kLayoutPlanar420};
};

TEST_P(FrameTimestampPolicyTest, FillsTheOutputSlotsThatStartBeforeEachSample) {
  const SlotCase& c = GetParam();
  policy.setInputRate(25.0);
  policy.setOutputRate(c.outputRate);
  policy.begin();
  std::vector<int32_t> repeats;
  const size_t count = c.repeats.size();
  for (size_t i = 0; i < count; ++i) {
    // Sample times are in 100-nanosecond units, so one millisecond is 10000.
    const int64_t start = static_cast<int64_t>(i) * c.spacingMs * 10000;
    sample.setTimes(start, start + c.spacingMs * 10000);
    sample.setLast(i + 1 == count);
    policy.process(&sample);
    EXPECT_EQ(policy.skip(), policy.repeatCount() == 0);
    repeats.push_back(policy.repeatCount());
  }
  EXPECT_EQ(repeats, c.repeats);
}

// With samples 20 ms apart at 25 frames a second, the last sample at 60 fills only the slot at 40.
// In the next case, the last sample at 80 lies on a slot and gets its 1 anyway.
INSTANTIATE_TEST_SUITE_P(Rates, FrameTimestampPolicyTest,
                         ::testing::Values(SlotCase{"FortyMsAt25", 25.0, 40, {0, 1, 1, 1, 1}},
                                           SlotCase{"TwentyMsAt25", 25.0, 20, {0, 1, 0, 1}},
                                           SlotCase{"TwentyMsAt25LastOnASlot", 25.0, 20, {0, 1, 0, 1, 1}},
                                           SlotCase{"FortyMsAt50", 50.0, 40, {0, 2, 2}},
                                           SlotCase{"LoneLastSampleAtZero", 25.0, 0, {1}},
                                           SlotCase{"HundredMsAt25FillsGaps", 25.0, 100, {0, 3, 2, 3}},
                                           SlotCase{"NoOutputRateNeverDividesByZero", 0.0, 40, {0, 1, 1}}),
                         [](const ::testing::TestParamInfo<SlotCase>& info) { return info.param.name; });

TEST(FrameTimestampPolicyRateTest, MayRaiseTheRate) {
  FrameTimestampPolicy policy;
  // Unlike the drop policy, this policy reports that it may raise the output rate.
  EXPECT_TRUE(policy.canRaiseRate());
}
