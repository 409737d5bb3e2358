#include "engine/sources/PreviewWindow.h"

#include <memory>

#include "platform/capture/CaptureTypes.h"
#include "platform/graph/CaptureGraphBuilder.h"
#include "platform/graph/FilterGraph.h"
#include "platform/graph/NativeWindow.h"
#include "platform/graph/VideoRenderer.h"

PreviewWindow& PreviewWindow::instance() {
  // Never destroyed: a window thread may outlive static destruction's order.
  static PreviewWindow* window = new PreviewWindow();
  return *window;
}

void PreviewWindow::start(dsl::CaptureGraphBuilder* builder, dsl::BaseFilter* filter) {
  // One window at a time: a second start replaces the first.
  if (isRunning()) stop();
  auto thread = std::make_unique<StageThread>();
  StageThread* starting = thread.get();
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_builder = builder;
    m_filter = filter;
    m_stopping = false;
    m_status = Status::Ok();
    m_thread = std::move(thread);
  }
  // Whatever way the thread ends, whoever waits for the window stops waiting.
  const Status started = starting->start(
      "Preview Window", [this] { return threadMain(); }, [this](const Status&) { m_previewReady.set(); });
  if (!started.ok()) m_previewReady.set();
}

void PreviewWindow::waitReady() { m_previewReady.wait(); }

void PreviewWindow::stop() {
  StageThread* thread = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_stopping = true;
    if (m_videoWindow) {
      m_videoWindow->put_Visible(false);
      m_videoWindow->put_Owner(nullptr);
      m_videoWindow = nullptr;
    }
    if (m_window) {
      m_window->requestShow(false);
      m_window->requestQuit();
    }
    thread = m_thread.get();
  }
  // Outside the lock: the window's thread takes it on its way out. Only this
  // thread replaces m_thread, so the pointer stays good.
  if (thread) thread->join();
  std::unique_ptr<StageThread> ended;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_thread) m_status = m_thread->status();
    ended = std::move(m_thread);
  }
  m_previewReady.reset();
}

void PreviewWindow::setVisible(bool visible) {
  m_visible.store(visible);
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_window) m_window->requestShow(visible);
}

Status PreviewWindow::threadMain() {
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
  // Without a display there is no preview; the capture itself goes on.
  if (!window) return Status::Error("The preview window could not be opened: " + error);

  // However the loop ends, nobody reaches the window once it is going.
  struct Detach {
    PreviewWindow* self;
    ~Detach() {
      std::lock_guard<std::mutex> guard(self->m_lock);
      self->m_window = nullptr;
      if (self->m_videoWindow) self->m_videoWindow->put_Owner(nullptr);
    }
  };
  int32_t width = 0, height = 0;
  window->clientSize(&width, &height);
  bool stopping = false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    stopping = m_stopping;
    if (!stopping) {
      m_window = window.get();
      m_videoWindow = videoWindow;
      if (videoWindow) {
        videoWindow->SetWindowPosition(0, 0, width, height);
        videoWindow->put_Visible(true);
        videoWindow->put_Owner(window.get());
      }
    }
  }
  // A stop that came first never sees the window: it is not shown at all.
  if (stopping) return Status::Ok();
  Detach detach{this};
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
  window->run(handlers);
  return Status::Ok();
}

bool PreviewWindow::isRunning() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_thread != nullptr;
}

Status PreviewWindow::status() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_thread ? m_thread->status() : m_status;
}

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
