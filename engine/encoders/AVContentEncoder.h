#pragma once

#include <cstdint>
#include <string>

#include "frameWellCommon/Status.h"

class IOutputStream;
class aeAVSeekIndex;

// What an AV content needs of the encoder of its stream profile: the values its
// metadata carries, the source's duration and completion, and the profile's
// stream manager (outputs, seek index, start and stop).
class AVContentEncoder {
 public:
  virtual ~AVContentEncoder() = default;

  virtual std::string name() const = 0;
  virtual std::string typeName() const = 0;

  virtual bool hasAudio() const = 0;
  virtual std::int64_t audioMaxBitrate() const = 0;
  virtual int audioChannels() const = 0;
  virtual int audioSampleRate() const = 0;

  virtual bool hasVideo() const = 0;
  virtual std::int64_t videoBitrate() const = 0;
  virtual int videoWidth() const = 0;
  virtual int videoHeight() const = 0;
  // Integer part of the encoded frame rate x 1000 (the denominator is 1000).
  virtual std::int64_t videoFpsNumerator() const = 0;
  virtual std::string videoDescription() const = 0;

  virtual double sourceDurationSeconds() const = 0;
  // Seconds of media the profile's encoders encoded (the longer stream); < 0
  // when the encoder cannot tell.
  virtual double encodedDurationSeconds() const { return -1.0; }
  // True once the source has delivered everything.
  virtual bool waitForSourceCompletion(std::int64_t milliseconds) = 0;

  // The profile's stream manager.
  virtual void addOutputStream(IOutputStream* stream) = 0;
  virtual aeAVSeekIndex& seekIndex() = 0;
  virtual void startStreams() = 0;
  // Aborts the stream manager and returns once its thread has ended.
  virtual void stopStreams() = 0;
  // Ok, or why the encoders could not encode everything they were given.
  virtual Status encoderStatus() const { return Status::Ok(); }
};
