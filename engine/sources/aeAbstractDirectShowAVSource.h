#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "engine/runtime/aeLogger.h"

namespace dsl {
class BaseFilter;
class BaseRenderer;
class CaptureGraphBuilder;
class FilterGraph;
}  // namespace dsl

class AudioSampleDistributor;
class DirectShowAudioSource;
class DirectShowVideoSource;
class VideoSampleDistributor;
class aeEngineContext;

// The graph side that every source shares: the media graph with its builder,
// the two renderers (owned; absent ones are null) and the running state.
//
// runOnce builds the graph once (prepareGraph) and runs it; stopGraph stops a
// running graph; waitForCompletion waits until the graph reports completion or
// is stopped, then stops it. stopGraph and waitForCompletion may be called from
// any thread and any number of times; the graph's stop wakes every waiter.
class aeAbstractDirectShowAVSource {
 public:
  explicit aeAbstractDirectShowAVSource(aeEngineContext* context);
  aeAbstractDirectShowAVSource(const aeAbstractDirectShowAVSource&) = delete;
  aeAbstractDirectShowAVSource& operator=(const aeAbstractDirectShowAVSource&) = delete;
  virtual ~aeAbstractDirectShowAVSource();

  virtual void prepareGraph() = 0;
  // A missing renderer's distributor ends the process, on purpose: no caller
  // can go on without it.
  virtual VideoSampleDistributor* videoDistributor();
  virtual bool hasVideoRenderer();
  virtual AudioSampleDistributor* audioDistributor();
  virtual bool hasAudioRenderer();

  // The renderers themselves, for the sources and tests; null when absent.
  DirectShowVideoSource* videoRenderer() const { return m_videoRenderer.get(); }
  DirectShowAudioSource* audioRenderer() const { return m_audioRenderer.get(); }

  // The first stream failure of the run ("" when none): what the graph's
  // branches could not read or decode.
  std::string graphFailure() const;

  // Removes every filter from a graph, restarting the walk after each removal.
  static void removeAllFilters(dsl::FilterGraph* graph);

 protected:
  // Once: the graph and a builder bound to it.
  void createGraph();
  // Adds the renderer under the name and connects the upstream's next stream
  // to it; true when that connected.
  bool addAndRender(dsl::BaseFilter* upstream, dsl::BaseRenderer* renderer, const char* name);
  void runOnce();
  void stopGraph();
  // milliseconds < 0: no limit. True once the graph completed, failed or was
  // stopped. A failure stops the graph and ends both renderers' streams, so
  // no encoder waits for samples that will never come.
  bool waitForCompletion(int64_t milliseconds);

  bool m_runWithoutClock = false;
  std::unique_ptr<dsl::FilterGraph> m_graph;
  std::unique_ptr<DirectShowVideoSource> m_videoRenderer;
  std::unique_ptr<DirectShowAudioSource> m_audioRenderer;
  bool m_graphPrepared = false;
  std::unique_ptr<dsl::CaptureGraphBuilder> m_builder;
  aeEngineContext* m_context;
  std::atomic<bool> m_running{false};
  aeLogger m_logger{"aeAbstractDirectShowAVSource"};
};
