#include "engine/encoders/AudioConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/MediaSample.h"
#include "platform/MediaType.h"
#include "tests/engine/TestPcm.h"

namespace {

std::vector<uint8_t> Constant(int32_t channels, int64_t frames, int16_t value) {
  std::vector<uint8_t> bytes(static_cast<size_t>(frames * channels * 2));
  for (size_t i = 0; i < bytes.size(); i += 2) std::memcpy(&bytes[i], &value, 2);
  return bytes;
}

// The converter's output as one float vector per channel.
std::vector<std::vector<float>> Planar(const AudioConverter& converter, int32_t channels) {
  std::vector<std::vector<float>> planes(static_cast<size_t>(channels),
                                         std::vector<float>(static_cast<size_t>(converter.outputFrames())));
  std::vector<float*> pointers;
  for (auto& plane : planes) pointers.push_back(plane.data());
  converter.toPlanarFloat(pointers.data());
  return planes;
}

struct FormatCase {
  std::string name;
  int32_t inChannels, inRate, outChannels, outRate;
  bool resampler;
};
std::ostream& operator<<(std::ostream& out, const FormatCase& c) { return out << c.name; }

}  // namespace

class AudioConverterTest : public ::testing::TestWithParam<FormatCase> {};

// One second of a 441 Hz tone in blocks of 0.1 s, then the flush: the whole
// second comes out at the output rate, on every output channel, still at 441 Hz
// and at the input's level.
TEST_P(AudioConverterTest, ConvertsAWholeToneToTheOutputFormat) {
  const FormatCase& c = GetParam();
  AudioConverter converter(c.inChannels, c.inRate, c.outChannels, c.outRate);
  ASSERT_TRUE(converter.status().ok());
  EXPECT_EQ(converter.hasResampler(), c.resampler);
  const int64_t expectedBuffer =
      c.resampler ? int64_t{std::max(c.inRate, c.outRate)} * std::max(c.inChannels, c.outChannels) * 40 : 0;
  EXPECT_EQ(converter.bufferSize(), expectedBuffer);

  const std::vector<uint8_t> tone = Tone(c.inChannels, c.inRate, c.inRate, 441.0, 16000);
  std::vector<std::vector<float>> out(static_cast<size_t>(c.outChannels));
  const size_t blockBytes = static_cast<size_t>(c.inRate / 10 * c.inChannels * 2);
  auto append = [&] {
    std::vector<std::vector<float>> planes = Planar(converter, c.outChannels);
    for (size_t ch = 0; ch < planes.size(); ++ch) out[ch].insert(out[ch].end(), planes[ch].begin(), planes[ch].end());
  };
  for (size_t offset = 0; offset < tone.size(); offset += blockBytes) {
    converter.process(tone.data() + offset, static_cast<int32_t>(blockBytes));
    EXPECT_EQ(converter.inputFrames(), c.inRate / 10);
    append();
  }
  converter.flush();
  append();

  for (const auto& plane : out) {
    EXPECT_NEAR(static_cast<double>(plane.size()), c.outRate, 2);
    EXPECT_NEAR(ZeroCrossings(plane), 882, 4);
    float peak = 0;
    for (float v : plane) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 16000.0 / 32768.0, 0.02);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioConverterTest,
                         ::testing::Values(FormatCase{"Identity", 2, 44100, 2, 44100, false},
                                           FormatCase{"Down48000To22050", 2, 48000, 2, 22050, true},
                                           FormatCase{"StereoToMono", 2, 44100, 1, 44100, true},
                                           FormatCase{"MonoToStereoUp22050To44100", 1, 22050, 2, 44100, true},
                                           FormatCase{"StereoDown44100To8000Mono", 2, 44100, 1, 8000, true}),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST_F(AudioConverterTest, IdentityHandsOutTheBlockItself) {
  AudioConverter converter(2, 44100, 2, 44100);
  std::vector<uint8_t> block = Constant(2, 100, 1000);
  converter.process(block.data(), static_cast<int32_t>(block.size()) + 3);  // a partial frame is ignored
  EXPECT_EQ(converter.inputFrames(), 100);
  EXPECT_EQ(converter.outputFrames(), 100);
  converter.flush();
  EXPECT_EQ(converter.outputFrames(), 0);
}

TEST_F(AudioConverterTest, ScalesByTheGainAndLimitsToPlusMinusOne) {
  struct Case {
    float gain;
    int16_t sample;
    float expected;
  };
  const Case cases[] = {{2.0f, 20000, 1.0f},
                        {2.0f, -20000, -1.0f},
                        {0.5f, 16384, 0.25f},
                        {1.0f, -32768, -1.0f},
                        {1.0f, 32767, 32767.0f / 32768.0f},
                        {1.0f, 16384, 0.5f},
                        {0.0f, 12345, 0.0f}};
  for (const Case& c : cases) {
    AudioConverter converter(2, 44100, 2, 44100);
    converter.setGain(c.gain);
    EXPECT_EQ(converter.gain(), c.gain);
    std::vector<uint8_t> block = Constant(2, 3, c.sample);
    converter.process(block.data(), static_cast<int32_t>(block.size()));
    for (const auto& plane : Planar(converter, 2)) {
      for (float v : plane) EXPECT_FLOAT_EQ(v, c.expected) << "gain " << c.gain << " sample " << c.sample;
    }
  }
}

// Upsampling makes a block longer than the one that came in; a block of 30 s
// at 8000 Hz mono becomes more than the first buffer (20 s at 44100 Hz stereo)
// holds, and all of it must come out.
TEST_F(AudioConverterTest, ALongUpsampledBlockComesOutWhole) {
  AudioConverter converter(1, 8000, 2, 44100);
  const int64_t firstBuffer = converter.bufferSize();
  EXPECT_EQ(firstBuffer, 44100 * 2 * 40);
  std::vector<uint8_t> block = Tone(1, 8000, 30 * 8000, 441.0, 8000);
  converter.process(block.data(), static_cast<int32_t>(block.size()));
  int64_t frames = converter.outputFrames();
  EXPECT_GE(converter.bufferSize(), frames * 4);
  EXPECT_GT(converter.bufferSize(), firstBuffer);
  converter.flush();
  frames += converter.outputFrames();
  EXPECT_NEAR(static_cast<double>(frames), 30.0 * 44100, 2);
}

TEST_F(AudioConverterTest, AFormatThatCannotBeConvertedFailsAndConvertsNothing) {
  const int32_t formats[][4] = {{0, 44100, 2, 44100}, {2, 0, 2, 44100}, {2, 44100, 0, 44100}, {2, 44100, 2, -1}};
  for (const auto& f : formats) {
    AudioConverter converter(f[0], f[1], f[2], f[3]);
    EXPECT_TRUE(converter.status().failed());
    EXPECT_FALSE(converter.hasResampler());
    std::vector<uint8_t> block = Constant(2, 100, 1000);
    converter.process(block.data(), static_cast<int32_t>(block.size()));
    EXPECT_EQ(converter.outputFrames(), 0);
    converter.flush();
    EXPECT_EQ(converter.outputFrames(), 0);
  }
}

TEST(AudioConverterPcmTest, OnlyPlainPcmAudioCountsAsPcm) {
  auto withBlock = [](dsl::MediaType type, std::size_t size) {
    type.format.resize(size);
    return type;
  };
  dsl::MediaType video = dsl::MediaType::Video(dsl::MEDIASUBTYPE_IYUV, 32, 32, 400000);
  dsl::MediaType notPcm = dsl::MediaType::AudioPcm(2, 44100);
  notPcm.subtype = dsl::MEDIASUBTYPE_IYUV;
  dsl::MediaType otherFormat = dsl::MediaType::AudioPcm(2, 44100);
  otherFormat.formattype = dsl::FORMAT_VideoInfo;
  struct Case {
    const char* what;
    dsl::MediaType type;
    bool pcm;
  };
  const Case cases[] = {
      {"the platform's PCM type", dsl::MediaType::AudioPcm(2, 44100), true},
      {"an 18-byte block", withBlock(dsl::MediaType::AudioPcm(1, 22050), 18), true},
      {"an extensible block", withBlock(dsl::MediaType::AudioPcm(6, 48000), 40), false},
      {"a short block", withBlock(dsl::MediaType::AudioPcm(2, 44100), 16), false},
      {"a PCM subtype missing", notPcm, false},
      {"another format type", otherFormat, false},
      {"video", video, false},
  };
  std::uint8_t byte = 0;
  for (const Case& c : cases) {
    dsl::MediaSample sample(&byte, 1, 0, 1, &c.type);
    EXPECT_EQ(isPcmAudioSample(&sample), c.pcm) << c.what;
  }
  dsl::MediaSample untyped(&byte, 1, 0, 1, nullptr);
  EXPECT_FALSE(isPcmAudioSample(&untyped));
  EXPECT_THROW(isPcmAudioSample(nullptr), std::invalid_argument);
}

// A header may claim any rate: the buffer is never sized from the claim alone,
// and a block still comes out whole. 30 MHz is enough to show it: 20 s of it in
// stereo is 2.4 GB, past both the cap and what 32-bit arithmetic holds. A rate near
// the largest a header can hold shows nothing more, and costs the resampler's set-up
// alone half a minute and over a gigabyte for its filters.
TEST_F(AudioConverterTest, AnEnormousClaimedRateNeitherSizesTheBufferNorAborts) {
  AudioConverter converter(2, 30000000, 2, 44100);
  ASSERT_TRUE(converter.status().ok()) << converter.status().message();
  EXPECT_LE(converter.bufferSize(), int64_t{32} << 20);
  std::vector<uint8_t> block = Constant(2, 1000, 1000);
  converter.process(block.data(), static_cast<int32_t>(block.size()));
  converter.flush();
  EXPECT_TRUE(converter.status().ok());
}
