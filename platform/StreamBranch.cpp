#include "platform/StreamBranch.h"

#include "platform/BaseRenderer.h"
#include "platform/MediaSample.h"

namespace dsl {

StreamBranch::StreamBranch(BaseRenderer* renderer, MediaType type, Window window, const std::atomic<bool>* abort,
                           std::atomic<REFERENCE_TIME>* position)
    : m_renderer(renderer), m_type(std::move(type)), m_window(window), m_abort(abort), m_position(position) {}

StreamBranch::~StreamBranch() { join(); }

void StreamBranch::start() { m_thread = std::thread([this] { body(); }); }

void StreamBranch::join() {
  if (m_thread.joinable()) m_thread.join();
}

void StreamBranch::body() {
  try {
    stream();
  } catch (...) {
    // A failure ends this branch like the end of its stream.
  }
  if (!aborted()) m_renderer->EndOfStream();
}

bool StreamBranch::deliver(uint8_t* data, int32_t length, REFERENCE_TIME start, REFERENCE_TIME stop) {
  if (aborted()) return false;
  MediaSample sample(data, length, start, stop, &m_type);
  const HRESULT hr = m_renderer->Receive(&sample);
  REFERENCE_TIME seen = m_position->load();
  while (stop > seen && !m_position->compare_exchange_weak(seen, stop)) {
  }
  return hr == S_OK;
}

}  // namespace dsl
