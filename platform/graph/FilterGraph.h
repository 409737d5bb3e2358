#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/BaseFilter.h"
#include "platform/DsTypes.h"
#include "platform/MediaType.h"
#include "platform/decoding/ClipWindow.h"
#include "platform/decoding/StreamPace.h"

namespace dsl {

class AvInput;
class BaseFilter;
class BaseRenderer;
class CaptureFilter;
class CapturePin;
class SourceFilter;
class StreamBranch;

// The media graph: filters by name, the connections the capture graph builder
// made, running, stopping, completion and the play window, in one object. The
// engine's sources and renderers were designed against such a graph; this one
// is ours, over FFmpeg (ARCHITECTURE.md, "Names a newcomer meets").
//
// Ownership: filters handed over as std::unique_ptr (source filters, the Null
// Renderer) belong to the graph; filters added by pointer stay their maker's,
// and must be removed (or the graph destroyed) before they go.
//
// Run (on the caller's thread): every renderer's end state is cleared; every
// connected renderer gets OnStartStreaming; one streaming thread starts per
// connected renderer; a renderer in the graph that nothing connected is offered
// a plain format, started and ended at once, so its consumers always see a
// beginning and an end; a connected Null Renderer counts as ended at once.
// There is never a clock: samples go as fast as the renderers take them.
//
// The branches of one file keep one pace (StreamPace): each stream of a file
// ends where the first of them ends, and a black video follows them.
//
// Completion comes once every renderer of the run has ended its stream.
// WaitForCompletion may be called from any number of threads; it returns at
// once when the graph is not running, and Stop wakes it. A branch that fails
// (a read or decode error in the middle of the source) ends the wait at once
// with EC_ERRORABORT, without waiting for the other branches; the first
// failure's message stays readable through GetErrorMessage until the next Run. Stop aborts and joins
// the streaming threads (a thread waiting for its encoders to release a sample
// finishes that wait first), so after Stop no DoRenderSample is running. Stop
// is idempotent and may come from any thread but a streaming thread.
//
// Graph building (adding, removing, connecting, positions) happens while the
// graph is stopped.
class FilterGraph final : private GraphMembers {
 public:
  FilterGraph();
  FilterGraph(const FilterGraph&) = delete;
  FilterGraph& operator=(const FilterGraph&) = delete;
  ~FilterGraph();

  // Opens the file (missing, unreadable or not media: an error and no filter)
  // and adds its source filter under the name.
  HRESULT AddSourceFilter(const std::string& path, const std::string& name, BaseFilter** filter);
  // The same for a file a probe already opened (MediaDet::takeInput); null:
  // as above.
  HRESULT AddSourceFilter(std::unique_ptr<AvInput> opened, const std::string& path, const std::string& name,
                          BaseFilter** filter);
  // A name already in use gets a number appended.
  HRESULT AddFilter(BaseFilter* filter, const std::string& name);
  HRESULT AddFilter(std::unique_ptr<BaseFilter> filter, const std::string& name);
  HRESULT RemoveFilter(BaseFilter* filter);
  // A snapshot: removing filters while walking it is safe.
  std::vector<BaseFilter*> EnumFilters() const;
  HRESULT FindFilterByName(const std::string& name, BaseFilter** filter) const;
  // Whether the file's streams can be decoded; builds nothing. S_OK: all;
  // VFW_S_AUDIO_NOT_RENDERED / VFW_S_VIDEO_NOT_RENDERED: all but the audio / the
  // video; VFW_S_PARTIAL_RENDER: some of both failed; VFW_E_CANNOT_RENDER: none
  // or no streams; another error: the file does not open.
  HRESULT RenderFile(const std::string& path);

  HRESULT Run();
  HRESULT Stop();
  // milliseconds < 0: no limit. S_OK with EC_COMPLETE once complete;
  // S_OK with EC_ERRORABORT once a branch failed (before or after a stop);
  // VFW_E_WRONG_STATE with EC_USERABORT when the graph is (or gets) stopped;
  // E_ABORT on time-out.
  HRESULT WaitForCompletion(int64_t milliseconds, long* eventCode);
  // The first failure of the last run, for the user; empty when none.
  std::string GetErrorMessage() const;
  // There is no clock to set or remove.
  HRESULT SetSyncSource(void* /*clock*/) { return S_OK; }
  // The job's window, used from the next Run on, for every source in the
  // graph.
  HRESULT SetWindow(const ClipWindow& window);
  // The window's start plus the stop time of the latest sample delivered.
  HRESULT GetCurrentPosition(REFERENCE_TIME* position) const;
  bool isRunning() const;

  // Capture graph builder side.
  HRESULT connect(SourceFilter* source, size_t stream, BaseFilter* sink, const MediaType& type);
  bool isSinkConnected(const BaseFilter* sink) const;
  bool contains(const BaseFilter* filter) const;
  // A capture filter's output to a renderer. While the graph runs, every
  // capture filter with connected outputs has one branch feeding them all.
  HRESULT connectPin(CapturePin* pin, BaseFilter* sink, const MediaType& type);
  // Breaks the pin's connection, on both sides; VFW_E_NOT_CONNECTED when it has
  // none. Only while stopped.
  HRESULT Disconnect(CapturePin* pin);
  // The filter the pin is connected to, or null.
  BaseFilter* connectedTo(const CapturePin* pin) const;

  static constexpr HRESULT VFW_S_PARTIAL_RENDER = 0x00040242;

 private:
  friend class BaseRenderer;
  friend class BaseFilter;
  struct Entry {
    std::string name;
    BaseFilter* filter;
    std::unique_ptr<BaseFilter> owned;
  };
  struct Connection {
    SourceFilter* source;
    size_t stream;
    BaseFilter* sink;
    MediaType type;
  };

  void rendererEnded(const BaseFilter* renderer) override;
  void branchFailed(const std::string& message);
  void forget(BaseFilter* filter) override;
  std::string uniqueName(const std::string& name) const;
  HRESULT addEntry(BaseFilter* filter, std::unique_ptr<BaseFilter> owned, const std::string& name);
  void dropConnections(const BaseFilter* filter);

  mutable std::mutex m_filtersLock;
  std::vector<Entry> m_entries;
  std::vector<Connection> m_connections;
  struct PinConnection {
    CapturePin* pin;
    BaseFilter* sink;
    MediaType type;
  };
  std::vector<PinConnection> m_pinConnections;

  // Serialises Run and Stop.
  std::mutex m_runLock;
  std::vector<std::unique_ptr<StreamBranch>> m_branches;
  std::atomic<bool> m_abort{false};
  std::atomic<REFERENCE_TIME> m_position{0};
  // Where the streams of one run end together, the black video following them.
  StreamPace m_pace;

  mutable std::mutex m_stateLock;
  std::condition_variable m_stateChanged;
  bool m_running = false;
  bool m_complete = false;
  std::string m_error;
  std::set<const BaseFilter*> m_pending;
  ClipWindow m_window;
};

}  // namespace dsl
