#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "engine/runtime/aeEvent.h"
#include "engine/streams/IOutputStream.h"

// Common state of the engine's streams: the closed flag and event, the byte
// count, and the first error met. The writing thread updates them; any thread
// may read them or wait for the close.
class AbstractOutputStream : public IOutputStream {
 public:
  void begin() override {}
  std::int64_t bytesWritten() const override { return m_count.load(std::memory_order_acquire); }
  bool isClosed() const override { return m_closed.load(std::memory_order_acquire); }
  void waitUntilClosed() override { m_closedEvent.wait(); }
  bool waitUntilClosedFor(std::int64_t milliseconds) override { return m_closedEvent.waitFor(milliseconds); }
  Status status() const override;
  // Told the first error as it happens, on the writing thread, so a job can
  // stop at once (a full disk) rather than when the stream closes. Set before
  // the first write.
  void setFailureListener(std::function<void(const Status&)> listener) { m_failureListener = std::move(listener); }

 protected:
  AbstractOutputStream() = default;

  // Wakes every waiter; the caller must not touch the stream afterwards, since
  // a waiter may destroy it at once.
  virtual void setClosed();
  void addBytes(std::int64_t n) { m_count.fetch_add(n, std::memory_order_acq_rel); }
  // Records `error` unless an earlier one is recorded; returns the recorded one.
  Status fail(const Status& error);

 private:
  aeEvent m_closedEvent{false, "streamClosedEvent AbstractOutputStream"};
  std::atomic<bool> m_closed{false};
  std::atomic<std::int64_t> m_count{0};
  mutable std::mutex m_statusLock;
  Status m_status;
  std::function<void(const Status&)> m_failureListener;
};
