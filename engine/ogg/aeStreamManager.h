#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/ogg/aeAVSeekIndex.h"
#include "engine/runtime/aeMutex.h"
#include "engine/streams/aeByteCountOutputStream.h"
#include "frameWellCommon/StageThread.h"

class IOutputStream;
class StreamListener;
class StreamProvider;
class aeStreamHandler;

// Multiplexes the Ogg pages of one stream profile's elementary streams into one
// Ogg stream, on a thread of its own: once every stream's set-up is complete,
// all first (BOS) header pages in stream order, then the other header pages
// stream by stream, then always the next page of the stream that is earliest in
// time (the stream added first on a tie), waiting for that page even while
// other streams have pages ready, so the output is in strict time order. Every
// page goes to every output (the byte counter first); every page that starts at
// a sync point is reported to every listener (the seek index first) with its
// position in the stream.
//
// At the end, normal or aborted, it sets the finished flag, closes every output
// and tells every listener the stream closed, so whoever waits on them wakes.
// A stream that ends without an end-of-stream page (its page source closed)
// counts as ended.
//
// Threads: the job's threads add streams, outputs and listeners before start();
// start() and abort() may come from any thread; currentTime() and isFinished()
// are read by the progress poll. The destructor aborts a running thread and
// joins it. Outputs other than the byte counter belong to their creators, and
// they and the providers must outlive the thread; listeners are owned.
class aeStreamManager {
 public:
  aeStreamManager();
  aeStreamManager(const aeStreamManager&) = delete;
  aeStreamManager& operator=(const aeStreamManager&) = delete;
  ~aeStreamManager();

  // Returns the new number of streams.
  int addStream(StreamProvider* provider);
  void addOutputStream(IOutputStream* stream);
  void addListener(std::unique_ptr<StreamListener> listener);
  aeAVSeekIndex& seekIndex() { return *m_seekIndex; }
  // Hands one sync point to every listener's addEntry, the seek index first:
  // how the run reports each page that starts at one. On the manager's thread,
  // or before start().
  void addEntry(std::int64_t byteOffset, std::int32_t streamId, std::int64_t sampleNumber, std::int64_t sampleTime);
  aeByteCountOutputStream& byteCounter() { return m_byteCounter; }

  // Starts the thread once; later calls do nothing.
  void start();
  // Ends the run as soon as possible: wakes waits on set-up and on pages. The
  // thread still closes its outputs and listeners. Never blocks.
  void abort();
  // Aborts and returns once the thread has ended (at once if it never started).
  void stop();
  // Waits for the thread to end by itself.
  void join();

  bool isFinished() const { return m_finished.load(); }
  // An error when the thread could not be started.
  Status status() const { return m_thread.status(); }
  // True while some stream has not delivered its end yet (an aborted run
  // leaves its streams unfinished). Any thread.
  bool hasStreamsLeft() const { return m_streamsLeft.load() > 0; }
  // Start time, in milliseconds, of the page most recently chosen.
  std::int64_t currentTime() const { return m_currentTime.load(); }

 private:
  void run();
  std::int64_t writeNextPage();
  void finish();

  // The providers never change once the thread runs, so abort() can reach
  // them from any thread; the handlers belong to the manager's thread alone.
  std::vector<StreamProvider*> m_providers;
  std::vector<std::unique_ptr<aeStreamHandler>> m_handlers;
  std::vector<IOutputStream*> m_outputs;
  aeByteCountOutputStream m_byteCounter;
  std::vector<StreamListener*> m_listeners;
  std::vector<std::unique_ptr<StreamListener>> m_ownedListeners;
  aeAVSeekIndex* m_seekIndex;
  aeMutex m_lock;
  bool m_started = false;
  std::atomic<bool> m_aborted{false};
  std::atomic<std::int64_t> m_currentTime{0};
  std::atomic<bool> m_finished{false};
  std::atomic<int> m_streamsLeft{0};
  StageThread m_thread;
};
