#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/encoders/IEncoder.h"
#include "engine/encoders/VideoEncoderSettings.h"
#include "engine/ogg/StreamProvider.h"
#include "engine/runtime/aeEvent.h"
#include "engine/runtime/aeLogger.h"
#include "engine/samples/RefCountObjectBlockingQueue.h"
#include "engine/samples/VideoSampleConsumer.h"
#include "frameWellCommon/StageThread.h"
#include "frameWellCommon/Status.h"

class OggStreamStateWrapper;
class VideoFrameRatePolicy;
class VideoSample;
class aeEngineContext;

// Turns one stream profile's video frames (planar 4:2:0) into Theora packets
// and hands them to its own Ogg stream (serial 1), on a thread of its own.
//
// The job builder configures it through VideoEncoderSettings; the video
// distributor feeds it through VideoSampleConsumer; the stream manager reads
// its pages through StreamProvider. Each frame is cropped and rescaled to the
// output size when it differs from the input or a crop is set, and the frame
// rate policy decides how often it is encoded (0, 1 or more times).
//
// Threads: settings and setRatePolicy on the job builder's thread before the
// source runs; setInputFormat and begin on the thread that starts the source;
// consume on the video streaming thread; end on that thread or on the thread
// that stops the source. setup and encodeNext run on the encoder thread
// ("Theora Encoder"), which meets the others only in the bounded sample queue
// and the two events.
//
// The encoder holds each frame back until the next one arrives, because the
// codec must be told with a frame that it is the last: the end-of-stream flag
// always goes with the final frame, whether the stream ends with a flagged
// sample or with end() alone (a stream that received no frame ends with one
// black frame).
//
// Errors: settings the codec cannot encode never reach it, and no failure
// ends the process. A failed encoder thread records why (status()), releases
// every sample it was given or is given later, closes its page stream and sets
// both events, so nobody waiting on it hangs. A stream refused at set-up has
// no header pages; one that fails later (a sample released once too often)
// still ends on the frame it holds.
//
// Ownership: owns its Ogg stream, queue, policy and codec state; borrows the
// engine context. The destructor ends and joins a thread that end() did not.
class TheoraEncoder : public VideoSampleConsumer, public VideoEncoderSettings, public IEncoder, public StreamProvider {
 public:
  static constexpr int kSerial = 1;
  static constexpr int64_t kFpsDenominator = 1000;
  // Used when the source states no frame rate.
  static constexpr double kFallbackFrameRate = 25.0;
  static constexpr int32_t kDefaultBitrate = 750000;

  // The encoded frame-rate numerator over kFpsDenominator: the integer part of
  // frames per second x 1000; 0 for a rate that cannot be encoded (none,
  // below 0.001, above a million, not a number).
  static int64_t fpsNumeratorOf(double framesPerSecond);

  explicit TheoraEncoder(aeEngineContext* context);
  TheoraEncoder(aeEngineContext* context, const std::string& name);
  TheoraEncoder(const TheoraEncoder&) = delete;
  TheoraEncoder& operator=(const TheoraEncoder&) = delete;
  ~TheoraEncoder() override;

  // Replaces the current policy; null is ignored. Before begin only.
  void setRatePolicy(std::unique_ptr<VideoFrameRatePolicy> policy);

  // VideoSampleConsumer.
  int32_t consumerKind() override { return 1; }
  void setInputFormat(int32_t width, int32_t height, double frameRate, int32_t cropTop, int32_t cropBottom,
                      int32_t cropLeft, int32_t cropRight) override;
  void begin() override;
  void consume(VideoSample* sample) override;
  void end() override;

  // VideoEncoderSettings.
  void setWidth(int32_t width) override { m_width = width; }
  int32_t width() const override { return m_width; }
  void setHeight(int32_t height) override { m_height = height; }
  int32_t height() const override { return m_height; }
  void setFrameRate(double framesPerSecond) override { m_setFrameRate = framesPerSecond; }
  double frameRate() const override;
  void setAspectNumerator(uint32_t value) override;
  uint32_t aspectNumerator() const override;
  void setAspectDenominator(uint32_t value) override;
  uint32_t aspectDenominator() const override;
  void setBitrate(int32_t bitsPerSecond) override { m_bitrate = bitsPerSecond; }
  int32_t bitrate() const override { return m_bitrate; }
  void setQuality(int32_t quality) override;
  int32_t quality() const override;
  void setDropFrames(bool drop) override;
  bool dropFrames() const override;
  void setQuickEncode(bool quick) override;
  bool quickEncode() const override;
  void setAutoKeyframes(bool automatic) override;
  bool autoKeyframes() const override;
  void setKeyframeFrequency(uint32_t frames) override;
  uint32_t keyframeFrequency() const override;
  void setKeyframeFrequencyForce(uint32_t frames) override;
  uint32_t keyframeFrequencyForce() const override;
  void setKeyframeDataTargetBitrate(uint32_t bitsPerSecond) override;
  uint32_t keyframeDataTargetBitrate() const override;
  void setKeyframeAutoThreshold(int32_t threshold) override;
  int32_t keyframeAutoThreshold() const override;
  void setKeyframeMinDistance(uint32_t frames) override;
  uint32_t keyframeMinDistance() const override;
  void setNoiseSensitivity(int32_t sensitivity) override;
  int32_t noiseSensitivity() const override;
  void setSharpness(int32_t sharpness) override;
  int32_t sharpness() const override;
  void setDescription(const std::string& text) override { m_description = text; }
  std::string description() const override { return m_description; }
  void setFrameWidth(uint32_t width) override;
  uint32_t frameWidth() const override;
  void setFrameHeight(uint32_t height) override;
  uint32_t frameHeight() const override;
  void setOffsetX(uint32_t pixels) override;
  uint32_t offsetX() const override;
  void setOffsetY(uint32_t pixels) override;
  uint32_t offsetY() const override;

  // IEncoder: start() creates the encoder thread once; run() is its body.
  void run() override;
  void start() override;

  // StreamProvider: a picture stream.
  bool isVideo() const override { return true; }
  int32_t kindCode() const override { return 128; }
  // StreamProvider: time in milliseconds = frames x 1000 x denominator /
  // numerator of the encoded frame rate.
  int64_t timeNumerator() const override;
  int64_t timeDenominator() const override;
  OggPageSource* pageSource() override;
  OggPacketSink* packetSink() override;
  aeEvent& setupCompletedEvent() override { return m_setupCompleted; }

  // The numerator the stream is encoded with (fpsNumeratorOf(frameRate())),
  // the one value for both the codec and the content's metadata.
  int64_t encodedFpsNumerator() const { return fpsNumeratorOf(frameRate()); }
  // Whether frames pass the rescaler (set by setInputFormat).
  bool hasRescaler() const;
  // Ok, or why the encoder thread gave up. Final once end() returned.
  Status status() const;
  // Told every error as it happens (on the thread that meets it), so the job
  // can stop at once instead of at the end of the source. Set before the run.
  void setFailureListener(std::function<void(const Status&)> listener) { m_failureListener = std::move(listener); }
  // The encoder thread yields the processors to others when they are all
  // busy (see StageThread::setNiceness). Set before the run.
  void setNiceness(int niceness) { m_thread.setNiceness(niceness); }
  // Seconds of pictures encoded so far, at the encoded frame rate.
  double encodedSeconds() const;

 private:
  struct Codec;
  enum class ThreadState { kIdle, kRunning, kEnded };

  // Under m_threadLock.
  void startThreadLocked();
  Status setup();
  // One sample from the queue; false once the stream has ended or failed.
  bool encodeNext();
  // Encodes the held frame `count` times, the last time with the end flag
  // when `last`.
  Status submitHeld(int32_t count, bool last);
  Status endStream();
  // Reads the frame into picture `into` (0 or 1); false when the frame cannot
  // be read, which leaves the picture as it was.
  bool loadPicture(const VideoSample* sample, int into);
  void configurePicture(int32_t cropTop, int32_t cropBottom, int32_t cropLeft, int32_t cropRight);
  Status checkCodecSettings() const;
  // The thread's (or end()'s) last duty, whatever happened before. Never throws.
  void finishRun();
  void keepStatus(const Status& status);

  std::string m_description;
  std::unique_ptr<Codec> m_codec;
  std::unique_ptr<OggStreamStateWrapper> m_ogg;
  RefCountObjectBlockingQueue m_queue;
  double m_inputFrameRate = 0.0;
  double m_setFrameRate = 0.0;
  int32_t m_inputWidth = 0;
  int32_t m_inputHeight = 0;
  int32_t m_width = 0;
  int32_t m_askedWidth = 0;
  int32_t m_askedHeight = 0;
  int32_t m_height = 0;
  int32_t m_bitrate = kDefaultBitrate;
  std::unique_ptr<VideoFrameRatePolicy> m_policy;
  // The factory's context, kept as every engine object keeps it; this encoder reads nothing from it.
  [[maybe_unused]] aeEngineContext* m_context;
  aeEvent m_setupCompleted{false, "setupCompletedEvent"};

  // Encoder thread only.
  bool m_framePending = false;
  bool m_streamEnded = false;

  std::mutex m_threadLock;
  ThreadState m_threadState = ThreadState::kIdle;
  StageThread m_thread;
  std::function<void(const Status&)> m_failureListener;
  mutable std::mutex m_statusLock;
  Status m_status;
  aeLogger m_logger;
};
