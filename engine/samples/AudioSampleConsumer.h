#pragma once

#include <cstdint>

class AudioSample;

// What an audio encoder offers the audio distributor.
//
// - setInputFormat arrives once, on the thread that starts the source, before
//   begin and before the first sample.
// - begin prepares the consumer to receive samples (an encoder starts its
//   thread here).
// - consume runs on the audio streaming thread and may block (back-pressure).
//   The distributor has already taken a reference for this consumer: the
//   consumer must call release() on the sample exactly once, from any thread,
//   and must not touch it afterwards.
// - The last sample of a stream arrives with its last flag set.
// - end comes after the last sample, on the streaming thread or on the thread
//   that stops the source, and returns only when the consumer has finished with
//   every sample it received. It must also return when no flagged sample ever
//   came, and when begin was never called.
class AudioSampleConsumer {
 public:
  virtual ~AudioSampleConsumer() = default;
  virtual void setInputFormat(int32_t channels, int32_t sampleRate) = 0;
  virtual void begin() = 0;
  virtual void consume(AudioSample* sample) = 0;
  virtual void end() = 0;
};
