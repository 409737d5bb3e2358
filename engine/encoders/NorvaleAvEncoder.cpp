/*
 * Holds at most one Theora and one Vorbis wrapper, each added to the stream manager as it is
 * created, and forwards settings, policies and the failure listener to whichever wrappers exist.
 * Policy modes set before a wrapper exists are stored and applied when it is created. setSource
 * joins each existing wrapper to the source's matching distributor. The reporting methods combine
 * the wrappers', manager's and source's figures, using 0, -1 or the finished state when a part is
 * absent.
 */
#include "engine/encoders/NorvaleAvEncoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/encoders/AudioGapFiller.h"
#include "engine/encoders/AudioPassThrough.h"
#include "engine/encoders/FrameDropPolicy.h"
#include "engine/encoders/FrameTimestampPolicy.h"
#include "engine/encoders/TheoraEncoder.h"
#include "engine/encoders/VorbisEncoder.h"
#include "engine/samples/AudioSampleDistributor.h"
#include "engine/samples/VideoSampleDistributor.h"
#include "engine/sources/aeAVSource.h"

namespace {

// Marked noreturn, so videoSettings() and audioSettings() never go on to dereference a null
// wrapper.
[[noreturn]] void MissingWrapper(const char* what) {
  std::fprintf(stderr, "NorvaleAvEncoder: the %s encoder was asked for before it was created\n", what);
  std::exit(1);  // NOLINT(concurrency-mt-unsafe): a caller broke the contract; the process ends on purpose
}

}  // namespace

NorvaleAvEncoder::NorvaleAvEncoder(aeEngineContext* context) : m_context(context) {}

NorvaleAvEncoder::~NorvaleAvEncoder() = default;

// Only modes still kUnset are filled, so a mode the builder chose is never overridden by the
// source's default.
void NorvaleAvEncoder::applySourceDefaults() {
  if (!m_source) return;
  if (m_videoRatePolicy == kUnset) setVideoRatePolicy(m_source->defaultVideoRatePolicy());
  if (m_audioGapPolicy == kUnset) setAudioGapPolicy(m_source->defaultAudioGapPolicy());
}

VideoSampleConsumer* NorvaleAvEncoder::videoEncoder() { return m_theora.get(); }

AudioSampleConsumer* NorvaleAvEncoder::audioEncoder() { return m_vorbis.get(); }

// The stored failure listener and rate mode are passed on here, so both may be set before or after
// creation with the same effect.
void NorvaleAvEncoder::createVideoEncoder(const std::string& name) {
  if (m_theora) return;
  m_theora = std::make_unique<TheoraEncoder>(m_context, name);
  if (m_failureListener) m_theora->setFailureListener(m_failureListener);
  m_manager.addStream(m_theora.get());
  if (m_videoRatePolicy != kUnset) setVideoRatePolicy(m_videoRatePolicy);
}

void NorvaleAvEncoder::createVideoEncoder() { createVideoEncoder(""); }

VideoEncoderSettings& NorvaleAvEncoder::videoSettings() {
  if (!m_theora) MissingWrapper("video");
  return *m_theora;
}

void NorvaleAvEncoder::createAudioEncoder(const std::string& name) {
  if (m_vorbis) return;
  m_vorbis = std::make_unique<VorbisEncoder>(m_context, name);
  if (m_failureListener) m_vorbis->setFailureListener(m_failureListener);
  m_manager.addStream(m_vorbis.get());
  if (m_audioGapPolicy != kUnset) setAudioGapPolicy(m_audioGapPolicy);
}

void NorvaleAvEncoder::createAudioEncoder() { createAudioEncoder(""); }

AudioEncoderSettings& NorvaleAvEncoder::audioSettings() {
  if (!m_vorbis) MissingWrapper("audio");
  return *m_vorbis;
}

void NorvaleAvEncoder::setFailureListener(std::function<void(const Status&)> listener) {
  m_failureListener = std::move(listener);
  if (m_theora) m_theora->setFailureListener(m_failureListener);
  if (m_vorbis) m_vorbis->setFailureListener(m_failureListener);
}

void NorvaleAvEncoder::setNiceness(int niceness) {
  if (m_theora) m_theora->setNiceness(niceness);
  if (m_vorbis) m_vorbis->setNiceness(niceness);
}

// Any mode other than 0 or 1 is stored but installs nothing; the wrapper keeps its current policy,
// and TheoraEncoder::setInputFormat falls back to FrameDropPolicy when it has none.
void NorvaleAvEncoder::setVideoRatePolicy(int mode) {
  m_videoRatePolicy = mode;
  if (!m_theora) return;
  if (mode == 0) m_theora->setRatePolicy(std::make_unique<FrameDropPolicy>());
  if (mode == 1) m_theora->setRatePolicy(std::make_unique<FrameTimestampPolicy>());
}

void NorvaleAvEncoder::setAudioGapPolicy(int mode) {
  m_audioGapPolicy = mode;
  if (!m_vorbis) return;
  if (mode == 0) m_vorbis->setGapPolicy(std::make_unique<AudioPassThrough>());
  if (mode == 1) m_vorbis->setGapPolicy(std::make_unique<AudioGapFiller>());
}

// A second call with the same source joins wrappers created since the first, and the connected
// flags stop a wrapper from joining twice; a different source is ignored once one is kept.
void NorvaleAvEncoder::setSource(aeAVSource* source) {
  if (!m_source) m_source = source;
  if (source == nullptr || source != m_source) return;
  if (!m_audioConnected && source->hasAudio() && m_vorbis) {
    source->audioDistributor()->addConsumer(m_vorbis.get());
    m_audioConnected = true;
  }
  if (!m_videoConnected && source->hasVideo() && m_theora) {
    source->videoDistributor()->addConsumer(m_theora.get());
    m_videoConnected = true;
  }
  applySourceDefaults();
}

std::int64_t NorvaleAvEncoder::totalBitrate() const {
  std::int64_t total = 0;
  if (m_vorbis) total += m_vorbis->maxBitrate();
  if (m_theora) total += m_theora->bitrate();
  return total;
}

// Both clip bounds at -1 mean no clip window. Example: a clip from 10 to 70 s is 60 s long; at
// timeMs 30000 there are 3000 hundredths, 3000 / 60 = 50, and the result is 51.
std::int32_t NorvaleAvEncoder::progressFrom(bool finished, std::int64_t timeMs, double clipStart, double clipEnd,
                                            std::int32_t sourcePercent) {
  if (finished) return 100;
  if (clipEnd == -1 && clipStart == -1) return sourcePercent;
  const double length = clipEnd - clipStart;
  // Written as a negated test so that a NaN length also gives 0.
  if (!(length > 0)) return 0;
  // Whole hundredths of a second (truncated) over the clip's seconds: a percentage.
  const std::int64_t hundredths = timeMs / 10;
  const double share = static_cast<double>(hundredths) / length;
  // p = integer part of the share + 1, kept to 0..100 (bounds tested before
  // the conversion, which could overflow otherwise).
  if (share >= 100) return 100;
  // Shares between -1 and 0 truncate to 0 and give 1, as does the start of the clip; a share of
  // 99.9 gives 100.
  if (share <= -1) return 0;
  return static_cast<std::int32_t>(share) + 1;
}

std::int32_t NorvaleAvEncoder::progressPercent() const {
  // Without a source there is no position to measure, so only the finished state counts.
  if (!m_source) return m_manager.isFinished() ? 100 : 0;
  return progressFrom(m_manager.isFinished(), m_manager.currentTime(), m_source->clipStart(), m_source->clipEnd(),
                      m_source->progressPercent());
}

double NorvaleAvEncoder::sourcePosition() const { return m_source ? m_source->currentPosition() : 0.0; }

std::int64_t NorvaleAvEncoder::audioMaxBitrate() const { return m_vorbis ? m_vorbis->maxBitrate() : 0; }
int NorvaleAvEncoder::audioChannels() const { return m_vorbis ? m_vorbis->channels() : 0; }
int NorvaleAvEncoder::audioSampleRate() const { return m_vorbis ? m_vorbis->sampleRate() : 0; }
std::int64_t NorvaleAvEncoder::videoBitrate() const { return m_theora ? m_theora->bitrate() : 0; }
int NorvaleAvEncoder::videoWidth() const { return m_theora ? m_theora->width() : 0; }
int NorvaleAvEncoder::videoHeight() const { return m_theora ? m_theora->height() : 0; }
std::int64_t NorvaleAvEncoder::videoFpsNumerator() const { return m_theora ? m_theora->encodedFpsNumerator() : 0; }
std::string NorvaleAvEncoder::videoDescription() const { return m_theora ? m_theora->description() : ""; }

double NorvaleAvEncoder::sourceDurationSeconds() const { return m_source ? m_source->duration() : 0.0; }

// -1 tells "nothing to encode" apart from 0 seconds encoded; otherwise the longer of the two
// streams counts.
double NorvaleAvEncoder::encodedDurationSeconds() const {
  if (!m_vorbis && !m_theora) return -1.0;
  double seconds = 0.0;
  if (m_vorbis) seconds = std::max(seconds, m_vorbis->encodedSeconds());
  if (m_theora) seconds = std::max(seconds, m_theora->encodedSeconds());
  return seconds;
}

// Without a source there is nothing to wait for, so the wait counts as complete at once.
bool NorvaleAvEncoder::waitForSourceCompletion(std::int64_t milliseconds) {
  return m_source == nullptr || m_source->waitForCompletionFor(milliseconds);
}

// The parts are offered in this order, so under KeepFirst an earlier part's error outranks a later
// one's.
Status NorvaleAvEncoder::encoderStatus() const {
  Status status;
  if (m_vorbis) status.KeepFirst(m_vorbis->status());
  if (m_theora) status.KeepFirst(m_theora->status());
  status.KeepFirst(m_manager.status());
  // A source that could not be read to its end leaves this profile short too.
  if (m_source) status.KeepFirst(m_source->status());
  return status;
}
