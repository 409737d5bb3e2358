/*
 * Checks that the pass-through policy hands back each block's own data and size and reports no
 * gap, whatever times the block carries.
 */
#include "engine/encoders/AudioPassThrough.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/samples/AudioSample.h"

TEST(AudioPassThroughTest, PassesEveryBlockWholeAndNeverInsertsSilence) {
  AudioPassThrough policy;
  policy.setChannels(2);
  policy.setSampleRate(44100);
  policy.begin();
  // 17640 bytes is 100 ms at 44100 Hz stereo, 4 bytes a frame.
  std::vector<uint8_t> block(17640, 7);
  AudioSample sample(nullptr);
  sample.setData(block.data(), static_cast<int32_t>(block.size()), true);
  // Stamped two seconds late: this policy ignores time altogether.
  sample.setTimes(19000000, 20000000);
  policy.process(&sample);
  EXPECT_EQ(policy.sampleData(), sample.data());
  EXPECT_EQ(policy.sampleSize(), 17640);
  EXPECT_EQ(policy.gapSize(), 0);
  // With no gap there is no silence buffer either.
  EXPECT_EQ(policy.gapData(), nullptr);
  policy.end();
}
