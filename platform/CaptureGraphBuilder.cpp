/*
 * Connects one stream of a file source to a sink already in the builder's graph. RenderStream
 * first checks the graph, the two filters and their membership. It then walks the source's streams
 * in file order. It connects the first unconnected stream of the asked major type that the sink
 * accepts.
 */
#include "platform/CaptureGraphBuilder.h"

#include "platform/BaseRenderer.h"
#include "platform/FilterGraph.h"
#include "platform/NullRenderer.h"
#include "platform/SourceFilter.h"

namespace dsl {

HRESULT CaptureGraphBuilder::SetFiltergraph(FilterGraph* graph) {
  if (!graph) return E_POINTER;
  m_graph = graph;
  return S_OK;
}

HRESULT CaptureGraphBuilder::GetFiltergraph(FilterGraph** graph) const {
  if (!graph) return E_POINTER;
  *graph = m_graph;
  return m_graph ? S_OK : E_FAIL;
}

HRESULT CaptureGraphBuilder::RenderStream(const Guid* category, const Guid* type, BaseFilter* source,
                                          BaseFilter* intermediate, BaseFilter* sink) {
  if (!m_graph) return E_FAIL;
  if (!source || !sink) return E_POINTER;
  // Categories and intermediate filters are refused: only a direct source-to-sink connection is
  // made.
  if (category || intermediate) return E_FAIL;
  auto* file = dynamic_cast<SourceFilter*>(source);
  if (!file || !m_graph->contains(file) || !m_graph->contains(sink)) return E_INVALIDARG;
  if (m_graph->isSinkConnected(sink)) return VFW_E_ALREADY_CONNECTED;

  auto* renderer = dynamic_cast<BaseRenderer*>(sink);
  const bool nullSink = dynamic_cast<NullRenderer*>(sink) != nullptr;
  // Only a renderer or the Null Renderer can take a stream.
  if (!renderer && !nullSink) return E_INVALIDARG;

  const auto& streams = file->streams();
  for (size_t i = 0; i < streams.size(); ++i) {
    if (file->isConnected(i)) continue;
    if (type && *type != (streams[i].video ? MEDIATYPE_Video : MEDIATYPE_Audio)) continue;
    // The Null Renderer takes the first matching stream without negotiation, with a type holding
    // only the major type.
    if (nullSink) {
      MediaType any;
      any.majortype = streams[i].video ? MEDIATYPE_Video : MEDIATYPE_Audio;
      return m_graph->connect(file, i, sink, any);
    }
    // Offers are tried in order. The first one CheckMediaType accepts with S_OK is connected, and
    // a refusal moves on to the next offer, then to the next stream.
    for (const MediaType& offer : file->offers(i)) {
      if (renderer->CheckMediaType(offer) == S_OK) return m_graph->connect(file, i, sink, offer);
    }
  }
  // Also the result when every stream is connected, of another type, or refused.
  return E_FAIL;
}

}  // namespace dsl
