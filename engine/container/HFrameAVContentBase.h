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

  void fillMetadata() override;
  std::int64_t requiredBitrate() const override;
  std::int64_t duration() const override;

 private:
  AVContentEncoder* m_encoder;
  std::string m_key;
};
