#pragma once

#include <cstdint>

#include "engine/container/aeMetadata.h"
#include "engine/streams/IOutputStream.h"

class HFrameWriterBase;

// One entry of an HFrame file: its metadata (the aeMetadata base), its id and
// the bytes it stands for. The output thread calls every operation, in this
// order: addSeekIndex, setId, startStreams, waitClosedFor (until true),
// fillMetadata, requiredBitrate, dataSize, then copyData once the header is
// written. After a cancel or a failure it calls stopStreams and discardData
// instead of copyData.
class HFrameContent : public aeMetadata {
 public:
  int id() const { return m_id; }

  virtual void startStreams() = 0;
  // Waits at most `milliseconds`; true once the content's data is complete.
  virtual bool waitClosedFor(std::int64_t milliseconds) = 0;
  virtual void addSeekIndex(HFrameWriterBase& writer) = 0;
  virtual void setId(int id) { m_id = id; }
  virtual void fillMetadata() = 0;
  virtual std::int64_t dataSize() const = 0;
  // Writes exactly dataSize() bytes.
  virtual Status copyData(IOutputStream& out) = 0;
  // Bits per second this content needs; negative when it has no rate.
  virtual std::int64_t requiredBitrate() const = 0;
  // Milliseconds.
  virtual std::int64_t duration() const = 0;

  // Ends whatever still produces the content's data and returns once nothing
  // touches the content any more. Called on cancel and failure.
  virtual void stopStreams() {}
  // Removes data kept outside the file (temporary files) at once.
  virtual void discardData() {}
  // Ok, or why the content's data is not trustworthy (a failed temporary write).
  virtual Status dataStatus() const { return Status::Ok(); }

 private:
  int m_id = 0;
};
