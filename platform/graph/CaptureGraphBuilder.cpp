/*
 * Connects sources to renderers inside the graph given to SetFiltergraph. RenderStream sends a
 * capture device to renderCapture, which picks a free output pin, falls back on a sound tee, and
 * makes the default picture or sound renderer when no sink is given; a file source connects one
 * unconnected stream of the asked major type to a sink already in the graph. Each connection uses
 * the first offered media type the renderer accepts with S_OK. FindPin and FindInterface only look
 * up a capture device's output pins.
 */
#include "platform/graph/CaptureGraphBuilder.h"

#include <memory>

#include "platform/BaseRenderer.h"
#include "platform/capture/CaptureFilter.h"
#include "platform/decoding/SourceFilter.h"
#include "platform/graph/AudioRenderer.h"
#include "platform/graph/FilterGraph.h"
#include "platform/graph/NullRenderer.h"
#include "platform/graph/VideoRenderer.h"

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
  // Capture devices are taken first: they may name a category and leave the sink null, which the
  // file path below rejects; neither path accepts an intermediate filter.
  if (auto* device = dynamic_cast<CaptureFilter*>(source)) {
    if (intermediate) return E_FAIL;
    return renderCapture(category, type, device, sink);
  }
  if (!source || !sink) return E_POINTER;
  if (category || intermediate) return E_FAIL;
  auto* file = dynamic_cast<SourceFilter*>(source);
  if (!file || !m_graph->contains(file) || !m_graph->contains(sink)) return E_INVALIDARG;
  if (m_graph->isSinkConnected(sink)) return VFW_E_ALREADY_CONNECTED;

  auto* renderer = dynamic_cast<BaseRenderer*>(sink);
  const bool nullSink = dynamic_cast<NullRenderer*>(sink) != nullptr;
  if (!renderer && !nullSink) return E_INVALIDARG;

  const auto& streams = file->streams();
  for (size_t i = 0; i < streams.size(); ++i) {
    // Connected streams are skipped, so repeated calls connect a file's streams one at a time; a
    // renderer that accepts none of a stream's offers lets the loop go on to the next stream.
    if (file->isConnected(i)) continue;
    if (type && *type != (streams[i].video ? MEDIATYPE_Video : MEDIATYPE_Audio)) continue;
    // A null renderer takes anything, so only the major type is set and no offer is checked.
    if (nullSink) {
      MediaType any;
      any.majortype = streams[i].video ? MEDIATYPE_Video : MEDIATYPE_Audio;
      return m_graph->connect(file, i, sink, any);
    }
    for (const MediaType& offer : file->offers(i)) {
      if (renderer->CheckMediaType(offer) == S_OK) return m_graph->connect(file, i, sink, offer);
    }
  }
  return E_FAIL;
}

HRESULT CaptureGraphBuilder::renderCapture(const Guid* category, const Guid* type, CaptureFilter* source,
                                           BaseFilter* sink) {
  if (!m_graph->contains(source) || (sink && !m_graph->contains(sink))) return E_INVALIDARG;
  const Guid* wanted = category ? category : &PIN_CATEGORY_CAPTURE;
  CapturePin* pin = source->findPin(wanted, type, true, 0);
  // The tee is tried only when the builder chooses the renderer; with a sink given, a taken
  // capture pin is reported instead.
  if (!pin && !sink) pin = soundTee(wanted, type, source);
  // Tells a matching pin that is already connected apart from no matching pin at all.
  if (!pin) return source->findPin(wanted, type, false, 0) ? VFW_E_ALREADY_CONNECTED : E_FAIL;

  BaseFilter* target = sink;
  std::unique_ptr<BaseRenderer> made;
  const char* madeName = nullptr;
  if (!target) {
    // The graph's default renderers: the picture's and the sound's.
    if (pin->majorType() == MEDIATYPE_Video) {
      made = std::make_unique<VideoRenderer>();
      madeName = "Video Renderer";
    } else if (pin->majorType() == MEDIATYPE_Audio) {
      made = std::make_unique<AudioRenderer>();
      madeName = "Audio Renderer";
    } else {
      return E_FAIL;
    }
    target = made.get();
  }
  auto* renderer = dynamic_cast<BaseRenderer*>(target);
  if (!renderer) return E_INVALIDARG;
  // A renderer made here is new, so only a given sink is checked for an existing connection.
  if (!made && m_graph->isSinkConnected(target)) return VFW_E_ALREADY_CONNECTED;
  for (const MediaType& offer : source->offers(pin)) {
    if (renderer->CheckMediaType(offer) != S_OK) continue;
    if (made) {
      // The made renderer is added only once some offer suits it, so a renderer that accepts
      // nothing is never put in the graph; target still holds its raw pointer for connectPin.
      HRESULT hr = m_graph->AddFilter(std::unique_ptr<BaseFilter>(std::move(made)), madeName);
      if (Failed(hr)) return hr;
    }
    const HRESULT hr = m_graph->connectPin(pin, target, offer);
    if (Failed(hr)) return hr;
    pin->setConnectedType(offer);
    // A pin with a tee source reports VFW_S_NOPREVIEWPIN, a success code, rather than S_OK.
    return pin->teeSource() ? VFW_S_NOPREVIEWPIN : S_OK;
  }
  return E_FAIL;
}

CapturePin* CaptureGraphBuilder::soundTee(const Guid* category, const Guid* type, CaptureFilter* source) {
  if (!type || *type != MEDIATYPE_Audio) return nullptr;
  CapturePin* capture = source->findPin(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio, false, 0);
  // A free capture output would have been found: a tee is for a preview, or
  // for sound whose capture output is taken.
  if (!capture || (*category == PIN_CATEGORY_CAPTURE && !capture->isConnected())) return nullptr;
  CapturePin* tee = source->teeOf(capture);
  return tee && !tee->isConnected() ? tee : nullptr;
}

HRESULT CaptureGraphBuilder::FindPin(BaseFilter* filter, PinDirection direction, const Guid* category, const Guid* type,
                                     bool unconnected, int index, CapturePin** pin) {
  if (!pin) return E_POINTER;
  *pin = nullptr;
  auto* device = dynamic_cast<CaptureFilter*>(filter);
  // Outputs only: renderers take what they are given and name no pins.
  if (!device || direction != PinDirection::Output || index < 0) return VFW_E_NOT_FOUND;
  *pin = device->findPin(category, type, unconnected, index);
  return *pin ? S_OK : VFW_E_NOT_FOUND;
}

HRESULT CaptureGraphBuilder::FindInterface(const Guid* category, const Guid* type, BaseFilter* filter, const Guid& iid,
                                           void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!filter) return E_POINTER;
  auto* device = dynamic_cast<CaptureFilter*>(filter);
  // Only IAMStreamConfig is offered, and never for a LOOK_UPSTREAM_ONLY search.
  if (!device || iid != IID_IAMStreamConfig || (category && *category == LOOK_UPSTREAM_ONLY)) return E_NOINTERFACE;
  CapturePin* pin = device->findPin(category, type, false, 0);
  if (!pin) return E_NOINTERFACE;
  *out = static_cast<StreamConfig*>(pin);
  return S_OK;
}

}  // namespace dsl
