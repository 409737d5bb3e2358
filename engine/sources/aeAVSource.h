#pragma once

#include <cstdint>

#include "frameWellCommon/Status.h"

class AudioSampleDistributor;
class VideoSampleDistributor;

// A media source as the application and the encoders drive it: run it, stop
// it, wait for it to complete, read its progress and clip window, and connect
// encoders to its distributors.
//
// run() returns promptly: decoding goes on on the source's own threads.
// waitForCompletion() returns once the source has delivered everything (or was
// stopped, or once a stream failed); it may be called any number of times from
// any thread. stop() may come from any thread at any time, also before run().
// status() tells whether what was delivered is the whole source: an error once
// a stream could not be read or decoded to its end; final once
// waitForCompletion has returned.
class aeAVSource {
 public:
  virtual ~aeAVSource() = default;
  virtual std::int32_t progressPercent() = 0;
  // Seconds.
  virtual double duration() = 0;
  virtual VideoSampleDistributor* videoDistributor() = 0;
  virtual bool hasVideo() = 0;
  virtual AudioSampleDistributor* audioDistributor() = 0;
  virtual bool hasAudio() = 0;
  virtual void run() = 0;
  virtual void stop() = 0;
  virtual void waitForCompletion() = 0;
  // The same with a limit; true once complete.
  virtual bool waitForCompletionFor(std::int64_t milliseconds) = 0;
  // 0 or 1: the frame-rate and audio-gap policy modes encoders use unless set.
  virtual std::int32_t defaultVideoRatePolicy() = 0;
  virtual std::int32_t defaultAudioGapPolicy() = 0;
  // 100-ns units.
  virtual double currentPosition() = 0;
  // Seconds; -1 when there is none.
  virtual double clipEnd() = 0;
  virtual double clipStart() = 0;
  virtual Status status() { return Status::Ok(); }
};
