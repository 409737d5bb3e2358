#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/container/HFrameAVContentBase.h"

class IOutputStream;
class SeekIndexContent;
class aeFileOutputStream;

// One stream profile's interleaved Ogg stream as a content. From construction
// on, the profile's stream manager writes the pages through a crx stream (keyed
// with the content key) into a temporary file below the given directory;
// copyData moves those bytes into the HFrame file and removes the temporary
// file. The temporary file never outlives the content, and where the file
// system allows it has no name at all, so not even a killed process leaves it
// behind (see aeFileOutputStream's temporary form).
class HFrameAVContent : public HFrameAVContentBase {
 public:
  HFrameAVContent(AVContentEncoder* encoder, const std::string& temporaryDirectory);
  ~HFrameAVContent() override;

  // The temporary file's name; empty while it has none.
  const std::string& temporaryPath() const;
  // Hears the first failure to write the temporary data, as it happens.
  void setFailureListener(std::function<void(const Status&)> listener);
  // The seek index content made by addSeekIndex (owned by the writer), or nullptr.
  SeekIndexContent* seekIndexContent() const { return m_seekIndexContent; }

  void startStreams() override;
  bool waitClosedFor(std::int64_t milliseconds) override;
  void addSeekIndex(HFrameWriterBase& writer) override;
  void setId(int id) override;
  std::int64_t dataSize() const override;
  Status copyData(IOutputStream& out) override;
  void stopStreams() override;
  void discardData() override;
  Status dataStatus() const override;

 private:
  SeekIndexContent* m_seekIndexContent = nullptr;  // owned by the writer's list
  std::unique_ptr<aeFileOutputStream> m_temporaryFile;
  std::unique_ptr<IOutputStream> m_cryptStream;
};
