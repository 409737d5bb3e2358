#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/encoders/AVContentEncoder.h"
#include "engine/ogg/aeStreamManager.h"

class AudioEncoderSettings;
class AudioSampleConsumer;
class TheoraEncoder;
class VideoEncoderSettings;
class VideoSampleConsumer;
class VorbisEncoder;
class aeAVSource;
class aeEngineContext;

// The encoder of one stream profile: a Vorbis wrapper, a Theora wrapper and the
// stream manager that interleaves their pages ("Norvale" is only its name). The
// job builder creates the wrappers (audio first, so Vorbis is stream 1 and
// Theora stream 2), sets them up, connects the encoder to its source and hands
// it to the output job as a content; the GUI thread polls progressPercent()
// while the job runs.
//
// Policy modes: video 0 = frame dropping, 1 = frame timestamps; audio 0 = pass
// through, 1 = gap filling; -1 = not set (the source's default then applies).
//
// Everything but progressPercent() runs on the job builder's thread before the
// run. The encoder is destroyed after the run: its destructor stops the stream
// manager's thread before the wrappers it reads go.
class NorvaleAvEncoder : public AVContentEncoder {
 public:
  static constexpr int kUnset = -1;

  explicit NorvaleAvEncoder(aeEngineContext* context);
  NorvaleAvEncoder(const NorvaleAvEncoder&) = delete;
  NorvaleAvEncoder& operator=(const NorvaleAvEncoder&) = delete;
  ~NorvaleAvEncoder() override;

  // Policy modes still unset are taken from the source.
  void applySourceDefaults();
  // Each wrapper, as the consumer of the source's samples; null until it is
  // created, so a caller may ask at any time (hasVideoEncoder()/hasAudioEncoder()
  // tell the same).
  VideoSampleConsumer* videoEncoder();
  AudioSampleConsumer* audioEncoder();
  std::string typeName() const override { return "norvale-av"; }

  // Create the wrapper once; later calls do nothing.
  void createVideoEncoder(const std::string& name);
  void createVideoEncoder();
  // videoSettings() and audioSettings() end the process when their wrapper does
  // not exist: a job builder that asks before creating it has broken the
  // builder's order, and there is no settings object to hand back.
  VideoEncoderSettings& videoSettings();
  bool hasVideoEncoder() const { return m_theora != nullptr; }
  void createAudioEncoder(const std::string& name);
  void createAudioEncoder();
  AudioEncoderSettings& audioSettings();
  bool hasAudioEncoder() const { return m_vorbis != nullptr; }

  // Hears every error of either wrapper as it happens; applies to the
  // wrappers created so far and to those created later. Set before the run.
  void setFailureListener(std::function<void(const Status&)> listener);
  // Both encoder threads yield the processors to other profiles' when they
  // are all busy; for every profile of a job but the one that sets its pace.
  // Before the run, once both wrappers exist.
  void setNiceness(int niceness);
  // A value the encoder keeps for its owner; nothing in the engine reads it.
  void setUserValue(std::int64_t value) { m_userValue = value; }
  std::int64_t userValue() const { return m_userValue; }

  void setVideoRatePolicy(int mode);
  int videoRatePolicy() const { return m_videoRatePolicy; }
  void setAudioGapPolicy(int mode);
  int audioGapPolicy() const { return m_audioGapPolicy; }
  std::string name() const override { return m_name; }
  void setName(const std::string& name) { m_name = name; }
  aeStreamManager& streamManager() { return m_manager; }
  // True once every stream of the profile has delivered its end (or when the
  // encoder has no stream). Any thread. No caller in the program.
  bool noStreamLeft() const { return !m_manager.hasStreamsLeft(); }

  // The first source set stays the encoder's source; each wrapper joins the
  // matching distributor once.
  void setSource(aeAVSource* source);
  aeAVSource* source() const { return m_source; }

  // Audio maximum plus video bit rate, bits per second.
  std::int64_t totalBitrate() const;
  // 0..100; read by the GUI thread while the job runs.
  std::int32_t progressPercent() const;
  // The rule behind progressPercent(): the written share of the clip plus one,
  // or the source's own percentage when there is no clip window.
  static std::int32_t progressFrom(bool finished, std::int64_t timeMs, double clipStart, double clipEnd,
                                   std::int32_t sourcePercent);
  // The source's position, 100-ns units. No caller in the program.
  double sourcePosition() const;
  // Does nothing and changes nothing, from any thread at any time: the one
  // operation of the encoder's set that has no work to do. No caller in the
  // program.
  void noOperation() {}
  // The engine context it shares with everything its factory created.
  aeEngineContext* context() const { return m_context; }

  // What the profile's content in the media file needs.
  bool hasAudio() const override { return hasAudioEncoder(); }
  std::int64_t audioMaxBitrate() const override;
  int audioChannels() const override;
  int audioSampleRate() const override;
  bool hasVideo() const override { return hasVideoEncoder(); }
  std::int64_t videoBitrate() const override;
  int videoWidth() const override;
  int videoHeight() const override;
  std::int64_t videoFpsNumerator() const override;
  std::string videoDescription() const override;
  double sourceDurationSeconds() const override;
  double encodedDurationSeconds() const override;
  bool waitForSourceCompletion(std::int64_t milliseconds) override;
  void addOutputStream(IOutputStream* stream) override { m_manager.addOutputStream(stream); }
  aeAVSeekIndex& seekIndex() override { return m_manager.seekIndex(); }
  void startStreams() override { m_manager.start(); }
  void stopStreams() override { m_manager.stop(); }
  Status encoderStatus() const override;

 private:
  aeAVSource* m_source = nullptr;
  bool m_audioConnected = false;
  bool m_videoConnected = false;
  std::string m_name;
  std::int64_t m_userValue = 0;
  int m_videoRatePolicy = kUnset;
  int m_audioGapPolicy = kUnset;
  aeEngineContext* m_context;
  std::function<void(const Status&)> m_failureListener;
  // Declared before the manager: the manager's thread reads the wrappers, so
  // the destructor stops it before they go.
  std::unique_ptr<TheoraEncoder> m_theora;
  std::unique_ptr<VorbisEncoder> m_vorbis;
  aeStreamManager m_manager;
};
