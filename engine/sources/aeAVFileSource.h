#pragma once

#include <string>

#include "engine/sources/aeAVSource.h"
#include "frameWellCommon/Status.h"

namespace dsl {
struct ClipWindow;
}  // namespace dsl

// A source that decodes one media file, within an optional clip window.
class aeAVFileSource : public aeAVSource {
 public:
  // Opens and probes the file; an error when it cannot be read as media.
  // Building a source reads nothing; open() comes before any other call.
  virtual Status open() = 0;
  virtual bool hasVideoStream() = 0;
  virtual bool hasAudioStream() = 0;
  virtual std::string filePath() = 0;
  // The job's window (dsl::SourceClock::Window), set once before the source
  // is built into a graph.
  virtual void setWindow(const dsl::ClipWindow& window) = 0;
  virtual bool runsWithoutClock() = 0;
  virtual void setRunWithoutClock(bool withoutClock) = 0;
  // Audio-only jobs: the video comes from this file instead of the source's own.
  virtual void setBlackVideoFile(const std::string& path) = 0;
};
