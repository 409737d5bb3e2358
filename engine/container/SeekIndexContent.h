#pragma once

#include "engine/container/HFrameContent.h"

class aeAVSeekIndex;

// The seek index of one AV content, as a content of its own. The index belongs
// to the profile's stream manager; this content only refers to it.
class SeekIndexContent : public HFrameContent {
 public:
  void bindIndex(aeAVSeekIndex* index, int referencedId);
  int referencedId() const { return m_referencedId; }

  void startStreams() override {}
  bool waitClosedFor(std::int64_t milliseconds) override;
  void addSeekIndex(HFrameWriterBase& /*writer*/) override {}
  void fillMetadata() override;
  std::int64_t dataSize() const override;
  // Byte offsets count from the first byte of the AV content's data.
  Status copyData(IOutputStream& out) override;
  std::int64_t requiredBitrate() const override { return -1; }
  std::int64_t duration() const override { return 0; }

 private:
  aeAVSeekIndex* m_index = nullptr;
  int m_referencedId = 0;
};
