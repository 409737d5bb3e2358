#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frameWellCommon/Status.h"

namespace dsl {
class CaptureGraphBuilder;
class FilterGraph;
}  // namespace dsl

class DirectShowVideoSource;
class aeEngineContext;

// Measures a file's frame rate when the file states none: measure() runs the
// file's video into a counting renderer, unclocked, for at most the time
// limit, and divides the frames counted by the stop time of the last one.
// Building one reads nothing. Works on the calling thread (and the graph's
// streaming thread while it runs).
class FrameRateProbe {
 public:
  // firstStreamKind: 1 when the file's first stream is video, else 0 or -1.
  FrameRateProbe(aeEngineContext* context, std::string path, int64_t timeLimitMs, int32_t firstStreamKind);
  FrameRateProbe(const FrameRateProbe&) = delete;
  FrameRateProbe& operator=(const FrameRateProbe&) = delete;
  ~FrameRateProbe();

  // Runs the file's video to count its frames; an error when the file cannot
  // be opened as media. Once per probe.
  Status measure();
  // measure()'s rate, 0 when it failed: what the file source and the probe
  // ask for.
  static double Measure(aeEngineContext* context, const std::string& path, int64_t timeLimitMs,
                        int32_t firstStreamKind);

  // Brought to a whole or half frame per second: 29.97 gives 29.5, 25.2 gives
  // 25.0, 12.3 gives 12.5. 0 when no frame was counted. Neither the probe nor
  // the file source times video by it: a rate rounded so coarsely drifts
  // against the sound; both take measuredRate() (SourceLimits).
  double frameRate() const;
  // Frames per second as measured; 0 when no frame was counted.
  double measuredRate() const { return m_rate; }
  // The display rounding of frameRate, for any rate.
  static double roundToHalf(double rate);

 private:
  aeEngineContext* m_context;
  std::unique_ptr<dsl::FilterGraph> m_graph;
  std::unique_ptr<dsl::CaptureGraphBuilder> m_builder;
  std::string m_path;
  int64_t m_timeLimitMs;
  int32_t m_firstStreamKind;
  double m_rate = 0.0;
  std::unique_ptr<DirectShowVideoSource> m_counter;
};
