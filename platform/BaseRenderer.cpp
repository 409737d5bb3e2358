/*
 * Gates samples into a renderer. Ending or stopping makes Receive refuse samples, and beginRun
 * clears both for the next run.
 */
#include "platform/BaseRenderer.h"

namespace dsl {

HRESULT BaseRenderer::EndOfStream() {
  m_ended.store(true);
  // The exchange lets only the first EndOfStream of a run tell the graph, even when two threads
  // race.
  if (!m_endNotified.exchange(true)) {
    if (GraphMembers* graph = this->graph()) graph->rendererEnded(this);
  }
  return S_OK;
}

HRESULT BaseRenderer::Receive(MediaSample* sample) {
  if (!sample) return E_POINTER;
  std::lock_guard<std::mutex> guard(m_receiveLock);
  if (m_ended.load() || m_stopped.load()) return S_FALSE;
  DoRenderSample(sample);
  // Checked again because DoRenderSample may itself end the stream or race a stop.
  return m_ended.load() || m_stopped.load() ? S_FALSE : S_OK;
}

void BaseRenderer::beginRun() {
  m_ended.store(false);
  m_endNotified.store(false);
  m_stopped.store(false);
  m_streamRead.store(kNotTold);
}

}  // namespace dsl
