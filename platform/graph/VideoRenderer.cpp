/*
 * Keeps the newest 4:2:0 picture of the stream and forwards it to an owner window while visible.
 * Every field is read and written under m_lock, so the streaming thread and window-side callers
 * agree on size, position and owner. CheckMediaType sets the picture size that DoRenderSample then
 * uses to cut each sample.
 */
#include "platform/graph/VideoRenderer.h"

#include "platform/MediaSample.h"
#include "platform/MediaType.h"
#include "platform/graph/NativeWindow.h"

namespace dsl {

// Accepts only IYUV video of at least 2 by 2 pixels; a new size also drops the kept picture, whose
// bytes belong to the old size.
HRESULT VideoRenderer::CheckMediaType(const MediaType& type) {
  VideoInfoHeader info;
  if (type.majortype != MEDIATYPE_Video || type.subtype != MEDIASUBTYPE_IYUV || !type.videoInfo(&info)) return S_FALSE;
  if (info.rcSource.right < 2 || info.rcSource.bottom < 2) return S_FALSE;
  std::lock_guard<std::mutex> guard(m_lock);
  m_width = info.rcSource.right;
  m_height = info.rcSource.bottom;
  m_hasPicture = false;
  return S_OK;
}

HRESULT VideoRenderer::DoRenderSample(MediaSample* sample) {
  uint8_t* data = nullptr;
  if (!sample || Failed(sample->GetPointer(&data)) || !data) return S_OK;
  NativeWindow* owner = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // A full Y plane plus two quarter-size chroma planes: 640 by 480 gives 307200 + 2 × 76800 =
    // 460800 bytes.
    const size_t size = static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 3 / 2;
    // A short or unusable sample is skipped with S_OK, so the stream keeps running.
    if (size == 0 || static_cast<size_t>(sample->GetActualDataLength()) < size) return S_OK;
    m_picture.assign(data, data + size);
    m_hasPicture = true;
    if (m_owner && m_visible) {
      owner = m_owner;
      // Counts pictures handed to the owner, not pictures the window has drawn.
      ++m_shown;
    }
    // Told under the lock, so an owner being detached is never told after.
    if (owner) owner->pictureArrived(data, m_width, m_height, m_left, m_top, m_areaWidth, m_areaHeight);
  }
  return S_OK;
}

HRESULT VideoRenderer::put_Owner(NativeWindow* owner) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_owner = owner;
  return S_OK;
}

HRESULT VideoRenderer::put_Visible(bool visible) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_visible = visible;
  return S_OK;
}

bool VideoRenderer::get_Visible() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_visible;
}

HRESULT VideoRenderer::SetWindowPosition(int32_t left, int32_t top, int32_t width, int32_t height) {
  // Zero width or height is accepted; only negative sizes are refused.
  if (width < 0 || height < 0) return E_INVALIDARG;
  std::lock_guard<std::mutex> guard(m_lock);
  m_left = left;
  m_top = top;
  m_areaWidth = width;
  m_areaHeight = height;
  return S_OK;
}

void VideoRenderer::GetWindowPosition(int32_t* left, int32_t* top, int32_t* width, int32_t* height) const {
  std::lock_guard<std::mutex> guard(m_lock);
  *left = m_left;
  *top = m_top;
  *width = m_areaWidth;
  *height = m_areaHeight;
}

// The copy is made under the lock, so the caller never sees a picture half overwritten by the
// streaming thread.
bool VideoRenderer::latestPicture(std::vector<uint8_t>* picture, int32_t* width, int32_t* height) const {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_hasPicture) return false;
  *picture = m_picture;
  *width = m_width;
  *height = m_height;
  return true;
}

int64_t VideoRenderer::picturesShown() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_shown;
}

}  // namespace dsl
