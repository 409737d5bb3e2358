#include "engine/sources/aeAbstractDirectShowAVSource.h"

#include <cstdlib>

#include "engine/sources/DirectShowAudioSource.h"
#include "engine/sources/DirectShowVideoSource.h"
#include "platform/graph/CaptureGraphBuilder.h"
#include "platform/graph/FilterGraph.h"

aeAbstractDirectShowAVSource::aeAbstractDirectShowAVSource(aeEngineContext* context) : m_context(context) {}

aeAbstractDirectShowAVSource::~aeAbstractDirectShowAVSource() {
  if (m_graph) {
    m_graph->Stop();
    removeAllFilters(m_graph.get());
  }
  m_graph.reset();
  m_builder.reset();
  m_audioRenderer.reset();
  m_videoRenderer.reset();
}

void aeAbstractDirectShowAVSource::removeAllFilters(dsl::FilterGraph* graph) {
  bool removed = true;
  while (removed) {
    removed = false;
    for (dsl::BaseFilter* filter : graph->EnumFilters()) {
      if (dsl::Succeeded(graph->RemoveFilter(filter))) {
        removed = true;
        break;
      }
    }
  }
}

VideoSampleDistributor* aeAbstractDirectShowAVSource::videoDistributor() {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): asked without a renderer, a broken contract ends the process on purpose
  if (!m_videoRenderer) std::exit(1);
  return m_videoRenderer.get();
}

bool aeAbstractDirectShowAVSource::hasVideoRenderer() { return m_videoRenderer != nullptr; }

AudioSampleDistributor* aeAbstractDirectShowAVSource::audioDistributor() {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): asked without a renderer, a broken contract ends the process on purpose
  if (!m_audioRenderer) std::exit(1);
  return m_audioRenderer.get();
}

bool aeAbstractDirectShowAVSource::hasAudioRenderer() { return m_audioRenderer != nullptr; }

void aeAbstractDirectShowAVSource::createGraph() {
  if (m_builder) return;
  // Making the graph cannot fail here: it is a plain object, not a system
  // service that may be missing.
  m_graph = std::make_unique<dsl::FilterGraph>();
  m_builder = std::make_unique<dsl::CaptureGraphBuilder>();
  (void)m_builder->SetFiltergraph(m_graph.get());
}

bool aeAbstractDirectShowAVSource::addAndRender(dsl::BaseFilter* upstream, dsl::BaseRenderer* renderer,
                                                const char* name) {
  if (!m_graph || !renderer) return false;
  if (dsl::Failed(m_graph->AddFilter(renderer, name))) return false;
  // Without an upstream the renderer stays in the graph unconnected: the graph
  // still starts and ends it, so its encoders are not left waiting.
  if (!upstream) return false;
  return m_builder->RenderStream(nullptr, nullptr, upstream, nullptr, renderer) == dsl::S_OK;
}

void aeAbstractDirectShowAVSource::runOnce() {
  if (m_running.load()) return;
  if (!m_graphPrepared) prepareGraph();
  if (m_graphPrepared && m_graph) {
    m_graph->Run();
    m_running.store(true);
  }
}

void aeAbstractDirectShowAVSource::stopGraph() {
  if (m_graphPrepared && m_graph && m_running.load()) {
    m_graph->Stop();
    m_running.store(false);
  }
}

bool aeAbstractDirectShowAVSource::waitForCompletion(int64_t milliseconds) {
  if (!m_graph) return true;
  long code = 0;
  const dsl::HRESULT hr = m_graph->WaitForCompletion(milliseconds, &code);
  if (hr == dsl::E_ABORT) return false;
  stopGraph();
  if (code == dsl::EC_ERRORABORT) {
    // The failed branch ended its own renderer; the stop ended the others'
    // branches without ending their streams.
    if (m_videoRenderer) m_videoRenderer->EndOfStream();
    if (m_audioRenderer) m_audioRenderer->EndOfStream();
  }
  return true;
}

std::string aeAbstractDirectShowAVSource::graphFailure() const { return m_graph ? m_graph->GetErrorMessage() : ""; }
