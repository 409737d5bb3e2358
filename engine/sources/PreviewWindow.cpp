#include "engine/sources/PreviewWindow.h"

#include <pthread.h>

#include <exception>
#include <memory>

#include "platform/CaptureGraphBuilder.h"
#include "platform/CaptureTypes.h"
#include "platform/FilterGraph.h"
#include "platform/NativeWindow.h"
#include "platform/VideoRenderer.h"

PreviewWindow& PreviewWindow::instance() {
  // Never destroyed: a window thread may outlive static destruction's order.
  static PreviewWindow* window = new PreviewWindow();
  return *window;
}

void PreviewWindow::start(dsl::CaptureGraphBuilder* builder, dsl::BaseFilter* filter) {
  // One window at a time: a second start replaces the first.
  if (m_thread.joinable()) stop();
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_builder = builder;
    m_filter = filter;
  }
  // Not a stage of the job: the window comes and goes with every preview, so it
  // has a plain thread of its own, named like the stages' threads.
  m_thread = std::thread([this] {
    pthread_setname_np(pthread_self(), "Preview Window");
    try {
      threadMain();
    } catch (const std::exception&) {
      // No preview then; whoever waits for it must not wait for ever.
    }
    m_previewReady.set();
  });
}

void PreviewWindow::waitReady() { m_previewReady.wait(); }

void PreviewWindow::stop() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_videoWindow) {
      m_videoWindow->put_Visible(false);
      m_videoWindow->put_Owner(nullptr);
      m_videoWindow = nullptr;
    }
    if (m_window) {
      m_window->requestShow(false);
      m_window->requestQuit();
    }
  }
  if (m_thread.joinable()) m_thread.join();
  m_previewReady.reset();
}

void PreviewWindow::setVisible(bool visible) {
  m_visible.store(visible);
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_window) m_window->requestShow(visible);
}

void PreviewWindow::threadMain() {
  dsl::CaptureGraphBuilder* builder;
  dsl::BaseFilter* filter;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    builder = m_builder;
    filter = m_filter;
  }
  dsl::VideoRenderer* videoWindow = nullptr;
  if (builder && filter) {
    const dsl::HRESULT hr =
        builder->RenderStream(&dsl::PIN_CATEGORY_PREVIEW, &dsl::MEDIATYPE_Video, filter, nullptr, nullptr);
    if (hr != dsl::S_OK && hr != dsl::VFW_S_NOPREVIEWPIN)
      (void)builder->RenderStream(nullptr, &dsl::MEDIATYPE_Video, filter, nullptr, nullptr);
    dsl::FilterGraph* graph = nullptr;
    dsl::BaseFilter* renderer = nullptr;
    if (dsl::Succeeded(builder->GetFiltergraph(&graph)) && graph &&
        dsl::Succeeded(graph->FindFilterByName("Video Renderer", &renderer)))
      videoWindow = dynamic_cast<dsl::VideoRenderer*>(renderer);
  }

  std::string error;
  std::unique_ptr<dsl::NativeWindow> window = dsl::NativeWindow::Create(kTitle, kWidth, kHeight, &error);
  if (!window) {
    // Without a display there is no preview; the capture itself goes on.
    m_previewReady.set();
    return;
  }
  int32_t width = 0, height = 0;
  window->clientSize(&width, &height);
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_window = window.get();
    m_videoWindow = videoWindow;
    if (videoWindow) {
      videoWindow->SetWindowPosition(0, 0, width, height);
      videoWindow->put_Visible(true);
      videoWindow->put_Owner(window.get());
    }
  }
  window->show();
  m_previewReady.set();

  dsl::NativeWindow::Handlers handlers;
  handlers.onSize = [this](int32_t w, int32_t h) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_videoWindow) m_videoWindow->SetWindowPosition(0, 0, w, h);
  };
  dsl::NativeWindow* native = window.get();
  handlers.onClose = [this, native] {
    m_visible.store(false);
    native->hide();
    // As a closed window is gone: the picture has nowhere to go until the
    // preview starts again.
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (m_videoWindow) m_videoWindow->put_Owner(nullptr);
    }
    native->destroyWindow();
  };
  try {
    window->run(handlers);
  } catch (...) {
    // The window goes below all the same.
  }
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_window = nullptr;
    if (m_videoWindow) m_videoWindow->put_Owner(nullptr);
  }
  window.reset();
}

bool PreviewWindow::isRunning() const { return m_thread.joinable(); }

bool PreviewWindow::windowExists() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_window && m_window->exists();
}

bool PreviewWindow::windowShown() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_window && m_window->isShown();
}

std::string PreviewWindow::windowTitle() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_window ? m_window->title() : std::string();
}

void PreviewWindow::windowSize(int32_t* width, int32_t* height) const {
  *width = 0;
  *height = 0;
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_window) m_window->clientSize(width, height);
}

unsigned long PreviewWindow::windowHandle() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_window ? m_window->handle() : 0;
}

int64_t PreviewWindow::picturesDrawn() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_window ? m_window->picturesDrawn() : 0;
}
