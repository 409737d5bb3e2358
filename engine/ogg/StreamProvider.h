#pragma once

#include <cstdint>

class OggPacketSink;
class OggPageSource;
class aeEvent;

// What an encoder wrapper offers the stream manager of its profile: its pages,
// the scale of its sample counts, and "setupCompletedEvent".
//
// A stream's time in milliseconds is samples x timeNumerator() /
// timeDenominator() (audio: 1000 / sample rate; video: 1000 x frame-rate
// denominator / frame-rate numerator).
//
// The provider sets "setupCompletedEvent" once its header packets are in. It
// also sets it when it ends without them (it never received a sample, or its
// thread failed); it then has no header pages and its page source is closed,
// so a manager waiting on it never hangs. The time scale is valid once the
// event is set.
//
// isVideo() and kindCode() are constants of the stream's kind, for whoever
// must tell streams apart without knowing their encoders: a sound stream
// answers false and 0, a picture stream true and 128. The manager itself
// orders streams by time alone and asks neither; nothing in the program does.
class StreamProvider {
 public:
  virtual ~StreamProvider() = default;
  virtual bool isVideo() const = 0;
  virtual std::int32_t kindCode() const = 0;
  virtual std::int64_t timeNumerator() const = 0;
  virtual std::int64_t timeDenominator() const = 0;
  virtual OggPageSource* pageSource() = 0;
  virtual OggPacketSink* packetSink() = 0;
  virtual aeEvent& setupCompletedEvent() = 0;
};
