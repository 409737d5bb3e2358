#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/encoders/AudioEncoderSettings.h"
#include "engine/encoders/IEncoder.h"
#include "engine/ogg/StreamProvider.h"
#include "engine/runtime/aeEvent.h"
#include "engine/runtime/aeLogger.h"
#include "engine/runtime/aeMutex.h"
#include "engine/samples/AudioSampleConsumer.h"
#include "frameWellCommon/StageThread.h"
#include "frameWellCommon/Status.h"

class AudioConverter;
class AudioGapPolicy;
class AudioSample;
class OggStreamStateWrapper;
class RefCountObjectBlockingQueue;
class aeEngineContext;

// Encodes the audio of one stream profile into Vorbis packets on a thread of
// its own and hands them to its Ogg stream (serial 0), whose pages the stream
// manager reads.
//
// Threads:
// - The job builder sets the encoder up (settings, gap policy) before the
//   source starts; nothing changes them afterwards.
// - setInputFormat and begin run on the thread that starts the source; begin
//   starts the encoder thread, which writes the three header packets and then
//   sets "setupCompletedEvent".
// - consume runs on the audio streaming thread: it only queues the sample
//   (blocking while ten are queued). The encoder thread takes it, passes it
//   through the gap policy and the converter, encodes it and releases it.
// - end (streaming thread, or the thread that stops the source) closes the
//   queue and returns once the encoder thread has encoded and released every
//   sample it got and ended the stream with an end-of-stream page. A flagged
//   last sample ends the stream the same way; so does end without one. end
//   without begin returns at once.
//
// Whatever way the encoder thread ends (normally, refused set-up, an Ogg error,
// any exception such as a sample released once too often), it releases every
// sample still queued, closes its Ogg stream, and sets "setupCompletedEvent"
// (so a stream manager never waits for headers that will not come) and then
// "encodingFinishedEvent IEncoder". A sample consumed after that is released at
// once. status() tells whether the stream was encoded in full.
//
// Time: every packet counts as half its block size in sample frames, which is what
// it adds to the stream on average; the pages' times, by which the stream manager
// interleaves the profile's streams, and encodedSeconds() are made of these counts.
// The final drain's packets count the same way, half a block each, not their block
// size divided by the channel count: for stereo the two agree, but a mono stream's
// last packets would count double and its end would run long.
//
// The engine context's run mode is always 0; any other value is treated as 0,
// since handing samples on without waiting for their release is unsafe.
class VorbisEncoder : public AudioSampleConsumer, public AudioEncoderSettings, public IEncoder, public StreamProvider {
 public:
  explicit VorbisEncoder(aeEngineContext* context);
  VorbisEncoder(aeEngineContext* context, const std::string& name);
  VorbisEncoder(const VorbisEncoder&) = delete;
  VorbisEncoder& operator=(const VorbisEncoder&) = delete;
  ~VorbisEncoder() override;

  // AudioEncoderSettings. Sample rate and channels are the output format.
  void setMaxBitrate(int32_t bitsPerSecond) override { m_maxBitrate = bitsPerSecond; }
  int32_t maxBitrate() const override { return m_maxBitrate; }
  void setNominalBitrate(int32_t bitsPerSecond) override { m_nominalBitrate = bitsPerSecond; }
  int32_t nominalBitrate() const override { return m_nominalBitrate; }
  void setMinBitrate(int32_t bitsPerSecond) override { m_minBitrate = bitsPerSecond; }
  int32_t minBitrate() const override { return m_minBitrate; }
  void setSampleRate(int32_t sampleRate) override { m_outputRate = sampleRate; }
  int32_t sampleRate() const override { return m_outputRate; }
  void setChannels(int32_t channels) override { m_outputChannels = channels; }
  int32_t channels() const override { return m_outputChannels; }
  void setGain(float gain) override { m_gain = gain; }
  float gain() const override { return m_gain; }

  // Replaces and deletes the current policy; null is ignored.
  void setGapPolicy(std::unique_ptr<AudioGapPolicy> policy);
  AudioGapPolicy* gapPolicy() const { return m_gapPolicy.get(); }
  // Made by setInputFormat; null before.
  const AudioConverter* converter() const { return m_converter.get(); }

  // AudioSampleConsumer.
  void setInputFormat(int32_t channels, int32_t sampleRate) override;
  void begin() override;
  void consume(AudioSample* sample) override;
  void end() override;

  // IEncoder: start() runs run() on a new thread, once.
  void run() override;
  void start() override;

  // StreamProvider: a sound stream, whose times are in milliseconds.
  bool isVideo() const override { return false; }
  std::int32_t kindCode() const override { return 0; }
  std::int64_t timeNumerator() const override { return 1000; }
  std::int64_t timeDenominator() const override { return m_outputRate; }
  OggPageSource* pageSource() override;
  OggPacketSink* packetSink() override;
  aeEvent& setupCompletedEvent() override { return m_setupCompleted; }

  // Ok, or the first error that cut the stream short; final once
  // "encodingFinishedEvent IEncoder" is set.
  Status status() const;
  // Told every error as it happens (on the thread that meets it), so the job
  // can stop at once instead of at the end of the source. Set before the run.
  void setFailureListener(std::function<void(const Status&)> listener) { m_failureListener = std::move(listener); }
  // The encoder thread yields the processors to others when they are all
  // busy (see StageThread::setNiceness). Set before the run.
  void setNiceness(int niceness) { m_thread.setNiceness(niceness); }
  // Seconds of sound encoded so far (to the Vorbis block).
  double encodedSeconds() const;

 private:
  struct VorbisState;

  Status setup();
  // Encodes the next queued sample; false once the input has ended, or
  // `failure` holds an error.
  bool encodeNext(Status& failure);
  // The policy's silence, then the sample's own data.
  Status encodeSample(const AudioSample& sample);
  Status encodePcm(const uint8_t* data, int32_t length);
  // Hands the converter's output to the analysis; 0 frames are skipped, since
  // telling the analysis that 0 frames were written ends the stream.
  void writeConverted();
  Status flushPackets();
  // Flushes the converter, tells the analysis that the input has ended and
  // writes the last packets, the final one flagged end-of-stream.
  Status endOfInput();
  void releaseCurrent();
  // The encoder thread's last act (or end's, when no thread ever ran).
  void finishStream(const Status& status);
  void ensureGapPolicy();
  void joinThread();

  std::atomic<float> m_gain{1.0f};
  std::unique_ptr<AudioConverter> m_converter;
  std::unique_ptr<OggStreamStateWrapper> m_ogg;
  int32_t m_inputChannels = 0;
  int32_t m_inputRate = 0;
  std::atomic<int32_t> m_outputChannels{0};
  std::atomic<int32_t> m_outputRate{0};
  std::atomic<int32_t> m_minBitrate{100000};
  std::atomic<int32_t> m_nominalBitrate{200000};
  std::atomic<int32_t> m_maxBitrate{300000};
  std::unique_ptr<VorbisState> m_vorbis;
  std::unique_ptr<RefCountObjectBlockingQueue> m_queue;
  std::unique_ptr<AudioGapPolicy> m_gapPolicy;
  // The factory's context, kept as every engine object keeps it; this encoder reads nothing from it.
  [[maybe_unused]] aeEngineContext* m_context;
  StageThread m_thread;
  std::function<void(const Status&)> m_failureListener;
  aeLogger m_logger;

  aeEvent m_setupCompleted{false, "setupCompletedEvent"};
  // Encoder thread only: the sample being encoded, and the times of the block
  // encoded last.
  AudioSample* m_current = nullptr;
  int64_t m_lastStart = -1;
  int64_t m_lastStop = -1;
  bool m_endWritten = false;
  // Guards the life-cycle flags, the thread handle and the status.
  mutable aeMutex m_stateLock;
  bool m_started = false;
  bool m_ended = false;
  Status m_status;
};
