#include "engine/ogg/OggStreamStateWrapper.h"

#include <cassert>
#include <mutex>
#include <utility>

OggStreamStateWrapper::OggStreamStateWrapper(int serial, const std::string& name)
    : m_lock(false, "Stream State Wrapper Mutex"), m_queue(name), m_logger(name + "OggStreamStateWrapper") {
  // A failed init leaves the state cleared; every later packet is then refused
  // by the library, and packetIn reports it.
  if (ogg_stream_init(&m_state, serial) != 0) m_logger.log("ogg_stream_init failed");
}

OggStreamStateWrapper::~OggStreamStateWrapper() {
  // Clearing a state whose init failed is harmless: the library zeroed it.
  ogg_stream_clear(&m_state);
  m_lock.close();
}

Status OggStreamStateWrapper::packetIn(ogg_packet* packet, std::int64_t samples, bool syncPoint) {
  assert(packet);
  // Held back while the stream manager has plenty of this stream's pages
  // waiting; outside the lock, which the manager needs to take them.
  m_queue.waitForSpace();
  std::lock_guard<aeMutex> guard(m_lock);
  if (ogg_stream_packetin(&m_state, packet) != 0) {
    return Status::Error("The encoded stream could not be packed into Ogg pages.");
  }
  if (syncPoint && !m_syncPending) {
    m_syncPending = true;
    m_pendingSyncSample = m_samplesEmitted + m_samplesPending;
  }
  m_samplesPending += samples;

  ogg_page page;
  while (ogg_stream_pageout(&m_state, &page) != 0) emitPage(page, Target::kQueue);
  if (m_flushThreshold > 0 && m_samplesPending >= m_flushThreshold && ogg_stream_flush(&m_state, &page) != 0) {
    emitPage(page, Target::kQueue);
  }
  return Status::Ok();
}

Status OggStreamStateWrapper::headerPacketIn(ogg_packet* packet) {
  assert(packet);
  // Held back while the stream manager has plenty of this stream's pages
  // waiting; outside the lock, which the manager needs to take them.
  m_queue.waitForSpace();
  std::lock_guard<aeMutex> guard(m_lock);
  if (ogg_stream_packetin(&m_state, packet) != 0) {
    return Status::Error("The encoded stream could not be packed into Ogg pages.");
  }
  ogg_page page;
  while (ogg_stream_flush(&m_state, &page) != 0) emitPage(page, Target::kHeaderList);
  m_samplesPending = 0;
  return Status::Ok();
}

void OggStreamStateWrapper::emitPage(const ogg_page& page, Target target) {
  // The page's bytes belong to the stream state until the next library call.
  auto record = std::make_unique<OggPageRecord>(page);
  record->setSamples(m_samplesPending);
  m_samplesEmitted += m_samplesPending;
  m_samplesPending = 0;
  record->setSerial(ogg_page_serialno(&page));
  if (m_syncPending) {
    record->setSyncPoint(m_pendingSyncSample);
    m_syncPending = false;
    m_pendingSyncSample = 0;
  }
  if (target == Target::kQueue) {
    m_queue.push(std::move(record));
  } else {
    m_headerPages.push_back(std::move(record));
  }
}

int OggStreamStateWrapper::headerPageCount() const {
  std::lock_guard<aeMutex> guard(m_lock);
  return static_cast<int>(m_headerPages.size());
}

const OggPageRecord& OggStreamStateWrapper::headerPage(int index) const {
  std::lock_guard<aeMutex> guard(m_lock);
  assert(index >= 0 && static_cast<std::size_t>(index) < m_headerPages.size());
  // The record lives on the heap, so the reference outlasts any growth of the list.
  return *m_headerPages[static_cast<std::size_t>(index)];
}

std::unique_ptr<OggPageRecord> OggStreamStateWrapper::popPage() {
  m_queue.waitNewPage();
  std::lock_guard<aeMutex> guard(m_lock);
  return m_queue.pop();
}

OggPageRecord* OggStreamStateWrapper::peekPage() {
  m_queue.waitNewPage();
  std::lock_guard<aeMutex> guard(m_lock);
  return m_queue.peek();
}

void OggStreamStateWrapper::close() { m_queue.close(); }

void OggStreamStateWrapper::setFlushThreshold(std::int64_t samples) {
  std::lock_guard<aeMutex> guard(m_lock);
  m_flushThreshold = samples;
}

std::int64_t OggStreamStateWrapper::samplesSubmitted() const {
  std::lock_guard<aeMutex> guard(m_lock);
  return m_samplesEmitted + m_samplesPending;
}
