#pragma once

#include <ogg/ogg.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ogg/OggPacketSink.h"
#include "engine/ogg/OggPageQueue.h"
#include "engine/ogg/OggPageRecord.h"
#include "engine/ogg/OggPageSource.h"
#include "engine/runtime/aeLogger.h"
#include "engine/runtime/aeMutex.h"

// Cuts one encoder's packets into Ogg pages of one logical stream (serial
// number given at construction) and hands them out as owned records.
//
// The encoder thread uses it as an OggPacketSink; the stream manager's thread as
// an OggPageSource. Header packets become header pages, kept in a list that can
// be read any number of times; data pages go through a bounded OggPageQueue.
// One close() serves both sides: it closes the queue, so a waiting reader gets
// the pages still queued and then nullptr.
//
// Each page is credited with every sample submitted since the previous page and
// with the first sync point submitted since then (a second one is dropped); a
// sync sample is the position of its packet's first sample. Counters are 64-bit.
//
// The class-wide "Stream State Wrapper Mutex" guards the stream state and the
// counters; lock order is this lock, then the queue's. popPage()/peekPage() wait
// for a page before they take this lock, so a waiting reader never holds the
// lock the encoder needs to deliver that page.
//
// Owns the Ogg stream state, which must not move: copying is deleted.
class OggStreamStateWrapper : public OggPacketSink, public OggPageSource {
 public:
  // name: the owner's name, to which the loggers add their class names.
  OggStreamStateWrapper(int serial, const std::string& name);
  OggStreamStateWrapper(const OggStreamStateWrapper&) = delete;
  OggStreamStateWrapper& operator=(const OggStreamStateWrapper&) = delete;
  ~OggStreamStateWrapper() override;

  Status packetIn(ogg_packet* packet, std::int64_t samples, bool syncPoint) override;
  Status headerPacketIn(ogg_packet* packet) override;

  int headerPageCount() const override;
  const OggPageRecord& headerPage(int index) const override;
  std::unique_ptr<OggPageRecord> popPage() override;
  OggPageRecord* peekPage() override;

  void close() override;

  // Forces a page out once this many samples are pending; 0 (the default) lets
  // the Ogg library alone decide where pages end. No caller in the program.
  void setFlushThreshold(std::int64_t samples);
  // How many samples (as packetIn counts them) make a second of the stream:
  // the queue then holds at least OggPageQueue::kMinQueuedSeconds of it.
  void setSampleRate(double samplesPerSecond) { m_queue.setSampleRate(samplesPerSecond); }
  // Samples of every data packet submitted so far (pages out or not).
  std::int64_t samplesSubmitted() const;

 private:
  enum class Target { kQueue, kHeaderList };
  // Under the lock: turns the page just produced into a record and passes it on.
  void emitPage(const ogg_page& page, Target target);

  bool m_syncPending = false;
  std::int64_t m_pendingSyncSample = 0;
  ogg_stream_state m_state;
  std::int64_t m_samplesEmitted = 0;
  std::int64_t m_samplesPending = 0;
  std::int64_t m_flushThreshold = 0;
  mutable aeMutex m_lock;
  OggPageQueue m_queue;
  std::vector<std::unique_ptr<OggPageRecord>> m_headerPages;
  aeLogger m_logger;
};
