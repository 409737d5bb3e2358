#include "engine/container/HFrameAVContentBase.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/aeRandom.h"
#include "frameWellCommon/aeHex.h"

namespace {

// A century: longer than any media, far inside a 64-bit millisecond count.
constexpr double kMaxDurationSeconds = 100.0 * 365 * 24 * 3600;

std::string MakeContentKey() {
  std::vector<std::uint8_t> bytes = randomBytes(8);
  return hexEncode(bytes.data(), bytes.size());
}

}  // namespace

HFrameAVContentBase::HFrameAVContentBase(AVContentEncoder* encoder) : m_encoder(encoder), m_key(MakeContentKey()) {}

void HFrameAVContentBase::fillMetadata() {
  // Even an encoder without streams gets the entries every content needs, so a
  // player can always identify and decrypt what the table lists.
  add("content-id", std::to_string(id()));
  add("content-type", m_encoder->typeName());
  add("content-name", m_encoder->name());
  if (m_encoder->hasAudio()) {
    add("audio-bitrate", std::to_string(m_encoder->audioMaxBitrate()));
    add("audio-channels", std::to_string(m_encoder->audioChannels()));
    add("audio-sample-rate", std::to_string(m_encoder->audioSampleRate()));
  }
  if (m_encoder->hasVideo()) {
    add("video-bitrate", std::to_string(m_encoder->videoBitrate()));
    add("video-width", std::to_string(m_encoder->videoWidth()));
    add("video-height", std::to_string(m_encoder->videoHeight()));
    add("video-fps-num", std::to_string(m_encoder->videoFpsNumerator()));
    add("video-fps-den", "1000");
    add("video-description", m_encoder->videoDescription());
  }
  add("required-bitrate", std::to_string(requiredBitrate()));
  add("content-duration", std::to_string(duration()));
  add("encryption-mode", "crx");
  add("encryption-key", m_key);
}

std::int64_t HFrameAVContentBase::requiredBitrate() const {
  std::int64_t rate = 0;
  if (m_encoder->hasAudio()) rate += m_encoder->audioMaxBitrate();
  if (m_encoder->hasVideo()) rate += m_encoder->videoBitrate();
  return rate;
}

// The clip window, clamped to what the encoders actually encoded: a window
// that reaches past the media (or whose end was only a header's claim) counts
// only what was there. Never negative, and never beyond what a 64-bit count
// of milliseconds holds.
std::int64_t HFrameAVContentBase::duration() const {
  const double window = m_encoder->sourceDurationSeconds();
  const double encoded = m_encoder->encodedDurationSeconds();
  const bool windowKnown = std::isfinite(window) && window >= 0.0;
  const bool encodedKnown = std::isfinite(encoded) && encoded >= 0.0;
  double seconds = 0.0;
  if (windowKnown && encodedKnown)
    seconds = std::min(window, encoded);
  else if (windowKnown)
    seconds = window;
  else if (encodedKnown)
    seconds = encoded;
  return static_cast<std::int64_t>(std::min(seconds, kMaxDurationSeconds) * 1000.0);
}
