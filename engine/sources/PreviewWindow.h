#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/runtime/aeEvent.h"
#include "frameWellCommon/StageThread.h"
#include "frameWellCommon/Status.h"

namespace dsl {
class BaseFilter;
class CaptureGraphBuilder;
class NativeWindow;
class VideoRenderer;
}  // namespace dsl

// The live preview of a capture: one per process (instance), a window of its
// own, "Framewell Preview", 320 x 200, that shows the pictures of the filter it
// was started with. The window lives on a thread of its own ("Preview Window",
// a StageThread made anew for every start) with its own event loop;
// "previewReady" tells when it is up.
//
// start renders the filter's preview into the graph's video renderer (on the
// window's thread) and opens the window; waitReady waits until it is shown (or
// could not be made: then there is no preview and nothing else changes). stop
// detaches the picture, hides the window, ends its thread and destroys it; the
// window can be started again. The close box only hides the window (visible
// becomes false) and takes it down; the capture goes on. setVisible shows or
// hides it.
//
// start, waitReady and stop come from the thread that builds the capture
// graph, while the graph is stopped; setVisible and the facts from any thread.
// What ends the window's thread early (no display, a failure in its loop) is
// kept as status(): the capture goes on without a preview, and waitReady does
// not wait for a window that will not come.
class PreviewWindow {
 public:
  static constexpr const char* kTitle = "Framewell Preview";
  static constexpr int32_t kWidth = 320;
  static constexpr int32_t kHeight = 200;

  static PreviewWindow& instance();

  void start(dsl::CaptureGraphBuilder* builder, dsl::BaseFilter* filter);
  void waitReady();
  void stop();
  void setVisible(bool visible);
  bool visible() const { return m_visible.load(); }

  // What the window shows, for callers that report on it.
  // Between start and stop (the window may be closed by its user meanwhile).
  bool isRunning() const;
  // Ok, or why the last preview's window could not be shown or its thread
  // ended early.
  Status status() const;
  bool windowExists() const;
  bool windowShown() const;
  std::string windowTitle() const;
  void windowSize(int32_t* width, int32_t* height) const;
  // The display's identifier of the window; 0 without one.
  unsigned long windowHandle() const;
  int64_t picturesDrawn() const;

 private:
  PreviewWindow() = default;
  Status threadMain();

  mutable std::mutex m_lock;
  dsl::NativeWindow* m_window = nullptr;
  dsl::VideoRenderer* m_videoWindow = nullptr;
  dsl::CaptureGraphBuilder* m_builder = nullptr;
  dsl::BaseFilter* m_filter = nullptr;
  std::atomic<bool> m_visible{true};
  aeEvent m_previewReady{false, "previewReady"};
  // Set by stop, so a window still being made does not start its loop.
  bool m_stopping = false;
  // The running preview's thread, from start to stop; only the thread that
  // calls start and stop replaces it.
  std::unique_ptr<StageThread> m_thread;
  Status m_status;
};
