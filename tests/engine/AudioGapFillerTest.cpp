#include "engine/encoders/AudioGapFiller.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/samples/AudioSample.h"

namespace {

// One block: its length in frames and the end time the source stamped on it
// (milliseconds, -1 for none), with the gap the policy must report before it.
struct Block {
  int32_t frames;
  int64_t endMs;
  int32_t gapBytes;
};

struct GapCase {
  std::string name;
  int32_t channels;
  int32_t rate;
  std::vector<Block> blocks;
};

std::ostream& operator<<(std::ostream& out, const GapCase& c) { return out << c.name; }

}  // namespace

class AudioGapFillerTest : public ::testing::TestWithParam<GapCase> {};

// Every case runs twice on one policy: begin() must start the second stream
// afresh, with no expected time or open gap left from the first.
TEST_P(AudioGapFillerTest, ReportsTheSilenceEachBlockNeeds) {
  const GapCase& c = GetParam();
  AudioGapFiller policy;
  policy.setChannels(c.channels);
  policy.setSampleRate(c.rate);
  AudioSample sample(nullptr);
  for (int stream = 0; stream < 2; ++stream) {
    policy.begin();
    for (size_t i = 0; i < c.blocks.size(); ++i) {
      const Block& b = c.blocks[i];
      std::vector<uint8_t> pcm(static_cast<size_t>(b.frames) * c.channels * 2, 1);
      sample.setData(pcm.data(), static_cast<int32_t>(pcm.size()), true);
      if (b.endMs < 0) {
        sample.setTimes(-1, -1);
      } else {
        sample.setTimes(b.endMs * 10000 - 100000, b.endMs * 10000);
      }
      policy.process(&sample);
      EXPECT_EQ(policy.gapSize(), b.gapBytes) << "stream " << stream << " block " << i;
      EXPECT_EQ(policy.sampleData(), sample.data());
      EXPECT_EQ(policy.sampleSize(), static_cast<int32_t>(pcm.size()));
      if (policy.gapSize() > 0) {
        ASSERT_NE(policy.gapData(), nullptr);
        const uint8_t* silence = policy.gapData();
        EXPECT_EQ(std::vector<uint8_t>(silence, silence + policy.gapSize()),
                  std::vector<uint8_t>(static_cast<size_t>(policy.gapSize()), 0));
      }
    }
    policy.end();
  }
}

// 44100 Hz stereo: 176400 bytes a second, so a 4410-frame block is 100 ms.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioGapFillerTest,
    ::testing::Values(
        GapCase{"OnTime", 2, 44100, {{4410, 100, 0}, {4410, 200, 0}, {4410, 300, 0}}},
        // Blocks that end up to 200 ms late are left alone.
        GapCase{"LateBy150", 2, 44100, {{4410, 250, 0}, {4410, 350, 0}}},
        GapCase{"LateBy200", 2, 44100, {{4410, 300, 0}}},
        // 300 ms late: 52920 bytes of silence, then the audio is in step again.
        GapCase{"LateBy300", 2, 44100, {{4410, 400, 52920}, {4410, 500, 0}}},
        // Three seconds late: one second of silence per block until in step.
        GapCase{"LateBy3000",
                2,
                44100,
                {{4410, 3100, 176400}, {4410, 3200, 176400}, {4410, 3300, 176400}, {4410, 3400, 0}}},
        // Once open, the gap is filled down to 20 ms, below the 200 ms that opens it.
        GapCase{"RemainderBelowTheOpeningLimit", 2, 44100, {{4410, 1150, 176400}, {4410, 1250, 8820}, {4410, 1350, 0}}},
        // 22050 Hz mono: 44100 bytes a second; the cap is two seconds here.
        GapCase{
            "Mono22050", 1, 22050, {{2205, 400, 13230}, {2205, 5500, 176400}, {2205, 5600, 44100}, {2205, 5700, 0}}},
        // A block stamped before the expected end opens nothing.
        GapCase{"TimesSteppingBack", 2, 44100, {{4410, 100, 0}, {4410, 50, 0}, {4410, 250, 0}}},
        // A block that ends before the expected end while a gap is being filled
        // gets no silence (never a negative amount) and closes the gap.
        GapCase{"StepBackWhileFilling", 2, 44100, {{4410, 1150, 176400}, {4410, 1000, 0}, {4410, 1100, 0}}},
        // Unstamped blocks (times -1) count as ending at 0.
        GapCase{"Unstamped", 2, 44100, {{4410, -1, 0}, {4410, -1, 0}}},
        // No format: nothing to measure, every block passes.
        GapCase{"NoFormat", 0, 0, {{4410, 5000, 0}}}),
    [](const ::testing::TestParamInfo<GapCase>& info) { return info.param.name; });
