#pragma once

#include <cstdint>
#include <memory>

#include "frameWellCommon/Status.h"
#include "platform/AvHandles.h"

namespace dsl {
class MediaSample;
}

// Whether `sample` announces plain 16-bit-style PCM audio: major type audio,
// subtype PCM, a WAVEFORMATEX format block with no extension (18 bytes as the
// format defines it, or as this platform lays the structure out). A sample
// without a media type is not PCM. A null sample is a programming error and
// throws std::invalid_argument. No caller in the program.
bool isPcmAudioSample(const dsl::MediaSample* sample);

// Turns blocks of 16-bit interleaved PCM in the input format into the output
// format (sample rate and channel count, through a resampler when they
// differ), then into one float array per output channel, scaled by the gain
// and limited to -1..1, which is what the Vorbis analysis wants.
//
// Used by one encoder thread only. The resampler keeps a short history between
// blocks, so the blocks of one stream must go through one converter in order,
// and flush() must follow the last block to get the tail out.
//
// A format that cannot be converted (a count or rate not above 0, or a pair the
// resampler refuses), or memory that cannot be had for the output, leaves the
// converter failed: status() says so and every block converts to nothing. The
// constructor itself never fails, and no buffer is sized from the format alone
// beyond a fixed bound.
class AudioConverter {
 public:
  AudioConverter(int32_t inputChannels, int32_t inputRate, int32_t outputChannels, int32_t outputRate);
  AudioConverter(const AudioConverter&) = delete;
  AudioConverter& operator=(const AudioConverter&) = delete;
  ~AudioConverter();

  const Status& status() const { return m_status; }
  void setGain(float gain) { m_gain = gain; }
  float gain() const { return m_gain; }

  // Converts one block; a trailing partial frame is ignored. Without a
  // resampler the output is the block itself, which must stay valid until
  // toPlanarFloat.
  void process(const uint8_t* data, int32_t length);
  // Makes what the resampler still holds the output (nothing without one).
  void flush();
  // channels[c] must hold outputFrames() floats for every output channel c.
  void toPlanarFloat(float** channels) const;

  int32_t outputFrames() const { return m_outputFrames; }
  // No caller in the program.
  int32_t inputFrames() const { return m_inputFrames; }
  bool hasResampler() const { return m_resampler != nullptr; }
  // Bytes of the resampler's output buffer; 0 without a resampler.
  int64_t bufferSize() const { return m_bufferSize; }
  int32_t outputChannels() const { return m_outputChannels; }

 private:
  // Grows the output buffer to hold `frames` output frames.
  void reserveFrames(int64_t frames);
  void reserveBytes(int64_t bytes);
  void convert(const uint8_t* data, int32_t frames);

  float m_gain = 1.0f;
  // The rates are kept with the format; the constructor hands them to the resampler and nothing reads them later.
  int32_t m_inputChannels;
  [[maybe_unused]] int32_t m_inputRate;
  int32_t m_outputChannels;
  [[maybe_unused]] int32_t m_outputRate;
  int32_t m_outputFrames = 0;
  int32_t m_inputFrames = 0;
  const uint8_t* m_output = nullptr;
  std::unique_ptr<uint8_t[]> m_buffer;
  int64_t m_bufferSize = 0;
  dsl::AvPtr<SwrContext> m_resampler;
  Status m_status;
};
