#pragma once

#include <string>

#include "engine/container/HFrameContent.h"
#include "engine/encoders/AVContentEncoder.h"

// An AV content's metadata and bit rate, taken from its encoder (not owned),
// and the content's own random key: 16 lower-case hex characters.
class HFrameAVContentBase : public HFrameContent {
 public:
  explicit HFrameAVContentBase(AVContentEncoder* encoder);

  const std::string& contentKey() const { return m_key; }
  AVContentEncoder* encoder() const { return m_encoder; }

  // The content's entries. Even an encoder without streams gets those every content
  // needs (id, type, name, required bit rate, duration, encryption mode and key), so a
  // player can always identify and decrypt what the table lists; the audio and video
  // entries come only with their stream.
  void fillMetadata() override;
  std::int64_t requiredBitrate() const override;
  // The "content-duration": the smaller of the clip window (the source's duration) and
  // what the encoders encoded, so a window that reaches past the media, or whose end was
  // only a header's claim, counts only what was there. Either alone when the other is
  // unknown; never negative, and never beyond what a 64-bit count of milliseconds holds.
  std::int64_t duration() const override;

 private:
  AVContentEncoder* m_encoder;
  std::string m_key;
};
