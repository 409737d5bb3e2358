#include "platform/decoding/SoundConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace {

constexpr int kOutRate = 44100;
constexpr int kSamples = 4096;
// Full level as the converter hands it out, for the level put in: half scale.
constexpr double kHalfScale = 16384.0;
// Each side of the resampler's own 5.1 mix: the front channel in full, the
// centre and the surround of that side at -3 dB, the sum held to full scale.
const double kFront = 1.0 / (1.0 + 2.0 * M_SQRT1_2);
const double kBeside = kFront * M_SQRT1_2;

struct MixCase {
  std::string name;
  uint64_t mask;  // 0: channels without positions
  int channels;
  AVSampleFormat format;
  int rate;
  // The level of each input channel on the left and the right.
  std::vector<std::vector<double>> gains;
};

void PrintTo(const MixCase& c, std::ostream* os) { *os << c.name; }

const MixCase kCases[] = {
    {"MonoAtFullLevelOnBothSides", AV_CH_LAYOUT_MONO, 1, AV_SAMPLE_FMT_S16, kOutRate, {{1.0, 1.0}}},
    {"FivePointOneByTheResamplersRules",
     AV_CH_LAYOUT_5POINT1,
     6,
     AV_SAMPLE_FMT_FLTP,
     48000,
     // FL FR FC LFE SL SR
     {{kFront, 0}, {0, kFront}, {kBeside, kBeside}, {0, 0}, {kBeside, 0}, {0, kBeside}}},
    {"TenUnplaceableDealtInTurnAndAveraged",
     0,
     10,
     AV_SAMPLE_FMT_FLTP,
     kOutRate,
     {{0.2, 0}, {0, 0.2}, {0.2, 0}, {0, 0.2}, {0.2, 0}, {0, 0.2}, {0.2, 0}, {0, 0.2}, {0.2, 0}, {0, 0.2}}},
};

// A frame of `c`'s sound with only channel `channel` sounding, at half scale
// (a constant, so it comes out at its level wherever it is read).
dsl::AvPtr<AVFrame> LoneChannel(const MixCase& c, int channel) {
  dsl::AvPtr<AVFrame> frame(av_frame_alloc());
  if (!frame) return nullptr;
  frame->format = c.format;
  frame->sample_rate = c.rate;
  frame->nb_samples = kSamples;
  if (c.mask != 0) {
    if (av_channel_layout_from_mask(&frame->ch_layout, c.mask) < 0) return nullptr;
  } else {
    frame->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
    frame->ch_layout.nb_channels = c.channels;
  }
  if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
  av_samples_set_silence(frame->extended_data, 0, kSamples, c.channels, c.format);
  for (int i = 0; i < kSamples; ++i) {
    if (c.format == AV_SAMPLE_FMT_S16)
      reinterpret_cast<int16_t*>(frame->extended_data[0])[i * c.channels + channel] = 16384;
    else
      reinterpret_cast<float*>(frame->extended_data[channel])[i] = 0.5f;
  }
  return frame;
}

// Converts `c`'s channels one at a time to stereo and checks where each lands
// and how loud, in the middle of what came out (past a resampler's first
// samples).
void ExpectMix(dsl::SoundConverter& converter, const MixCase& c) {
  SCOPED_TRACE(c.name);
  std::vector<uint8_t> out;
  for (int channel = 0; channel < c.channels; ++channel) {
    dsl::AvPtr<AVFrame> frame = LoneChannel(c, channel);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(converter.configure(frame.get(), 2, kOutRate));
    const int produced = converter.convert(frame.get(), &out);
    ASSERT_GT(produced, 0);
    EXPECT_NEAR(produced, static_cast<double>(kSamples) * kOutRate / c.rate, 64);
    int16_t middle[2];
    std::memcpy(middle, out.data() + static_cast<size_t>(produced / 2) * 4, 4);
    for (int side = 0; side < 2; ++side)
      EXPECT_NEAR(middle[side] / kHalfScale, c.gains[channel][side], 0.005)
          << "channel " << channel << " side " << side;
  }
}

}  // namespace

class SoundConverterTest : public ::testing::Test {};
class SoundConverterLayoutTest : public ::testing::TestWithParam<MixCase> {};

TEST_P(SoundConverterLayoutTest, MixesEachInputChannelToStereo) {
  dsl::SoundConverter converter;
  ExpectMix(converter, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Layouts, SoundConverterLayoutTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// A stream whose layout, sample format or rate changes from one frame to the
// next: each frame is mixed as its own, through the one converter.
TEST_F(SoundConverterTest, ALayoutChangeBetweenFramesRemakesTheMix) {
  dsl::SoundConverter converter;
  for (const MixCase& c : kCases) ExpectMix(converter, c);
  ExpectMix(converter, kCases[0]);
}

// More channels than any mix takes, in or out: nothing is made, and a frame
// is refused rather than cut.
TEST_F(SoundConverterTest, ACountBeyondTheMostIsRefused) {
  const MixCase wide{"Wide", 0, dsl::SoundConverter::kMaxChannels + 1, AV_SAMPLE_FMT_FLTP, kOutRate, {}};
  dsl::AvPtr<AVFrame> frame = LoneChannel(wide, 0);
  ASSERT_NE(frame, nullptr);
  dsl::SoundConverter converter;
  EXPECT_FALSE(converter.configure(frame.get(), 2, kOutRate));
  std::vector<uint8_t> out;
  EXPECT_LT(converter.convert(frame.get(), &out), 0);
  EXPECT_FALSE(converter.configure(LoneChannel(kCases[0], 0).get(), dsl::SoundConverter::kMaxChannels + 1, kOutRate));
}
