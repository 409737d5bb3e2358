#include "platform/BaseFilter.h"

namespace dsl {

BaseFilter::~BaseFilter() {
  // A filter that goes while still in a graph must not leave the graph with a
  // dangling entry.
  if (GraphMembers* graph = m_graph.load()) graph->forget(this);
}

}  // namespace dsl
