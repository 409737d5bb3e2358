#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/BaseFilter.h"
#include "platform/DsTypes.h"

namespace dsl {

class MediaSample;
class MediaType;

// The end of a decoding branch. The engine's renderers derive from it and
// override the hooks; the graph drives it.
//
// Threads: CheckMediaType while the graph is built (the caller's thread);
// OnStartStreaming on the thread that runs the graph, before the first sample;
// Receive, and through it DoRenderSample, on the branch's streaming thread, one
// sample at a time; EndOfStream on the streaming thread at the end of the
// branch, from DoRenderSample at a clip end, or from whichever thread stops the
// source after the graph was stopped.
//
// After the base EndOfStream, and after the graph stopped, Receive refuses
// samples with S_FALSE, which ends the branch upstream. The base EndOfStream
// tells the graph once per run that this renderer has ended.
//
// OnStopStreaming comes from the thread that stops the graph, once the renderer
// refuses samples but possibly while a DoRenderSample is still running: a
// renderer that holds a resource for the run (a sound output) lets go of it
// there.
class BaseRenderer : public BaseFilter {
 public:
  explicit BaseRenderer(std::string objectName) : BaseFilter(std::move(objectName)) {}

  // S_OK accepts the type and configures the renderer for it; S_FALSE refuses.
  virtual HRESULT CheckMediaType(const MediaType& type) = 0;
  virtual HRESULT DoRenderSample(MediaSample* sample) = 0;
  virtual HRESULT OnStartStreaming() { return S_OK; }
  virtual HRESULT EndOfStream();
  // Never consulted: the graph has no clock and delivers as fast as renderers
  // accept.
  virtual HRESULT ShouldDrawSampleNow(MediaSample* /*sample*/, REFERENCE_TIME* /*start*/, REFERENCE_TIME* /*stop*/) {
    return S_OK;
  }

  // S_FALSE once ended or stopped (also when DoRenderSample ended the stream).
  HRESULT Receive(MediaSample* sample);
  bool hasEnded() const { return m_ended.load(); }

  // How far a file's branch read its stream: told once per run, on the
  // streaming thread before the stream's end, as the media time (100-ns units
  // from the file's start) its frames reached, those outside the window
  // included; kNothingRead when it decoded nothing. kNotTold before that, and
  // for any other branch. Read from any thread.
  static constexpr REFERENCE_TIME kNotTold = INT64_MIN;
  static constexpr REFERENCE_TIME kNothingRead = -1;
  void noteStreamRead(REFERENCE_TIME reached) { m_streamRead.store(reached); }
  REFERENCE_TIME streamRead() const { return m_streamRead.load(); }

 protected:
  virtual void OnStopStreaming() {}

 private:
  friend class FilterGraph;
  // Graph side: a new run clears the end state; a stop refuses samples.
  void beginRun();
  void stopRun() {
    m_stopped.store(true);
    OnStopStreaming();
  }

  std::mutex m_receiveLock;
  std::atomic<bool> m_ended{false};
  std::atomic<bool> m_endNotified{false};
  std::atomic<bool> m_stopped{false};
  std::atomic<REFERENCE_TIME> m_streamRead{kNotTold};
};

}  // namespace dsl
