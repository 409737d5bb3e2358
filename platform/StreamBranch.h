#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frameWellCommon/StageThread.h"
#include "platform/DsTypes.h"
#include "platform/MediaType.h"

namespace dsl {

class BaseRenderer;
class StreamPace;

// One running branch of the graph: a streaming thread that produces the
// samples of one source stream in the connected type and hands them to its
// renderer, one at a time, for the graph's window [start, stop).
//
// Sample times are counted from the window's start. The branch ends at the end
// of its stream, at the stop position, when its renderer refuses a sample (it
// ended, for example at a clip end) or on a failure; on every one of these it
// calls the renderer's EndOfStream. It ends without that call only when the
// graph aborts it (Stop), which ends the renderer's stream itself.
//
// A failure (a read or decode error the decoder does not conceal, an exception
// escaping stream()) is told to the failure sink before the renderer's end, so
// whoever sees the stream end can already know it did not end whole. Damaged
// packets that the decoder skips are not failures.
//
// Made, started and joined by the graph; the abort flag and the position belong
// to the graph and outlive the branch. A derived branch joins in its own
// destructor, before its parts go.
class StreamBranch {
 public:
  struct Window {
    REFERENCE_TIME start = 0;
    // Negative: to the end of the stream.
    REFERENCE_TIME stop = -1;
    // The stop is only what the probe found the media's length to be: a file
    // branch ends there when its stream ends within kHintMargin after it (or
    // after streamEnd, for a stream known to run on past the stop), and reads
    // on to the stream's real end when the stream clearly goes on further.
    bool stopIsHint = false;
    static constexpr REFERENCE_TIME kHintMargin = kUnitsPerSecond / 2;
    // Where this branch's stream was measured to end, from the file's start
    // (StreamEnds); negative when unknown.
    REFERENCE_TIME streamEnd = -1;
  };

  StreamBranch(BaseRenderer* renderer, MediaType type, Window window, const std::atomic<bool>* abort,
               std::atomic<REFERENCE_TIME>* position);
  StreamBranch(const StreamBranch&) = delete;
  StreamBranch& operator=(const StreamBranch&) = delete;
  virtual ~StreamBranch();

  // Who hears of a failure: set by the graph before start(); called at most
  // once, on the streaming thread.
  void setFailureSink(std::function<void(const std::string&)> sink) { m_failureSink = std::move(sink); }
  // The pace this branch's stream sets for another (StreamPace): told of every
  // sample its renderer takes and of the stream's end. Set by the graph before
  // start(); it outlives the branch.
  void setLeadsPace(StreamPace* pace) { m_pace = pace; }

  void start();
  void join();

 protected:
  // Produces the samples through deliver(); returns when the branch is done.
  virtual void stream() = 0;

  // Hands one sample to the renderer, with times counted from the window's
  // start; false when the branch must end. discontinuity: samples before it
  // were lost (MediaSample::IsDiscontinuity).
  bool deliver(uint8_t* data, int32_t length, REFERENCE_TIME start, REFERENCE_TIME stop, bool discontinuity = false);
  bool aborted() const { return m_abort->load(); }
  // The branch cannot deliver the rest of its stream: `message` says why, for
  // the user. Only the first failure is told; an aborted branch tells none.
  void fail(const std::string& message);
  // Whether fail() was called.
  bool failed() const { return m_failed; }
  const MediaType& type() const { return m_type; }
  const Window& window() const { return m_window; }
  const std::atomic<bool>* abortFlag() const { return m_abort; }

 private:
  void body();

  BaseRenderer* m_renderer;
  MediaType m_type;
  Window m_window;
  const std::atomic<bool>* m_abort;
  std::atomic<REFERENCE_TIME>* m_position;
  std::function<void(const std::string&)> m_failureSink;
  StreamPace* m_pace = nullptr;
  bool m_failed = false;
  StageThread m_thread;
};

}  // namespace dsl
