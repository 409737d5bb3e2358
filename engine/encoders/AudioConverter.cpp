#include "engine/encoders/AudioConverter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <new>
#include "platform/MediaSample.h"
#include "platform/MediaType.h"

namespace {

constexpr int64_t kBytesPerSample = 2;
// The buffer starts with room for 20 seconds of 16-bit audio at the larger
// rate and channel count, so blocks normally never make it grow; but never
// more than this, whatever a header claimed: a larger block grows it.
constexpr int64_t kInitialBufferSeconds = 20;
constexpr int64_t kMaxInitialBufferBytes = int64_t{32} << 20;

}  // namespace

AudioConverter::AudioConverter(int32_t inputChannels, int32_t inputRate, int32_t outputChannels, int32_t outputRate)
    : m_inputChannels(inputChannels),
      m_inputRate(inputRate),
      m_outputChannels(outputChannels),
      m_outputRate(outputRate) {
  if (inputChannels <= 0 || inputRate <= 0 || outputChannels <= 0 || outputRate <= 0) {
    m_status = Status::Error("The audio format cannot be converted.");
    return;
  }
  if (inputChannels == outputChannels && inputRate == outputRate) return;

  AVChannelLayout inLayout;
  AVChannelLayout outLayout;
  av_channel_layout_default(&inLayout, inputChannels);
  av_channel_layout_default(&outLayout, outputChannels);
  SwrContext* context = nullptr;
  const int allocated = swr_alloc_set_opts2(&context, &outLayout, AV_SAMPLE_FMT_S16, outputRate, &inLayout,
                                            AV_SAMPLE_FMT_S16, inputRate, 0, nullptr);
  av_channel_layout_uninit(&inLayout);
  av_channel_layout_uninit(&outLayout);
  if (allocated < 0 || !context) {
    m_status = Status::Error("The audio format cannot be converted.");
    return;
  }
  dsl::AvPtr<SwrContext> resampler(context);
  // Mono becomes stereo by copying each sample to both channels at full level;
  // the resampler's own matrix would lower it by 3 dB.
  if (inputChannels == 1 && outputChannels == 2) {
    const double duplicate[2] = {1.0, 1.0};
    if (swr_set_matrix(context, duplicate, 1) < 0) {
      m_status = Status::Error("The audio format cannot be converted.");
      return;
    }
  }
  if (swr_init(context) < 0) {
    m_status = Status::Error("The audio format cannot be converted.");
    return;
  }
  m_resampler = std::move(resampler);
  const int64_t bytes = int64_t{std::max(inputRate, outputRate)} * std::max(inputChannels, outputChannels) *
                        kBytesPerSample * kInitialBufferSeconds;
  reserveBytes(std::min(bytes, kMaxInitialBufferBytes));
}

AudioConverter::~AudioConverter() = default;

void AudioConverter::process(const uint8_t* data, int32_t length) {
  m_outputFrames = 0;
  m_output = nullptr;
  m_inputFrames = 0;
  if (!m_status.ok() || !data || length <= 0) return;
  m_inputFrames = static_cast<int32_t>(length / (int64_t{m_inputChannels} * kBytesPerSample));
  if (!m_resampler) {
    m_output = data;
    m_outputFrames = m_inputFrames;
    return;
  }
  if (m_inputFrames > 0) convert(data, m_inputFrames);
}

void AudioConverter::flush() {
  m_outputFrames = 0;
  m_output = nullptr;
  m_inputFrames = 0;
  if (m_resampler) convert(nullptr, 0);
}

// The output is sized from what the resampler says it can produce for this
// input, history included, and its capacity is passed on: a long block that
// grows on the way (a higher rate, more channels) can never overrun the buffer.
// A null input drains the history.
void AudioConverter::convert(const uint8_t* data, int32_t frames) {
  const int expected = swr_get_out_samples(m_resampler.get(), frames);
  if (expected < 0) return;
  reserveFrames(expected);
  if (!m_status.ok()) return;
  const int64_t frameBytes = int64_t{m_outputChannels} * kBytesPerSample;
  const int capacity = static_cast<int>(std::min<int64_t>(m_bufferSize / frameBytes, INT32_MAX));
  uint8_t* out = m_buffer.get();
  const uint8_t* in = data;
  const int converted = swr_convert(m_resampler.get(), &out, capacity, data ? &in : nullptr, frames);
  if (converted <= 0) return;
  m_outputFrames = converted;
  m_output = m_buffer.get();
}

void AudioConverter::reserveFrames(int64_t frames) { reserveBytes(frames * m_outputChannels * kBytesPerSample); }

// Memory that cannot be had fails the conversion with a message, never the
// program.
void AudioConverter::reserveBytes(int64_t bytes) {
  if (bytes <= m_bufferSize) return;
  uint8_t* made = new (std::nothrow) uint8_t[static_cast<size_t>(bytes)];
  if (!made) {
    m_status = Status::Error("There is not enough memory to convert the sound.");
    return;
  }
  m_buffer.reset(made);
  m_bufferSize = bytes;
}

void AudioConverter::toPlanarFloat(float** channels) const {
  if (!m_output) return;
  const float scale = 1.0f / 32768.0f;
  const uint8_t* in = m_output;
  for (int32_t i = 0; i < m_outputFrames; ++i) {
    for (int32_t c = 0; c < m_outputChannels; ++c) {
      // A borrowed block need not be aligned for 16-bit reads.
      int16_t sample;
      std::memcpy(&sample, in, sizeof sample);
      in += sizeof sample;
      const float value = static_cast<float>(sample) * scale * m_gain;
      channels[c][i] = std::min(1.0f, std::max(-1.0f, value));
    }
  }
}

bool isPcmAudioSample(const dsl::MediaSample* sample) {
  if (sample == nullptr) throw std::invalid_argument("isPcmAudioSample: no sample");
  const dsl::MediaType* type = sample->GetMediaType();
  if (type == nullptr) return false;
  // The fields of a WAVEFORMATEX take 18 bytes; anything longer carries an
  // extension (such as the extensible form), which this test does not accept.
  constexpr std::size_t kWaveFormatExBytes = 18;
  const std::size_t size = type->format.size();
  return type->majortype == dsl::MEDIATYPE_Audio && type->subtype == dsl::MEDIASUBTYPE_PCM &&
         type->formattype == dsl::FORMAT_WaveFormatEx &&
         (size == kWaveFormatExBytes || size == sizeof(dsl::WaveFormatEx));
}
