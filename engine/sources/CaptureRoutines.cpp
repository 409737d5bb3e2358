/*
 * Wraps the platform's capture backend and graph builder in free functions that the capture source
 * calls while it builds its graph. Device lookup and listing both go through devicesOf, so the
 * 1-based index given to findCaptureDevice matches the position in the list that enumerateDevices
 * fills. Interface lookups on the capture output go through findOnCapturePin, which tries the
 * interleaved type before plain video. The page-showing routines display nothing, and the graph
 * routines return quietly on null arguments.
 */
#include "engine/sources/CaptureRoutines.h"

#include <algorithm>

#include "platform/MediaType.h"
#include "platform/capture/CaptureDeviceBackend.h"
#include "platform/capture/CaptureFilter.h"
#include "platform/capture/CaptureTypes.h"
#include "platform/graph/CaptureGraphBuilder.h"
#include "platform/graph/FilterGraph.h"

namespace {

// The category's devices as the user sees them listed: a device without a name
// cannot be chosen, so it has no place in the numbering either.
std::vector<dsl::CaptureDevice> devicesOf(const dsl::Guid& category) {
  using Kind = dsl::CaptureDeviceBackend::Kind;
  std::vector<dsl::CaptureDevice> devices;
  // A category other than the two input categories leaves the list empty, so both callers find or
  // list nothing.
  if (category == dsl::CLSID_VideoInputDeviceCategory)
    devices = dsl::CaptureDeviceBackend::Current()->list(Kind::Video);
  if (category == dsl::CLSID_AudioInputDeviceCategory)
    devices = dsl::CaptureDeviceBackend::Current()->list(Kind::Audio);
  // Nameless devices are dropped before numbering: with devices A, unnamed, B, index 2 selects B.
  devices.erase(std::remove_if(devices.begin(), devices.end(),
                               [](const dsl::CaptureDevice& device) { return device.name.empty(); }),
                devices.end());
  return devices;
}

// The interface a capture output offers, interleaved first, then video.
void* findOnCapturePin(dsl::CaptureGraphBuilder* builder, dsl::BaseFilter* filter, const dsl::Guid& iid) {
  if (!builder || !filter) return nullptr;
  void* found = nullptr;
  // The first type whose lookup succeeds with a non-null result wins; a success that yields null
  // falls through to the next type.
  for (const dsl::Guid* type : {&dsl::MEDIATYPE_Interleaved, &dsl::MEDIATYPE_Video}) {
    if (dsl::Succeeded(builder->FindInterface(&dsl::PIN_CATEGORY_CAPTURE, type, filter, iid, &found)) && found)
      return found;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<dsl::CaptureFilter> findCaptureDevice(const dsl::Guid& category, int index) {
  // Zero or a negative index is refused before the backend is asked; with three devices, index 3
  // maps to devices[2] and index 4 returns null.
  if (index < 1) return nullptr;
  const std::vector<dsl::CaptureDevice> devices = devicesOf(category);
  if (static_cast<size_t>(index) > devices.size()) return nullptr;
  std::unique_ptr<dsl::CaptureFilter> filter;
  if (dsl::Failed(dsl::CaptureFilter::Create(devices[static_cast<size_t>(index) - 1], &filter))) return nullptr;
  return filter;
}

void enumerateDevices(const dsl::Guid& category, std::vector<std::string>* list) {
  if (!list) return;
  // The list is cleared first, so a category with no devices leaves it empty rather than holding
  // old names.
  list->clear();
  for (const dsl::CaptureDevice& device : devicesOf(category)) list->push_back(device.name);
}

// No filter here has property pages: nothing asks for them.
bool showPropertyPages(const std::string& /*caption*/, dsl::BaseFilter* /*object*/) { return false; }

bool showFilterPropertyPages(dsl::BaseFilter* filter) {
  if (!filter) return false;
  return showPropertyPages(filter->objectName(), filter);
}

bool showPinPropertyPages(dsl::StreamConfig* /*object*/, const std::string& /*caption*/) { return false; }

bool showCrossbarPages(dsl::CaptureGraphBuilder* builder, dsl::BaseFilter* filter) {
  void* crossbar = nullptr;
  if (!builder || !filter ||
      dsl::Failed(builder->FindInterface(&dsl::LOOK_UPSTREAM_ONLY, nullptr, filter, dsl::IID_IAMCrossbar, &crossbar)))
    return false;
  return crossbar != nullptr;
}

bool showTunerPages(dsl::CaptureGraphBuilder* builder, dsl::BaseFilter* filter) {
  return findOnCapturePin(builder, filter, dsl::IID_IAMTVTuner) != nullptr;
}

bool showDvDecodeSize(dsl::FilterGraph* graph, int32_t /*value*/) {
  dsl::BaseFilter* decoder = nullptr;
  // The decoder is found by its filter name in the graph; the value argument plays no part.
  if (!graph || dsl::Failed(graph->FindFilterByName("DV Video Decoder", &decoder))) return false;
  return showPropertyPages("DV Decode Size", decoder);
}

void removeDownstream(dsl::FilterGraph* graph, dsl::BaseFilter* filter) {
  auto* device = dynamic_cast<dsl::CaptureFilter*>(filter);
  if (!graph || !device) return;
  for (const auto& pin : device->pins()) {
    dsl::BaseFilter* peer = graph->connectedTo(pin.get());
    if (!peer) continue;
    // Recursing before the disconnect removes the peer's own downstream first, so the graph is
    // taken down from the far end inward; the cast at the top ends the descent at any peer that is
    // not a CaptureFilter.
    removeDownstream(graph, peer);
    (void)graph->Disconnect(pin.get());
    (void)graph->RemoveFilter(peer);
  }
}

bool hasVbiOrCaptionPin(dsl::CaptureGraphBuilder* builder, dsl::BaseFilter* filter) {
  if (!builder || !filter) return false;
  dsl::CapturePin* pin = nullptr;
  for (const dsl::Guid* category : {&dsl::PIN_CATEGORY_VBI, &dsl::PIN_CATEGORY_CC}) {
    // Either category on any output returns true; the pin that was found is not kept.
    if (dsl::Succeeded(builder->FindPin(filter, dsl::PinDirection::Output, category, nullptr, false, 0, &pin)))
      return true;
  }
  return false;
}

bool isDvFormat(dsl::StreamConfig* config) {
  if (!config) return false;
  dsl::MediaType format;
  if (dsl::Failed(config->GetFormat(&format))) return false;
  // Any major type other than video, such as interleaved, counts as DV; a failed format query
  // counts as not DV.
  return format.majortype != dsl::MEDIATYPE_Video;
}

void* findVideoCompression(dsl::CaptureGraphBuilder* builder, dsl::BaseFilter* filter) {
  return findOnCapturePin(builder, filter, dsl::IID_IAMVideoCompression);
}

dsl::StreamConfig* findVideoStreamConfig(dsl::CaptureGraphBuilder* builder, dsl::BaseFilter* filter) {
  return static_cast<dsl::StreamConfig*>(findOnCapturePin(builder, filter, dsl::IID_IAMStreamConfig));
}

dsl::StreamConfig* findAudioStreamConfig(dsl::CaptureGraphBuilder* builder, dsl::BaseFilter* filter) {
  void* found = nullptr;
  if (!builder || !filter ||
      dsl::Failed(builder->FindInterface(&dsl::PIN_CATEGORY_CAPTURE, &dsl::MEDIATYPE_Audio, filter,
                                         dsl::IID_IAMStreamConfig, &found)))
    return nullptr;
  return static_cast<dsl::StreamConfig*>(found);
}

void drainGraphEvents(dsl::FilterGraph* graph) {
  if (!graph) return;
  long code = 0;
  // The graph keeps no queue beyond its completion state: a look without
  // waiting takes it.
  (void)graph->WaitForCompletion(0, &code);
}
