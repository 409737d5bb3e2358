#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace dsl {

// A top-level window of the system's own, with its event loop, drawn by the
// media layer rather than the GUI toolkit: the preview shows live pictures in
// one. Made with a title that also names its window class, at a size in
// pixels, hidden until shown.
//
// Threads: Create, run and everything the loop calls happen on one thread, the
// window's. From any other thread: requestShow, requestQuit and pictureArrived
// post to the loop, and the facts (shown, size, title, handle, pictures drawn)
// are read from a snapshot the loop keeps.
//
// The close box calls the close handler and nothing else; the handler decides
// (hide, destroyWindow). requestQuit ends run(); the window goes with the
// object, on the window's thread.
class NativeWindow {
 public:
  struct Handlers {
    std::function<void(int32_t width, int32_t height)> onSize;
    std::function<void()> onClose;
  };

  // Null, and `error` says why, when the display cannot be used.
  static std::unique_ptr<NativeWindow> Create(const std::string& title, int32_t width, int32_t height,
                                              std::string* error);
  ~NativeWindow();
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  // Window thread.
  void show();
  void hide();
  void destroyWindow();
  void run(const Handlers& handlers);

  // Any thread.
  void requestShow(bool shown);
  void requestQuit();
  // Copies a planar 4:2:0 picture and has the loop draw it into the area given
  // (client coordinates).
  void pictureArrived(const uint8_t* picture, int32_t width, int32_t height, int32_t left, int32_t top,
                      int32_t areaWidth, int32_t areaHeight);
  bool isShown() const;
  bool exists() const;
  void clientSize(int32_t* width, int32_t* height) const;
  std::string title() const;
  // The display's identifier of the window (an X window); 0 without one.
  unsigned long handle() const;
  int64_t picturesDrawn() const;

 private:
  NativeWindow() = default;
  void draw();
  void takeRequests(const Handlers& handlers, bool* quit);
  void noteState();

  SDL_Window* m_window = nullptr;
  SDL_Renderer* m_renderer = nullptr;
  SDL_Texture* m_texture = nullptr;
  int32_t m_textureWidth = 0;
  int32_t m_textureHeight = 0;
  bool m_videoReady = false;

  mutable std::mutex m_lock;
  // Requests from other threads, taken by the loop.
  bool m_wakePending = false;
  bool m_quitRequested = false;
  int m_showRequest = -1;
  bool m_pictureNew = false;
  std::vector<uint8_t> m_picture;
  int32_t m_pictureWidth = 0, m_pictureHeight = 0;
  int32_t m_left = 0, m_top = 0, m_areaWidth = 0, m_areaHeight = 0;
  // What the loop last saw.
  bool m_shown = false;
  bool m_exists = false;
  int32_t m_clientWidth = 0, m_clientHeight = 0;
  std::string m_title;
  unsigned long m_handle = 0;
  int64_t m_drawn = 0;
};

}  // namespace dsl
