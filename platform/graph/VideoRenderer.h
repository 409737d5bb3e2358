#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/BaseRenderer.h"

namespace dsl {

class NativeWindow;

// The graph's own video renderer, which the capture graph builder puts in when
// it renders pictures with no sink given (a preview), and the video window
// that shows them: it keeps the latest picture (planar 4:2:0) and, while it
// has an owner window and is visible, hands it to that window to draw inside
// the position it was given. Without an owner pictures are only kept.
//
// Threads: DoRenderSample on the streaming thread; the window side (owner,
// position, visibility, latestPicture) from any thread. Never blocks the
// streaming thread for longer than a copy.
class VideoRenderer : public BaseRenderer {
 public:
  VideoRenderer() : BaseRenderer("Video Renderer") {}

  HRESULT CheckMediaType(const MediaType& type) override;
  HRESULT DoRenderSample(MediaSample* sample) override;

  // The video window's side.
  HRESULT put_Owner(NativeWindow* owner);
  HRESULT put_Visible(bool visible);
  bool get_Visible() const;
  HRESULT SetWindowPosition(int32_t left, int32_t top, int32_t width, int32_t height);
  void GetWindowPosition(int32_t* left, int32_t* top, int32_t* width, int32_t* height) const;

  // A copy of the latest picture; false before the first.
  bool latestPicture(std::vector<uint8_t>* picture, int32_t* width, int32_t* height) const;
  int64_t picturesShown() const;

 private:
  mutable std::mutex m_lock;
  int32_t m_width = 0;
  int32_t m_height = 0;
  std::vector<uint8_t> m_picture;
  bool m_hasPicture = false;
  int64_t m_shown = 0;
  NativeWindow* m_owner = nullptr;
  bool m_visible = true;
  int32_t m_left = 0, m_top = 0, m_areaWidth = 0, m_areaHeight = 0;
};

}  // namespace dsl
