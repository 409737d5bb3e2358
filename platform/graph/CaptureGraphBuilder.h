#pragma once

#include "platform/capture/CaptureTypes.h"

namespace dsl {

class BaseFilter;
class CaptureFilter;
class CapturePin;
class FilterGraph;

// Connects a source's streams to sinks in a FilterGraph.
//
// RenderStream takes the source's first unconnected stream (of the given major
// type, when one is given) that the sink takes: a Null Renderer takes any
// stream as it is; a renderer is offered the stream's decoded types in order
// and the first it accepts connects. A stream whose decoder does not open
// cannot reach a renderer. Pin categories belong to capture devices, which a
// file has none of: for a file a category gives E_FAIL.
//
// For a capture filter RenderStream takes the first unconnected output of the
// category (the capture pin when none is given) and major type; with no sink
// it puts in the graph's own renderer: "Video Renderer" for pictures, "Audio
// Renderer" (the default sound output) for sound. No device has an output of
// its own for a preview of its sound, so sound rendered with no sink as a
// preview, or from a capture output already taken, goes through a tee of the
// capture output (the same samples, in the type that output was connected
// with) and the answer is VFW_S_NOPREVIEWPIN. FindPin and FindInterface look at
// a capture filter's outputs; the only interface found is the stream
// configuration (IID_IAMStreamConfig) of a capture or preview output: the
// others are driver features with no counterpart here (E_NOINTERFACE). Same
// threading as graph building.
class CaptureGraphBuilder {
 public:
  HRESULT SetFiltergraph(FilterGraph* graph);
  HRESULT GetFiltergraph(FilterGraph** graph) const;
  HRESULT RenderStream(const Guid* category, const Guid* type, BaseFilter* source, BaseFilter* intermediate,
                       BaseFilter* sink);
  // The `index`-th output pin of the filter with the category and major type
  // (either may be null for any); VFW_E_NOT_FOUND when there is none.
  HRESULT FindPin(BaseFilter* filter, PinDirection direction, const Guid* category, const Guid* type, bool unconnected,
                  int index, CapturePin** pin);
  // `out` receives a StreamConfig* for IID_IAMStreamConfig.
  HRESULT FindInterface(const Guid* category, const Guid* type, BaseFilter* filter, const Guid& iid, void** out);

 private:
  HRESULT renderCapture(const Guid* category, const Guid* type, CaptureFilter* source, BaseFilter* sink);
  // The free tee for a sound preview of the source, or null.
  CapturePin* soundTee(const Guid* category, const Guid* type, CaptureFilter* source);

  FilterGraph* m_graph = nullptr;
};

}  // namespace dsl
