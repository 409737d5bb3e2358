/*
 * Keeps the graph's filters, each under a unique name and either owned by the graph or borrowed,
 * and records two kinds of connection: a source filter's stream to a sink, and a capture pin to a
 * sink. Adding, removing and connecting refuse while running and work under m_filtersLock, while
 * run state, completion, error and window sit under m_stateLock, and m_runLock keeps Run and Stop
 * apart. Run copies the connections, builds one streaming branch per file or black connection and
 * one per capture device, then starts them all. Branches report failures through branchFailed,
 * renderers report their ends through rendererEnded, and the run completes when its pending set
 * empties; Stop aborts and joins the branches and wakes any WaitForCompletion.
 */
#include "platform/graph/FilterGraph.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/BaseRenderer.h"
#include "platform/capture/CaptureFilter.h"
#include "platform/capture/CaptureStreamBranch.h"
#include "platform/decoding/AvInput.h"
#include "platform/decoding/BlackStreamBranch.h"
#include "platform/decoding/FileStreamBranch.h"
#include "platform/decoding/SourceFilter.h"
#include "platform/graph/NullRenderer.h"

namespace dsl {

FilterGraph::FilterGraph() = default;

FilterGraph::~FilterGraph() {
  // Stopped first so that no branch is still streaming into a renderer while the entries are taken
  // apart.
  Stop();
  std::vector<Entry> entries;
  {
    std::lock_guard<std::mutex> guard(m_filtersLock);
    // Entries are moved out under the lock; leaveGraph runs after it is released, and owned
    // filters are destroyed with the local vector as the destructor returns.
    entries.swap(m_entries);
    m_connections.clear();
    m_pinConnections.clear();
  }
  for (Entry& entry : entries) entry.filter->leaveGraph();
}

// Reads m_entries without locking, so the caller must hold m_filtersLock, as addEntry does.
// Example: with "Renderer" and "Renderer 0001" taken, n=1 is taken and n=2 gives "Renderer 0002".
std::string FilterGraph::uniqueName(const std::string& name) const {
  auto taken = [&](const std::string& candidate) {
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.name == candidate; });
  };
  if (!taken(name)) return name;
  for (int n = 1;; ++n) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, " %04d", n);
    if (!taken(name + suffix)) return name + suffix;
  }
}

// `owned` is null for a filter added by pointer. On any failure an owned filter is destroyed here
// along with `owned`.
HRESULT FilterGraph::addEntry(BaseFilter* filter, std::unique_ptr<BaseFilter> owned, const std::string& name) {
  if (!filter) return E_POINTER;
  if (isRunning()) return VFW_E_WRONG_STATE;
  std::lock_guard<std::mutex> guard(m_filtersLock);
  // A filter already in any graph, this one included, is refused; this is checked under the lock,
  // together with the push.
  if (filter->graph()) return E_INVALIDARG;
  const std::string unique = uniqueName(name);
  filter->joinGraph(this, unique);
  m_entries.push_back(Entry{unique, filter, std::move(owned)});
  return S_OK;
}

HRESULT FilterGraph::AddFilter(BaseFilter* filter, const std::string& name) { return addEntry(filter, nullptr, name); }

HRESULT FilterGraph::AddFilter(std::unique_ptr<BaseFilter> filter, const std::string& name) {
  // The raw pointer is taken before the move, because argument evaluation order is unspecified and
  // get() on the moved-from pointer could give null.
  BaseFilter* raw = filter.get();
  return addEntry(raw, std::move(filter), name);
}

HRESULT FilterGraph::AddSourceFilter(const std::string& path, const std::string& name, BaseFilter** filter) {
  return AddSourceFilter(nullptr, path, name, filter);
}

HRESULT FilterGraph::AddSourceFilter(std::unique_ptr<AvInput> opened, const std::string& path, const std::string& name,
                                     BaseFilter** filter) {
  // Cleared first, so every failure leaves the caller a null filter.
  if (filter) *filter = nullptr;
  std::unique_ptr<SourceFilter> source;
  HRESULT hr = SourceFilter::Create(path, &source, std::move(opened));
  if (Failed(hr)) return hr;
  BaseFilter* raw = source.get();
  // If adding fails the source has already been destroyed inside addEntry, so raw is published
  // only on success.
  hr = AddFilter(std::unique_ptr<BaseFilter>(std::move(source)), name);
  if (Failed(hr)) return hr;
  if (filter) *filter = raw;
  return S_OK;
}

// Caller holds m_filtersLock. A stream stays marked connected on its source only when that source
// is the filter leaving, whereas a pin is always marked unconnected, even when its own filter is
// the one leaving.
void FilterGraph::dropConnections(const BaseFilter* filter) {
  for (auto it = m_connections.begin(); it != m_connections.end();) {
    if (it->sink == filter || it->source == filter) {
      if (it->source != filter) it->source->setConnected(it->stream, false);
      it = m_connections.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = m_pinConnections.begin(); it != m_pinConnections.end();) {
    if (it->sink == filter || it->pin->filter() == filter) {
      it->pin->setConnected(false);
      it = m_pinConnections.erase(it);
    } else {
      ++it;
    }
  }
}

HRESULT FilterGraph::RemoveFilter(BaseFilter* filter) {
  if (!filter) return E_POINTER;
  if (isRunning()) return VFW_E_WRONG_STATE;
  std::unique_ptr<BaseFilter> owned;
  {
    std::lock_guard<std::mutex> guard(m_filtersLock);
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.filter == filter; });
    if (it == m_entries.end()) return VFW_E_NOT_FOUND;
    // Connections go before leaveGraph, so no record points at a filter that has left the graph.
    dropConnections(filter);
    filter->leaveGraph();
    // Moved out so that an owned filter is destroyed only after the guard is released; a filter
    // added by pointer is only unlisted.
    owned = std::move(it->owned);
    m_entries.erase(it);
  }
  return S_OK;  // an owned filter goes here, outside the lock
}

// Drops the filter's connections but unlists it only if the graph does not own it; an owned entry
// stays until RemoveFilter or the destructor.
void FilterGraph::forget(BaseFilter* filter) {
  std::lock_guard<std::mutex> guard(m_filtersLock);
  dropConnections(filter);
  m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                 [&](const Entry& e) { return e.filter == filter && !e.owned; }),
                  m_entries.end());
}

std::vector<BaseFilter*> FilterGraph::EnumFilters() const {
  std::lock_guard<std::mutex> guard(m_filtersLock);
  std::vector<BaseFilter*> filters;
  for (const Entry& entry : m_entries) filters.push_back(entry.filter);
  return filters;
}

// Names are unique through uniqueName, so at most one entry matches.
HRESULT FilterGraph::FindFilterByName(const std::string& name, BaseFilter** filter) const {
  if (!filter) return E_POINTER;
  *filter = nullptr;
  std::lock_guard<std::mutex> guard(m_filtersLock);
  for (const Entry& entry : m_entries) {
    if (entry.name == name) {
      *filter = entry.filter;
      return S_OK;
    }
  }
  return VFW_E_NOT_FOUND;
}

bool FilterGraph::contains(const BaseFilter* filter) const {
  std::lock_guard<std::mutex> guard(m_filtersLock);
  return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.filter == filter; });
}

// A sink takes at most one connection of either kind, stream or pin.
bool FilterGraph::isSinkConnected(const BaseFilter* sink) const {
  std::lock_guard<std::mutex> guard(m_filtersLock);
  return std::any_of(m_connections.begin(), m_connections.end(), [&](const Connection& c) { return c.sink == sink; }) ||
         std::any_of(m_pinConnections.begin(), m_pinConnections.end(),
                     [&](const PinConnection& c) { return c.sink == sink; });
}

// Checks run in order: null pointers (E_POINTER), running (VFW_E_WRONG_STATE), either side not in
// this graph (VFW_E_NOT_FOUND), then the sink or pin already taken (VFW_E_ALREADY_CONNECTED). The
// recorded type is what Run hands to the device's branch.
HRESULT FilterGraph::connectPin(CapturePin* pin, BaseFilter* sink, const MediaType& type) {
  if (!pin || !sink) return E_POINTER;
  if (isRunning()) return VFW_E_WRONG_STATE;
  if (!contains(pin->filter()) || !contains(sink)) return VFW_E_NOT_FOUND;
  if (isSinkConnected(sink) || pin->isConnected()) return VFW_E_ALREADY_CONNECTED;
  std::lock_guard<std::mutex> guard(m_filtersLock);
  pin->setConnected(true);
  m_pinConnections.push_back(PinConnection{pin, sink, type});
  return S_OK;
}

HRESULT FilterGraph::Disconnect(CapturePin* pin) {
  if (!pin) return E_POINTER;
  if (isRunning()) return VFW_E_WRONG_STATE;
  std::lock_guard<std::mutex> guard(m_filtersLock);
  auto it = std::find_if(m_pinConnections.begin(), m_pinConnections.end(),
                         [&](const PinConnection& c) { return c.pin == pin; });
  // Only pin connections are searched here; stream connections are dropped only with their filter.
  if (it == m_pinConnections.end()) return VFW_E_NOT_CONNECTED;
  pin->setConnected(false);
  m_pinConnections.erase(it);
  return S_OK;
}

BaseFilter* FilterGraph::connectedTo(const CapturePin* pin) const {
  std::lock_guard<std::mutex> guard(m_filtersLock);
  for (const PinConnection& c : m_pinConnections)
    if (c.pin == pin) return c.sink;
  return nullptr;
}

HRESULT FilterGraph::connect(SourceFilter* source, size_t stream, BaseFilter* sink, const MediaType& type) {
  if (!source || !sink) return E_POINTER;
  if (isRunning()) return VFW_E_WRONG_STATE;
  if (!contains(source) || !contains(sink)) return VFW_E_NOT_FOUND;
  // The stream is marked connected on the source, so it reports as taken on later checks; `type`
  // becomes the type of this stream's branch at Run.
  if (isSinkConnected(sink) || source->isConnected(stream)) return VFW_E_ALREADY_CONNECTED;
  std::lock_guard<std::mutex> guard(m_filtersLock);
  source->setConnected(stream, true);
  m_connections.push_back(Connection{source, stream, sink, type});
  return S_OK;
}

HRESULT FilterGraph::RenderFile(const std::string& path) {
  // A local probe only: the input, and whatever decoders are opened, belong to no filter and
  // nothing is added to the graph.
  AvInput input;
  HRESULT hr = input.open(path);
  if (Failed(hr)) return hr;
  bool audioFailed = false, videoFailed = false, anyOpened = false;
  for (const StreamInfo& info : input.streams()) {
    const bool opened = info.decodable && OpenDecoder(input.context()->streams[info.fileIndex]) != nullptr;
    anyOpened = anyOpened || opened;
    // Example: a decodable video and an audio stream whose decoder fails give anyOpened true and
    // audioFailed only, hence VFW_S_AUDIO_NOT_RENDERED. A file with no streams leaves anyOpened
    // false.
    if (!opened) (info.video ? videoFailed : audioFailed) = true;
  }
  if (!anyOpened) return VFW_E_CANNOT_RENDER;
  if (audioFailed && videoFailed) return VFW_S_PARTIAL_RENDER;
  if (audioFailed) return VFW_S_AUDIO_NOT_RENDERED;
  if (videoFailed) return VFW_S_VIDEO_NOT_RENDERED;
  return S_OK;
}

bool FilterGraph::isRunning() const {
  std::lock_guard<std::mutex> guard(m_stateLock);
  return m_running;
}

HRESULT FilterGraph::SetWindow(const ClipWindow& window) {
  std::lock_guard<std::mutex> guard(m_stateLock);
  if (m_running) return VFW_E_WRONG_STATE;
  m_window = window;
  return S_OK;
}

HRESULT FilterGraph::GetCurrentPosition(REFERENCE_TIME* position) const {
  if (!position) return E_POINTER;
  std::lock_guard<std::mutex> guard(m_stateLock);
  *position = m_window.start + m_position.load();
  return S_OK;
}

HRESULT FilterGraph::Run() {
  // Held for the whole of Run, so a Stop from another thread waits until every branch has started.
  std::lock_guard<std::mutex> run(m_runLock);
  // A second Run while running changes nothing and succeeds.
  if (isRunning()) return S_OK;

  std::vector<BaseRenderer*> renderers;
  std::vector<BaseFilter*> endedAtOnce;
  std::vector<Connection> connections;
  std::vector<PinConnection> pinConnections;
  {
    // Renderers and connections are copied under the lock, so the rest of Run works without
    // m_filtersLock.
    std::lock_guard<std::mutex> guard(m_filtersLock);
    for (const Entry& entry : m_entries)
      if (auto* renderer = dynamic_cast<BaseRenderer*>(entry.filter)) renderers.push_back(renderer);
    connections = m_connections;
    pinConnections = m_pinConnections;
  }
  // Pending holds every renderer in the graph plus each Null Renderer that a stream connection
  // feeds; a Null Renderer on a capture pin is not added here.
  std::set<const BaseFilter*> pending(renderers.begin(), renderers.end());
  for (const Connection& c : connections) {
    if (dynamic_cast<NullRenderer*>(c.sink)) {
      pending.insert(c.sink);
      endedAtOnce.push_back(c.sink);
    }
  }
  SourceTimes window;
  {
    std::lock_guard<std::mutex> guard(m_stateLock);
    m_running = true;
    // With nothing pending, for example a graph with no renderers, the run is complete at once.
    m_complete = pending.empty();
    m_error.clear();
    m_pending = pending;
    // Only the ClipWindow part of SourceTimes is copied; a file branch adds its source's origin
    // below.
    static_cast<ClipWindow&>(window) = m_window;
  }
  // Both are reset before any branch starts, so no branch sees the previous run's abort or
  // position.
  m_abort.store(false);
  m_position.store(0);
  for (BaseRenderer* renderer : renderers) renderer->beginRun();

  std::vector<BaseRenderer*> unconnected = renderers;
  std::vector<StreamBranch*> files;
  std::vector<StreamBranch*> blacks;
  m_pace.reset();
  for (const Connection& c : connections) {
    auto* renderer = dynamic_cast<BaseRenderer*>(c.sink);
    if (!renderer) continue;
    unconnected.erase(std::remove(unconnected.begin(), unconnected.end(), renderer), unconnected.end());
    renderer->OnStartStreaming();
    if (c.source->isBlack()) {
      // A black source has no file or stream to read, so its branch gets the plain window and no
      // origin.
      m_branches.push_back(std::make_unique<BlackStreamBranch>(renderer, c.type, window, &m_abort, &m_position));
      blacks.push_back(m_branches.back().get());
      continue;
    }
    const StreamInfo& info = c.source->streams()[c.stream];
    SourceTimes times = window;
    times.origin = c.source->origin();
    m_branches.push_back(std::make_unique<FileStreamBranch>(c.source->path(), info.fileIndex, renderer, c.type, times,
                                                            &m_abort, &m_position));
    files.push_back(m_branches.back().get());
  }
  // Every file branch of the run joins the one shared pace.
  for (StreamBranch* branch : files) branch->setPace(&m_pace, m_pace.join(true));
  // Black video alone has nothing to follow: its window ends it.
  if (!files.empty())
    for (StreamBranch* branch : blacks) branch->setPace(&m_pace, m_pace.join(false));
  // One branch per capture filter: a device opens once, whatever it feeds.
  std::vector<CaptureFilter*> devices;
  // Devices are listed in the order their first connection appears, each once.
  for (const PinConnection& c : pinConnections)
    if (std::find(devices.begin(), devices.end(), c.pin->filter()) == devices.end()) devices.push_back(c.pin->filter());
  for (CaptureFilter* device : devices) {
    std::vector<CaptureStreamBranch::Sink> sinks;
    for (const PinConnection& c : pinConnections) {
      auto* renderer = dynamic_cast<BaseRenderer*>(c.sink);
      // Only renderer sinks are fed, so a device whose pins feed no renderer gets no branch.
      if (c.pin->filter() != device || !renderer) continue;
      unconnected.erase(std::remove(unconnected.begin(), unconnected.end(), renderer), unconnected.end());
      renderer->OnStartStreaming();
      sinks.push_back(CaptureStreamBranch::Sink{renderer, c.type});
    }
    // Cleared for each device before its branch is made, so a failure left by the last run does
    // not carry over.
    device->clearFailure();
    if (!sinks.empty())
      m_branches.push_back(std::make_unique<CaptureStreamBranch>(device, std::move(sinks), &m_abort, &m_position));
  }
  for (auto& branch : m_branches) {
    // The failure sink is set before start, so a branch that fails at once still reaches
    // branchFailed.
    branch->setFailureSink([this](const std::string& message) { branchFailed(message); });
    branch->start();
  }
  // Done only after the branches start; if only Null Renderers were pending, this completes the
  // run here.
  for (BaseFilter* sink : endedAtOnce) rendererEnded(sink);

  // A renderer nothing connected still starts and ends, with a plain format,
  // so that whoever consumes it is not left waiting for a stream.
  for (BaseRenderer* renderer : unconnected) {
    // Tries stereo 44.1 kHz PCM, then a 16×16 IYUV picture, and only an exact S_OK counts. A
    // renderer that takes neither is ended without a start.
    if (renderer->CheckMediaType(MediaType::AudioPcm(2, 44100)) == S_OK ||
        renderer->CheckMediaType(MediaType::Video(MEDIASUBTYPE_IYUV, 16, 16, SourceClock::kDefaultFrameTime)) == S_OK)
      renderer->OnStartStreaming();
    renderer->EndOfStream();
  }
  return S_OK;
}

HRESULT FilterGraph::Stop() {
  // Takes m_runLock too, so it cannot overlap a Run still starting branches.
  std::lock_guard<std::mutex> run(m_runLock);
  if (!isRunning()) return S_OK;
  // Abort is set and the pace cancelled before the renderers stop and the branches are joined.
  m_abort.store(true);
  m_pace.cancel();
  {
    std::lock_guard<std::mutex> guard(m_filtersLock);
    for (const Entry& entry : m_entries)
      if (auto* renderer = dynamic_cast<BaseRenderer*>(entry.filter)) renderer->stopRun();
  }
  for (auto& branch : m_branches) branch->join();
  m_branches.clear();
  std::lock_guard<std::mutex> guard(m_stateLock);
  // m_running drops only after every branch has joined, so building calls stay refused until
  // streaming is over. m_complete and m_error are left as they were, to be read after the stop.
  m_running = false;
  m_pending.clear();
  // Wakes every waiter; a run that has not completed now answers EC_USERABORT.
  m_stateChanged.notify_all();
  return S_OK;
}

HRESULT FilterGraph::WaitForCompletion(int64_t milliseconds, long* eventCode) {
  std::unique_lock<std::mutex> lock(m_stateLock);
  // A branch failure wins over completion. Not completed and not failed means stopped or never
  // run, which gives VFW_E_WRONG_STATE.
  auto answer = [&]() {
    if (!m_error.empty()) {
      if (eventCode) *eventCode = EC_ERRORABORT;
      return S_OK;
    }
    if (eventCode) *eventCode = m_complete ? EC_COMPLETE : EC_USERABORT;
    return m_complete ? S_OK : VFW_E_WRONG_STATE;
  };
  // Not running answers at once: before any Run, m_complete is false, so the answer is
  // VFW_E_WRONG_STATE.
  if (!m_running) return answer();
  auto settled = [&] { return m_complete || !m_running || !m_error.empty(); };
  if (milliseconds < 0) {
    m_stateChanged.wait(lock, settled);
  } else if (!m_stateChanged.wait_for(lock, std::chrono::milliseconds(milliseconds), settled)) {
    if (eventCode) *eventCode = 0;
    return E_ABORT;
  }
  return answer();
}

std::string FilterGraph::GetErrorMessage() const {
  std::lock_guard<std::mutex> guard(m_stateLock);
  return m_error;
}

void FilterGraph::branchFailed(const std::string& message) {
  std::lock_guard<std::mutex> guard(m_stateLock);
  // Only the first failure of a run is kept; an empty message gets a default text.
  if (!m_error.empty()) return;
  m_error = message.empty() ? std::string("Decoding failed.") : message;
  m_stateChanged.notify_all();
}

void FilterGraph::rendererEnded(const BaseFilter* renderer) {
  std::lock_guard<std::mutex> guard(m_stateLock);
  // Ignored after Stop, for a renderer outside this run, and for a second end of the same
  // renderer, because erase then removes nothing.
  if (!m_running || m_pending.erase(renderer) == 0) return;
  if (m_pending.empty()) {
    m_complete = true;
    m_stateChanged.notify_all();
  }
}

}  // namespace dsl
