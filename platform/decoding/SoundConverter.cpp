/*
 * Converts decoded frames of any layout, sample format and rate into interleaved signed 16-bit PCM
 * at one channel count and rate, through a swresample context. configure() keeps the current
 * context while the frame's layout, format and rate and the asked-for target all match what it was
 * made for. Otherwise it builds a new one through make(): first with the library's own mixing,
 * then with a matrix of our own. convert() configures with the last target before every frame, so
 * a change in the input rebuilds the context.
 */
#include "platform/decoding/SoundConverter.h"

#include <algorithm>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace dsl {

SoundConverter::SoundConverter() = default;

SoundConverter::~SoundConverter() { av_channel_layout_uninit(&m_inLayout); }

bool SoundConverter::configure(const AVFrame* frame, int32_t channels, int32_t sampleRate) {
  AVChannelLayout inLayout{};
  // A layout without channel order or channels becomes the default layout for its count, at least
  // one, so a frame reporting 0 channels is taken as mono.
  if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0)
    av_channel_layout_default(&inLayout, std::max(1, frame->ch_layout.nb_channels));
  else if (av_channel_layout_copy(&inLayout, &frame->ch_layout) < 0)
    return false;
  if (m_resampler && frame->format == m_inFormat && frame->sample_rate == m_inRate && channels == m_channels &&
      sampleRate == m_sampleRate && av_channel_layout_compare(&inLayout, &m_inLayout) == 0) {
    // Reused: the compared copy is not kept, so it is freed here.
    av_channel_layout_uninit(&inLayout);
    return true;
  }
  // The old context goes before making a new one, so a failure leaves none and convert() fails
  // until a later configure succeeds. The target is stored first because make() reads it.
  m_resampler.reset();
  m_channels = channels;
  m_sampleRate = sampleRate;
  AvPtr<SwrContext> made = make(inLayout, frame->format, frame->sample_rate, false);
  // The second try mixes by our own matrix, for layouts whose mixing the library refuses.
  if (!made) made = make(inLayout, frame->format, frame->sample_rate, true);
  if (!made) {
    av_channel_layout_uninit(&inLayout);
    return false;
  }
  m_resampler = std::move(made);
  av_channel_layout_uninit(&m_inLayout);
  // Takes over the copy's allocations, so the local layout is not freed after this.
  m_inLayout = inLayout;
  m_inFormat = frame->format;
  m_inRate = frame->sample_rate;
  return true;
}

AvPtr<SwrContext> SoundConverter::make(const AVChannelLayout& inLayout, int format, int rate, bool ownMatrix) const {
  const int inputs = inLayout.nb_channels;
  const int outputs = m_channels;
  if (inputs <= 0 || outputs <= 0 || inputs > kMaxChannels || outputs > kMaxChannels) return nullptr;
  AVChannelLayout outLayout{};
  av_channel_layout_default(&outLayout, outputs);
  SwrContext* allocated = nullptr;
  // The library only reads the layout, though its 5.1 signature says otherwise.
  const int rc = swr_alloc_set_opts2(&allocated, &outLayout, AV_SAMPLE_FMT_S16, m_sampleRate,
                                     const_cast<AVChannelLayout*>(&inLayout), static_cast<AVSampleFormat>(format), rate,
                                     0, nullptr);
  av_channel_layout_uninit(&outLayout);
  // Wrapped before rc is checked, so whatever was allocated has one owner on every return.
  AvPtr<SwrContext> made(allocated);
  if (rc < 0 || !made) return nullptr;
  std::vector<double> matrix;
  if (inputs == 1 && outputs == 2) {
    // Mono is copied to both sides at full level, not spread at -3 dB.
    matrix.assign(2, 1.0);
  } else if (ownMatrix) {
    // Row-major, outputs by inputs: matrix[o * inputs + i] is input i's weight in output o, and
    // inputs is the stride given to swr_set_matrix.
    matrix.assign(static_cast<size_t>(inputs) * outputs, 0.0);
    for (int o = 0; o < outputs; ++o) {
      if (inputs < outputs) {
        // Fewer inputs: output o copies input o % inputs, so 2 in and 6 out gives inputs
        // 0,1,0,1,0,1.
        matrix[static_cast<size_t>(o) * inputs + o % inputs] = 1.0;
        continue;
      }
      // Counts inputs o, o+outputs, … below inputs, so each row sums to 1. For 10 in and 4 out,
      // outputs 0 and 1 take three inputs at 1/3 each, and outputs 2 and 3 take two at 1/2 each.
      const int dealt = (inputs - o + outputs - 1) / outputs;  // inputs o, o + outputs, ...
      for (int i = o; i < inputs; i += outputs) matrix[static_cast<size_t>(o) * inputs + i] = 1.0 / dealt;
    }
  }
  // An empty matrix leaves the library's own mixing. The matrix is set before swr_init builds the
  // context.
  if ((!matrix.empty() && swr_set_matrix(made.get(), matrix.data(), inputs) < 0) || swr_init(made.get()) < 0)
    return nullptr;
  return made;
}

int SoundConverter::convert(const AVFrame* frame, std::vector<uint8_t>* out) {
  // Before any configure() m_channels is 0, make() refuses, and the result is EINVAL.
  if (!configure(frame, m_channels, m_sampleRate)) return AVERROR(EINVAL);
  const int capacity = swr_get_out_samples(m_resampler.get(), frame->nb_samples);
  // Zero is passed on as no samples, and a negative count is the library's error.
  if (capacity <= 0) return capacity;
  const size_t frameBytes = static_cast<size_t>(m_channels) * 2;
  // Two bytes per sample per channel: stereo with capacity 1200 needs 4800 bytes. The buffer only
  // grows, so callers use the returned count, not out->size().
  if (out->size() < static_cast<size_t>(capacity) * frameBytes) out->resize(static_cast<size_t>(capacity) * frameBytes);
  // Interleaved output has a single plane.
  uint8_t* planes[1] = {out->data()};
  return swr_convert(m_resampler.get(), planes, capacity, const_cast<const uint8_t**>(frame->extended_data),
                     frame->nb_samples);
}

}  // namespace dsl
