#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "platform/AvHandles.h"

namespace dsl {

// Turns decoded sound of any channel layout, sample format and rate into
// 16-bit interleaved PCM of one channel count and rate, the sound the
// renderers take. Files and capture devices alike go through it, so both mix
// the same way:
//
// - mono to stereo is copied to both sides at full level, not spread at -3 dB;
// - a layout the resampler knows is mixed by its own rules;
// - one it cannot place (channels without positions, as many files and
//   devices with more than eight channels have, or positions it has no rule
//   for) is mixed by ours: the inputs are dealt to the outputs in turn and
//   averaged, so every channel is heard and nothing clips.
//
// A channel count the resampler cannot take at all (more than kMaxChannels) is
// the only sound that cannot be converted.
//
// The resampler is made for the first frame and made afresh whenever a
// frame's layout, sample format or rate, or the sound asked for, changes;
// what the old one still held back is dropped with it.
//
// Owns its resampler; the caller owns the buffer converted into. Used by one
// streaming thread. configure() is false when no resampler takes the sound;
// convert() answers with the library's error code.
class SoundConverter {
 public:
  // The most channels mixed, in or out.
  static constexpr int kMaxChannels = 64;

  SoundConverter();
  ~SoundConverter();
  SoundConverter(const SoundConverter&) = delete;
  SoundConverter& operator=(const SoundConverter&) = delete;

  // Readies the conversion of `frame`'s sound to `channels` at `sampleRate`:
  // the resampler made last is kept when it was made for the same. False when
  // none can be made; nothing converts until one is.
  bool configure(const AVFrame* frame, int32_t channels, int32_t sampleRate);
  // Converts `frame` into `out` (grown to hold it), configuring for it first
  // with the sound last asked for. The samples made for each channel, 0 or
  // more, which may differ from the frame's when the rate changes; below
  // zero, the library's error (AVERROR(EINVAL) when nothing could be
  // configured for the frame).
  int convert(const AVFrame* frame, std::vector<uint8_t>* out);

 private:
  // ownMatrix: mix by our own rule instead of the resampler's; null when the
  // resampler will not take the format.
  AvPtr<SwrContext> make(const AVChannelLayout& inLayout, int format, int rate, bool ownMatrix) const;

  AvPtr<SwrContext> m_resampler;
  AVChannelLayout m_inLayout{};
  int m_inFormat = -1;
  int m_inRate = 0;
  int32_t m_channels = 0;
  int32_t m_sampleRate = 0;
};

}  // namespace dsl
