#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frameWellCommon/StageThread.h"
#include "platform/DsTypes.h"
#include "platform/MediaType.h"
#include "platform/decoding/SourceClock.h"

namespace dsl {

class BaseRenderer;
class MediaSample;
class StreamPace;

// One running branch of the graph: a streaming thread that produces the
// samples of one source stream in the connected type and hands them to its
// renderer, one at a time, for the graph's window [start, stop).
//
// Sample times are counted from the window's start (SourceTimes: the file's
// origin, the window's start and the user's end, in media time). The branch
// ends at the end of its stream, at the stop position, where another stream of
// its file ended (its pace), when its renderer refuses a sample (it ended, for
// example at a clip end) or on a failure; on every one of these it calls the
// renderer's EndOfStream. It ends without that call only when the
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
  StreamBranch(BaseRenderer* renderer, MediaType type, SourceTimes times, const std::atomic<bool>* abort,
               std::atomic<REFERENCE_TIME>* position);
  StreamBranch(const StreamBranch&) = delete;
  StreamBranch& operator=(const StreamBranch&) = delete;
  virtual ~StreamBranch();

  // Who hears of a failure: set by the graph before start(); called at most
  // once, on the streaming thread.
  void setFailureSink(std::function<void(const std::string&)> sink) { m_failureSink = std::move(sink); }
  // The pace this branch keeps with the file's other streams (StreamPace),
  // as stream `who` of it. Set by the graph before start(); it outlives the
  // branch.
  void setPace(StreamPace* pace, int who) {
    m_pace = pace;
    m_paceWho = who;
  }

  void start();
  void join();

 protected:
  // Produces the samples through deliver(); returns when the branch is done.
  virtual void stream() = 0;

  // Hands one sample to the renderer, with times counted from the window's
  // start; false when the branch must end. `stamp`, when not
  // SourceClock::kNoTime: the sample's own stamp from the file's start, where
  // it was placed elsewhere (MediaSample::GetMediaTime).
  bool deliver(uint8_t* data, int32_t length, REFERENCE_TIME start, REFERENCE_TIME stop,
               REFERENCE_TIME stamp = SourceClock::kNoTime);
  // Hands on a hold over (MediaSample::IsHoldOver): the picture on show stays
  // up to `until`, counted from the window's start; `data` the picture that
  // stands in where none is shown yet (may be null).
  bool holdOver(uint8_t* data, int32_t length, REFERENCE_TIME until);
  bool aborted() const { return m_abort->load(); }
  // The branch cannot deliver the rest of its stream: `message` says why, for
  // the user. Only the first failure is told; an aborted branch tells none.
  void fail(const std::string& message);
  // Whether fail() was called.
  bool failed() const { return m_failed; }
  const MediaType& type() const { return m_type; }
  const SourceTimes& window() const { return m_window; }
  // Tells the pace how far the stream has read (running time), then waits
  // until the others have read to `until` (past it, when `strictly`) or ended:
  // the earliest end among them, StreamPace::kNoEnd when none ended (or
  // there is no pace), StreamPace::kCancelled when the graph stopped.
  REFERENCE_TIME keepPace(REFERENCE_TIME reached, REFERENCE_TIME until, bool strictly);
  // Tells the pace where the stream ended; bounds false: its end ends nothing
  // (a still picture). Only the first call counts; a branch that never tells
  // ends where it last reached, or ends nothing when it reached nothing.
  void paceEnded(REFERENCE_TIME at, bool bounds = true);
  bool hasPace() const { return m_pace != nullptr; }
  const std::atomic<bool>* abortFlag() const { return m_abort; }

 private:
  void body();
  bool hand(MediaSample* sample, REFERENCE_TIME stop);

  BaseRenderer* m_renderer;
  MediaType m_type;
  SourceTimes m_window;
  const std::atomic<bool>* m_abort;
  std::atomic<REFERENCE_TIME>* m_position;
  std::function<void(const std::string&)> m_failureSink;
  StreamPace* m_pace = nullptr;
  int m_paceWho = -1;
  REFERENCE_TIME m_paceReached = SourceClock::kNoTime;
  bool m_failed = false;
  StageThread m_thread;
};

}  // namespace dsl
