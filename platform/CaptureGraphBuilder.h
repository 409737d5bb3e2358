#pragma once

#include "platform/DsTypes.h"

namespace dsl {

class BaseFilter;
class FilterGraph;

// Connects a source's streams to sinks in a FilterGraph.
//
// RenderStream takes the source's first unconnected stream (of the given major
// type, when one is given) that the sink takes: a Null Renderer takes any
// stream as it is; a renderer is offered the stream's decoded types in order
// and the first it accepts connects. A stream whose decoder does not open
// cannot reach a renderer. Pin categories belong to capture devices, which a
// file has none of: a category gives E_FAIL. Same threading as graph building.
class CaptureGraphBuilder {
 public:
  HRESULT SetFiltergraph(FilterGraph* graph);
  HRESULT GetFiltergraph(FilterGraph** graph) const;
  HRESULT RenderStream(const Guid* category, const Guid* type, BaseFilter* source, BaseFilter* intermediate,
                       BaseFilter* sink);

 private:
  FilterGraph* m_graph = nullptr;
};

}  // namespace dsl
