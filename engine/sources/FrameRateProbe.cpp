/*
 * Measures a file's video frame rate by playing it once through a graph whose video branch ends in
 * a DirectShowVideoSource in counting mode and whose other branch ends in a null renderer.
 * measure() builds that graph, runs it with no sync source for at most the time limit, then
 * divides the frames counted by the span their stamps cover. frameRate() rounds the result down to
 * a half. Each probe measures once; Measure() wraps construction and that call.
 */
#include "engine/sources/FrameRateProbe.h"

#include <algorithm>
#include <cmath>

#include "engine/sources/DirectShowVideoSource.h"
#include "engine/sources/aeAbstractDirectShowAVSource.h"
#include "platform/decoding/SourceClock.h"
#include "platform/graph/CaptureGraphBuilder.h"
#include "platform/graph/FilterGraph.h"
#include "platform/graph/NullRenderer.h"

FrameRateProbe::FrameRateProbe(aeEngineContext* context, std::string path, int64_t timeLimitMs, int32_t firstStreamKind)
    : m_context(context), m_path(std::move(path)), m_timeLimitMs(timeLimitMs), m_firstStreamKind(firstStreamKind) {
  m_graph = std::make_unique<dsl::FilterGraph>();
  m_builder = std::make_unique<dsl::CaptureGraphBuilder>();
  (void)m_builder->SetFiltergraph(m_graph.get());
}

double FrameRateProbe::Measure(aeEngineContext* context, const std::string& path, int64_t timeLimitMs,
                               int32_t firstStreamKind) {
  FrameRateProbe probe(context, path, timeLimitMs, firstStreamKind);
  // A failed measure gives 0, the same answer as a file with nothing counted.
  return probe.measure().ok() ? probe.measuredRate() : 0.0;
}

Status FrameRateProbe::measure() {
  // The counter exists only after a first call, so a second call is refused rather than reusing a
  // graph already built.
  if (m_counter) return Status::Error("The frame rate of \"" + m_path + "\" was measured already.");
  m_counter = std::make_unique<DirectShowVideoSource>(m_context);
  m_counter->enableCounting();
  m_counter->setFrameRate(dsl::SourceClock::kDefaultFrameRate);

  dsl::BaseFilter* source = nullptr;
  if (dsl::Failed(m_graph->AddSourceFilter(m_path, "Source", &source))) {
    m_counter->EndOfStream();
    return Status::Error("The source file \"" + m_path + "\" cannot be opened as a media file.");
  }
  auto null = std::make_unique<dsl::NullRenderer>();
  dsl::BaseFilter* nullSink = null.get();
  auto renderInto = [&](dsl::BaseFilter* sink) {
    if (source) (void)m_builder->RenderStream(nullptr, nullptr, source, nullptr, sink);
  };
  // With firstStreamKind 1 (video first), the counter is connected before the null renderer; any
  // other value connects the null renderer first.
  if (m_firstStreamKind == 1) {
    (void)m_graph->AddFilter(m_counter.get(), "Video Source");
    renderInto(m_counter.get());
    (void)m_graph->AddFilter(std::move(null), "Null Renderer");
    renderInto(nullSink);
  } else {
    (void)m_graph->AddFilter(std::move(null), "Null Renderer");
    renderInto(nullSink);
    (void)m_graph->AddFilter(m_counter.get(), "Video Source");
    renderInto(m_counter.get());
  }

  (void)m_graph->SetSyncSource(nullptr);
  (void)m_graph->Run();
  long code = 0;
  (void)m_graph->WaitForCompletion(m_timeLimitMs, &code);
  (void)m_graph->Stop();
  m_counter->EndOfStream();

  // Counted from the first frame's start, not from 0: a video that starts a
  // little after the sound would otherwise measure slow. Nothing counted gives
  // no rate, not a division by zero.
  const int64_t span = m_counter->lastCountedTime() - std::max<int64_t>(0, m_counter->firstCountedTime());
  m_rate = span > 0 ? m_counter->frameCount() / dsl::SourceClock::ToSeconds(span) : 0.0;
  return Status::Ok();
}

FrameRateProbe::~FrameRateProbe() {
  // The counter is in the graph by pointer while this probe owns it, so every filter leaves the
  // graph before the counter is released.
  m_graph->Stop();
  aeAbstractDirectShowAVSource::removeAllFilters(m_graph.get());
  m_graph.reset();
  m_builder.reset();
  m_counter.reset();
}

double FrameRateProbe::frameRate() const { return roundToHalf(m_rate); }

double FrameRateProbe::roundToHalf(double rate) {
  if (!std::isfinite(rate) || rate <= 0.0) return 0.0;
  const double whole = std::trunc(rate);
  // For example, 29.97 has whole part 29 and fraction 0.97 ≥ 0.25, giving 29.5, while 25.1 has
  // fraction 0.1, giving 25.
  if (rate != whole) rate = rate - whole >= 0.25 ? whole + 0.5 : whole;
  return rate;
}
