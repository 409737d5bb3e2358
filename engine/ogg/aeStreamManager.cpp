#include "engine/ogg/aeStreamManager.h"

#include <mutex>

#include "engine/ogg/OggPageRecord.h"
#include "engine/ogg/OggPageSource.h"
#include "engine/ogg/StreamListener.h"
#include "engine/ogg/StreamProvider.h"
#include "engine/ogg/aeStreamHandler.h"

namespace {

constexpr std::int64_t kSetupSliceMs = 100;

}  // namespace

aeStreamManager::aeStreamManager() : m_lock(false, "Stream Manager Mutex") {
  m_outputs.push_back(&m_byteCounter);
  auto index = std::make_unique<aeAVSeekIndex>();
  m_seekIndex = index.get();
  addListener(std::move(index));
}

aeStreamManager::~aeStreamManager() {
  if (m_thread.started()) stop();
}

int aeStreamManager::addStream(StreamProvider* provider) {
  m_providers.push_back(provider);
  m_handlers.push_back(std::make_unique<aeStreamHandler>(provider));
  m_streamsLeft.fetch_add(1);
  return static_cast<int>(m_handlers.size());
}

void aeStreamManager::addEntry(std::int64_t byteOffset, std::int32_t streamId, std::int64_t sampleNumber,
                               std::int64_t sampleTime) {
  for (StreamListener* listener : m_listeners) listener->addEntry(byteOffset, streamId, sampleNumber, sampleTime);
}

void aeStreamManager::addOutputStream(IOutputStream* stream) { m_outputs.push_back(stream); }

void aeStreamManager::addListener(std::unique_ptr<StreamListener> listener) {
  m_listeners.push_back(listener.get());
  m_ownedListeners.push_back(std::move(listener));
}

void aeStreamManager::start() {
  std::lock_guard<aeMutex> guard(m_lock);
  if (m_started) return;
  m_started = true;
  const Status started = m_thread.start("Stream Manager", [this] {
    run();
    return Status::Ok();
  });
  // Without a thread nothing is written: the outputs close empty, and their
  // owner finds a stream without pages.
  if (!started.ok()) finish();
}

void aeStreamManager::abort() {
  m_aborted.store(true);
  // Closing the page sources wakes a wait for a page; the set-up wait checks
  // the flag every slice.
  for (StreamProvider* provider : m_providers) provider->pageSource()->close();
}

void aeStreamManager::stop() {
  abort();
  join();
}

void aeStreamManager::join() { m_thread.join(); }

void aeStreamManager::run() {
  for (auto& handler : m_handlers)
    if (!handler->init(m_aborted, kSetupSliceMs)) break;

  if (!m_aborted) {
    for (StreamListener* listener : m_listeners) listener->begin();
    for (IOutputStream* out : m_outputs) out->begin();
    // Every output gets all first pages in stream order, then the remaining
    // header pages stream by stream. Write errors stay with the output; its
    // owner reads them once the output is closed.
    for (IOutputStream* out : m_outputs) {
      for (auto& handler : m_handlers) (void)handler->writeHeaderPages(*out, 0, 1);
      for (auto& handler : m_handlers) (void)handler->writeHeaderPages(*out, 1, handler->headerPageCount());
    }
    for (StreamListener* listener : m_listeners) listener->headerBytes(m_byteCounter.bytesWritten());
  }

  while (!m_aborted && !m_handlers.empty()) m_currentTime.store(writeNextPage());
  finish();
}

// Writes the next page of the earliest stream; returns that stream's time
// before the page.
std::int64_t aeStreamManager::writeNextPage() {
  std::size_t chosen = 0;
  std::int64_t earliest = m_handlers[0]->currentTime();
  for (std::size_t i = 1; i < m_handlers.size(); ++i) {
    std::int64_t time = m_handlers[i]->currentTime();
    if (time < earliest) {
      earliest = time;
      chosen = i;
    }
  }
  aeStreamHandler& handler = *m_handlers[chosen];
  if (OggPageRecord* page = handler.peekPage()) {
    if (page->hasSyncPoint())
      addEntry(m_byteCounter.bytesWritten(), page->serial(), page->syncSample(), handler.timeOf(page->syncSample()));
    for (IOutputStream* out : m_outputs) (void)page->write(*out);
    handler.advance();
  } else {
    handler.setFinished();  // closed without an end-of-stream page
  }
  if (handler.isFinished()) {
    m_handlers.erase(m_handlers.begin() + static_cast<std::ptrdiff_t>(chosen));
    m_streamsLeft.fetch_sub(1);
  }
  return earliest;
}

void aeStreamManager::finish() {
  m_finished.store(true);
  for (IOutputStream* out : m_outputs) (void)out->close();
  for (StreamListener* listener : m_listeners) listener->streamClosed();
}
