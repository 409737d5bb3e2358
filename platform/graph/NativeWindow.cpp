/*
 * Shows IYUV pictures in an SDL window with a software renderer, the window being driven by one
 * thread that calls run. Other threads post requests (show or hide, quit, a new picture) under
 * m_lock and wake that loop with a registered SDL event; takeRequests carries them out, and size,
 * expose and show events redraw. Create, noteState and draw copy what other threads read (size,
 * shown, handle, title, pictures drawn) under m_lock. m_wakePending keeps picture and show
 * requests to a single queued wake event.
 */
#include "platform/graph/NativeWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include "platform/graph/SdlSubsystems.h"

namespace dsl {

namespace {

Uint32 WakeEvent() {
  // Registered once, by the function-local static, and the same type every time after.
  static const Uint32 type = SDL_RegisterEvents(1);
  return type;
}

}  // namespace

std::unique_ptr<NativeWindow> NativeWindow::Create(const std::string& title, int32_t width, int32_t height,
                                                   std::string* error) {
  // Called first so that the event type exists before any request can push it.
  WakeEvent();
  std::unique_ptr<NativeWindow> made(new NativeWindow());
  // Closing this window must not end anything but its own loop.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // On failure m_videoReady stays false, so the destructor does not stop a subsystem that never
  // started.
  if (!SdlStartSubsystems(SDL_INIT_VIDEO)) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  // Set as soon as the subsystem has started, so every later failure, via the destructor, stops it
  // again.
  made->m_videoReady = true;
  made->m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                    SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (made->m_window) made->m_renderer = SDL_CreateRenderer(made->m_window, -1, SDL_RENDERER_SOFTWARE);
  // Returning null destroys `made`, whose destructor frees whatever was created and stops the
  // video subsystem.
  if (!made->m_window || !made->m_renderer) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> guard(made->m_lock);
    made->m_title = title;
    made->m_exists = true;
    SDL_SysWMinfo info;
    // SDL requires the version to be filled in before SDL_GetWindowWMInfo.
    SDL_VERSION(&info.version);
    // Only an X11 window gets a handle; elsewhere the handle stays 0.
    if (SDL_GetWindowWMInfo(made->m_window, &info) && info.subsystem == SDL_SYSWM_X11) {
      made->m_handle = static_cast<unsigned long>(info.info.x11.window);
      // The library names the window's class after the program; it is named
      // after the window, as the window's own class.
      XClassHint* hint = XAllocClassHint();
      if (hint) {
        hint->res_name = const_cast<char*>(title.c_str());
        hint->res_class = const_cast<char*>(title.c_str());
        XSetClassHint(info.info.x11.display, info.info.x11.window, hint);
        // XFree releases only the structure from XAllocClassHint; both strings still belong to
        // `title`.
        XFree(hint);
      }
    }
  }
  // Records the size and the hidden state the window was created with.
  made->noteState();
  return made;
}

NativeWindow::~NativeWindow() {
  // The window goes before the video subsystem is stopped.
  destroyWindow();
  if (m_videoReady) SdlStopSubsystems(SDL_INIT_VIDEO);
  // The library keeps state per thread that only it can free; the window's
  // thread is not one it made, so it would never free it by itself.
  SDL_TLSCleanup();
}

void NativeWindow::destroyWindow() {
  // Destroyed texture first, window last, and each pointer nulled afterwards, so a second call
  // touches no SDL object.
  if (m_texture) SDL_DestroyTexture(m_texture);
  if (m_renderer) SDL_DestroyRenderer(m_renderer);
  if (m_window) SDL_DestroyWindow(m_window);
  m_texture = nullptr;
  m_renderer = nullptr;
  m_window = nullptr;
  std::lock_guard<std::mutex> guard(m_lock);
  m_exists = false;
  m_shown = false;
  m_handle = 0;
}

void NativeWindow::noteState() {
  int w = 0, h = 0;
  bool shown = false;
  // With no window, the size is 0×0 and the window counts as not shown.
  if (m_window) {
    SDL_GetWindowSize(m_window, &w, &h);
    shown = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_SHOWN) != 0;
  }
  std::lock_guard<std::mutex> guard(m_lock);
  m_clientWidth = w;
  m_clientHeight = h;
  m_shown = shown;
}

void NativeWindow::show() {
  if (!m_window) return;
  SDL_ShowWindow(m_window);
  // Drawn at once, so a window that has just been shown does not display stale content.
  noteState();
  draw();
}

void NativeWindow::hide() {
  if (!m_window) return;
  SDL_HideWindow(m_window);
  noteState();
}

void NativeWindow::draw() {
  if (!m_renderer) return;
  // The picture is copied into the texture under m_lock, since pictureArrived may be overwriting
  // it from another thread.
  std::unique_lock<std::mutex> lock(m_lock);
  const bool havePicture = !m_picture.empty();
  if (havePicture && (!m_texture || m_textureWidth != m_pictureWidth || m_textureHeight != m_pictureHeight)) {
    if (m_texture) SDL_DestroyTexture(m_texture);
    m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING, m_pictureWidth,
                                  m_pictureHeight);
    m_textureWidth = m_pictureWidth;
    m_textureHeight = m_pictureHeight;
  }
  // With a null rectangle the pitch is the Y plane's, width bytes, and the U and V planes follow
  // it in m_picture.
  if (havePicture && m_texture) SDL_UpdateTexture(m_texture, nullptr, m_picture.data(), m_pictureWidth);
  // A zero width or height stretches the picture over the whole window, the null rectangle below.
  const SDL_Rect area{m_left, m_top, m_areaWidth, m_areaHeight};
  m_pictureNew = false;
  // Unlocked before rendering, so a producer is not held up while the frame is presented.
  lock.unlock();

  SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
  SDL_RenderClear(m_renderer);
  if (havePicture && m_texture)
    SDL_RenderCopy(m_renderer, m_texture, nullptr, area.w > 0 && area.h > 0 ? &area : nullptr);
  SDL_RenderPresent(m_renderer);
  // Only draws made while a picture is held are counted.
  if (havePicture) {
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_drawn;
  }
}

void NativeWindow::takeRequests(const Handlers& handlers, bool* quit) {
  int showRequest;
  bool picture;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Cleared first, so a request arriving after this point pushes a fresh wake event.
    m_wakePending = false;
    *quit = m_quitRequested;
    showRequest = m_showRequest;
    // -1 means no request; only the latest show or hide since the last wake is carried out.
    m_showRequest = -1;
    picture = m_pictureNew;
  }
  if (*quit) return;
  if (showRequest == 1) show();
  if (showRequest == 0) hide();
  if (picture && m_window) draw();
  (void)handlers;
}

void NativeWindow::run(const Handlers& handlers) {
  bool quit = false;
  while (!quit) {
    SDL_Event event;
    // SDL_WaitEvent gives 0 on error, which ends the loop like a quit.
    if (!SDL_WaitEvent(&event)) break;
    if (event.type == WakeEvent()) {
      takeRequests(handlers, &quit);
    } else if (event.type == SDL_WINDOWEVENT && m_window && event.window.windowID == SDL_GetWindowID(m_window)) {
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          noteState();
          if (handlers.onSize) handlers.onSize(event.window.data1, event.window.data2);
          draw();
          break;
        case SDL_WINDOWEVENT_CLOSE:
          // Only tells the handler; the window stays and the loop keeps running.
          if (handlers.onClose) handlers.onClose();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
          noteState();
          draw();
          break;
        case SDL_WINDOWEVENT_HIDDEN: noteState(); break;
        default: break;
      }
    }
  }
}

void NativeWindow::requestShow(bool shown) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_showRequest = shown ? 1 : 0;
  if (!m_wakePending) {
    SDL_Event wake{};
    wake.type = WakeEvent();
    // SDL_PushEvent gives 1 on success, so a failed push leaves m_wakePending false and the next
    // request tries again.
    m_wakePending = SDL_PushEvent(&wake) == 1;
  }
}

void NativeWindow::requestQuit() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_quitRequested = true;
  // Pushed even when a wake-up is pending: the quit must not wait behind one
  // the loop has already taken.
  SDL_Event wake{};
  wake.type = WakeEvent();
  SDL_PushEvent(&wake);
  m_wakePending = true;
}

void NativeWindow::pictureArrived(const uint8_t* picture, int32_t width, int32_t height, int32_t left, int32_t top,
                                  int32_t areaWidth, int32_t areaHeight) {
  std::lock_guard<std::mutex> guard(m_lock);
  // IYUV is a full-size Y plane plus quarter-size U and V, so 640×480 copies 307200 + 2×76800 =
  // 460800 bytes, counted in size_t to avoid int overflow. Only the latest picture is kept; one
  // not yet drawn is replaced.
  m_picture.assign(picture, picture + static_cast<size_t>(width) * static_cast<size_t>(height) * 3 / 2);
  m_pictureWidth = width;
  m_pictureHeight = height;
  m_left = left;
  m_top = top;
  m_areaWidth = areaWidth;
  m_areaHeight = areaHeight;
  m_pictureNew = true;
  if (!m_wakePending) {
    SDL_Event wake{};
    wake.type = WakeEvent();
    m_wakePending = SDL_PushEvent(&wake) == 1;
  }
}

bool NativeWindow::isShown() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_shown;
}

bool NativeWindow::exists() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_exists;
}

void NativeWindow::clientSize(int32_t* width, int32_t* height) const {
  std::lock_guard<std::mutex> guard(m_lock);
  *width = m_clientWidth;
  *height = m_clientHeight;
}

std::string NativeWindow::title() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_title;
}

unsigned long NativeWindow::handle() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_handle;
}

// Counts draws made with a picture, which a caller can compare before and after handing one over.
int64_t NativeWindow::picturesDrawn() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_drawn;
}

}  // namespace dsl
