#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "engine/runtime/aeEvent.h"

namespace dsl {
class BaseFilter;
class CaptureGraphBuilder;
class NativeWindow;
class VideoRenderer;
}  // namespace dsl

// The live preview of a capture: one per process (instance), a window of its
// own, "Framewell Preview", 320 x 200, that shows the pictures of the filter it
// was started with. The window lives on a thread of its own with its own event
// loop; "previewReady" tells when it is up.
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
  bool isRunning() const;
  bool windowExists() const;
  bool windowShown() const;
  std::string windowTitle() const;
  void windowSize(int32_t* width, int32_t* height) const;
  // The display's identifier of the window; 0 without one.
  unsigned long windowHandle() const;
  int64_t picturesDrawn() const;

 private:
  PreviewWindow() = default;
  void threadMain();

  mutable std::mutex m_lock;
  dsl::NativeWindow* m_window = nullptr;
  dsl::VideoRenderer* m_videoWindow = nullptr;
  dsl::CaptureGraphBuilder* m_builder = nullptr;
  dsl::BaseFilter* m_filter = nullptr;
  std::atomic<bool> m_visible{true};
  aeEvent m_previewReady{false, "previewReady"};
  std::thread m_thread;
};
