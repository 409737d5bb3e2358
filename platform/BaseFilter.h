#pragma once

#include <atomic>
#include <string>

namespace dsl {

class BaseFilter;
class FilterGraph;

// What a filter tells the graph it sits in (FilterGraph): that a renderer's
// stream ended, and that a filter goes while still in it. The filters know the
// graph only through it, so that the graph's files and theirs never include
// each other.
class GraphMembers {
 public:
  virtual void rendererEnded(const BaseFilter* renderer) = 0;
  virtual void forget(BaseFilter* filter) = 0;

 protected:
  ~GraphMembers() = default;
};

// Anything that can sit in a FilterGraph under a name: a source, a renderer of
// the engine's or the graph's own Null Renderer.
//
// A filter belongs to whoever made it, unless it was handed to the graph as a
// std::unique_ptr; the graph only records its membership here. Membership
// changes while the graph is stopped; streaming threads read it.
class BaseFilter {
 public:
  explicit BaseFilter(std::string objectName) : m_objectName(std::move(objectName)) {}
  BaseFilter(const BaseFilter&) = delete;
  BaseFilter& operator=(const BaseFilter&) = delete;
  virtual ~BaseFilter();

  const std::string& objectName() const { return m_objectName; }
  // The name under which the graph holds the filter; empty outside a graph.
  const std::string& graphName() const { return m_graphName; }
  GraphMembers* graph() const { return m_graph.load(); }

 private:
  friend class FilterGraph;
  void joinGraph(GraphMembers* graph, const std::string& name) {
    m_graphName = name;
    m_graph.store(graph);
  }
  void leaveGraph() {
    m_graph.store(nullptr);
    m_graphName.clear();
  }

  std::string m_objectName;
  std::string m_graphName;
  std::atomic<GraphMembers*> m_graph{nullptr};
};

}  // namespace dsl
