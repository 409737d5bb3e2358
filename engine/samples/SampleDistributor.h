#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/decoding/ClipWindow.h"

class aeEngineContext;

// What the audio and the video distributor share: the list of connected consumers, the
// clip window, the stop time of the last sample delivered, and the calls that reach
// every consumer. Each derived distributor adds its own settings and its format call.
//
// Threads: consumers are added and removed, and the clip window set, on the
// application's thread before the source runs; the list has no lock and must not
// change while it runs. broadcastStart runs on the thread that starts the source,
// deliver on the streaming thread, broadcastEnd on that thread or on the one that stops
// the source. Values that another thread reads while the source runs are atomics.
//
// The distributor owns neither its consumers nor the engine context.
template <class Sample, class Consumer>
class SampleDistributor {
 public:
  explicit SampleDistributor(aeEngineContext* context) : m_context(context) {}
  SampleDistributor(const SampleDistributor&) = delete;
  SampleDistributor& operator=(const SampleDistributor&) = delete;
  virtual ~SampleDistributor() = default;

  // A null consumer is ignored. A consumer added twice is served twice.
  virtual void addConsumer(Consumer* consumer) {
    if (consumer) m_consumers.push_back(consumer);
  }
  // Removes every entry of the consumer; null or unknown consumers change nothing.
  virtual void removeConsumer(Consumer* consumer) {
    if (!consumer) return;
    m_consumers.erase(std::remove(m_consumers.begin(), m_consumers.end(), consumer), m_consumers.end());
  }
  // The job's window, as the source was given it; the whole source until set.
  void setWindow(const dsl::ClipWindow& window) { m_window = window; }
  const dsl::ClipWindow& window() const { return m_window; }

  // Stop time (100-ns units) of the last sample the renderer delivered.
  int64_t lastSampleTime() const { return m_lastSampleTime.load(); }
  void setLastSampleTime(int64_t time) { m_lastSampleTime.store(time); }
  aeEngineContext* engineContext() const { return m_context; }
  bool hasConsumers() const { return !m_consumers.empty(); }

  void broadcastStart() {
    for (Consumer* consumer : m_consumers) consumer->begin();
  }
  // Takes one reference per list entry before the first consumer sees the sample, so a
  // consumer that releases at once cannot send it back to its pool while others still
  // wait for it. Without consumers no reference is taken and the renderer's wait passes
  // at once.
  void deliver(Sample* sample) {
    if (!sample) return;
    for (size_t i = 0; i < m_consumers.size(); ++i) sample->addRef();
    for (Consumer* consumer : m_consumers) consumer->consume(sample);
  }
  void broadcastEnd() {
    for (Consumer* consumer : m_consumers) consumer->end();
  }

 protected:
  const std::vector<Consumer*>& consumers() const { return m_consumers; }

 private:
  aeEngineContext* m_context;
  std::atomic<int64_t> m_lastSampleTime{0};
  dsl::ClipWindow m_window;
  std::vector<Consumer*> m_consumers;
};
