#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/DsTypes.h"

namespace dsl {
class BaseFilter;
class CaptureFilter;
class CaptureGraphBuilder;
class FilterGraph;
class StreamConfig;
}  // namespace dsl

// The capture source's helpers over the platform's capture services: finding
// and listing devices, their settings pages, and taking graph branches down.
//
// Devices come from the platform's current device backend, in its order. The
// settings pages, crossbars, TV tuners and DV decoders that capture drivers
// may offer have no counterpart here: those routines find nothing and show
// nothing, which their callers treat as a part that is not there.
//
// Called on the thread that builds the capture graph.

// The device at `index` (1 = first) of the category (video or audio input);
// null when there is none or it does not open.
std::unique_ptr<dsl::CaptureFilter> findCaptureDevice(const dsl::Guid& category, int index);
// Replaces the list with the names of the category's devices, in order.
void enumerateDevices(const dsl::Guid& category, std::vector<std::string>* list);

// Each true when pages were shown.
bool showPropertyPages(const std::string& caption, dsl::BaseFilter* object);
bool showFilterPropertyPages(dsl::BaseFilter* filter);
bool showPinPropertyPages(dsl::StreamConfig* object, const std::string& caption);
bool showCrossbarPages(dsl::CaptureGraphBuilder* builder, dsl::BaseFilter* filter);
bool showTunerPages(dsl::CaptureGraphBuilder* builder, dsl::BaseFilter* filter);
bool showDvDecodeSize(dsl::FilterGraph* graph, int32_t value);

// Takes down everything downstream of the filter's connected outputs: the
// filters there leave the graph (those the graph owns are destroyed).
void removeDownstream(dsl::FilterGraph* graph, dsl::BaseFilter* filter);
bool hasVbiOrCaptionPin(dsl::CaptureGraphBuilder* builder, dsl::BaseFilter* filter);
// Whether the configuration's current format is other than plain video (a DV
// stream); false without a configuration.
bool isDvFormat(dsl::StreamConfig* config);
// The capture output's interfaces, interleaved first, then video; null when
// there is none.
void* findVideoCompression(dsl::CaptureGraphBuilder* builder, dsl::BaseFilter* filter);
dsl::StreamConfig* findVideoStreamConfig(dsl::CaptureGraphBuilder* builder, dsl::BaseFilter* filter);
dsl::StreamConfig* findAudioStreamConfig(dsl::CaptureGraphBuilder* builder, dsl::BaseFilter* filter);
// Takes every pending graph event without waiting. No caller in the program.
void drainGraphEvents(dsl::FilterGraph* graph);
