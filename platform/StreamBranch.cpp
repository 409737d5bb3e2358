/*
 * Runs a branch's stream() on its own thread and hands each sample to the renderer, keeping the
 * graph's shared position at the furthest stop delivered. However stream() returns or throws, a
 * failure is reported first and EndOfStream follows, unless the graph aborted.
 */
#include "platform/StreamBranch.h"

#include <pthread.h>

#include <exception>

#include "platform/BaseRenderer.h"
#include "platform/MediaSample.h"

namespace dsl {

StreamBranch::StreamBranch(BaseRenderer* renderer, MediaType type, Window window, const std::atomic<bool>* abort,
                           std::atomic<REFERENCE_TIME>* position)
    : m_renderer(renderer), m_type(std::move(type)), m_window(window), m_abort(abort), m_position(position) {}

StreamBranch::~StreamBranch() { join(); }

void StreamBranch::start() {
  m_thread = std::thread([this] { body(); });
  pthread_setname_np(m_thread.native_handle(), "Stream Branch");
}

void StreamBranch::join() {
  if (m_thread.joinable()) m_thread.join();
}

void StreamBranch::body() {
  try {
    stream();
  } catch (const std::exception& e) {
    fail(std::string("Decoding stopped: ") + e.what());
  } catch (...) {
    fail("Decoding stopped.");
  }
  if (!aborted()) m_renderer->EndOfStream();
}

void StreamBranch::fail(const std::string& message) {
  if (m_failed || aborted()) return;
  m_failed = true;
  if (m_failureSink) m_failureSink(message);
}

bool StreamBranch::deliver(uint8_t* data, int32_t length, REFERENCE_TIME start, REFERENCE_TIME stop) {
  if (aborted()) return false;
  MediaSample sample(data, length, start, stop, &m_type);
  const HRESULT hr = m_renderer->Receive(&sample);
  REFERENCE_TIME seen = m_position->load();
  // Only raises the position, whether or not the renderer took the sample. A failed exchange
  // reloads seen and retries.
  while (stop > seen && !m_position->compare_exchange_weak(seen, stop)) {
  }
  return hr == S_OK;
}

}  // namespace dsl
