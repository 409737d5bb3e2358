/*
 * Shared run plumbing for outputs: an optional thread of their own, the close-and-commit ending,
 * and a mutex-guarded outcome that the running thread writes and other threads read.
 */
#include "engine/container/AbstractOutput.h"

#include "engine/streams/IOutputStream.h"

void AbstractOutput::startOwnThread(const std::string& name, const std::function<void()>& noThread) {
  const Status started = m_thread.start(name, [this] {
    run();
    return keptResult();
  });
  // A failed start still ends the job: the failure is kept and the event set, so a waiter never
  // hangs.
  if (!started.ok()) {
    noThread();
    keep(started);
    m_finished.set();
  }
}

void AbstractOutput::cancelAndJoin() {
  if (m_thread.started()) {
    setCancelled(true);
    m_thread.join();
  }
}

void AbstractOutput::commitRun(Status status, IOutputStream& stream, const std::function<void()>& abandon) {
  if (!status.ok()) abandon();
  status.KeepFirst(stream.close());
  if (status.ok()) status = stream.commit();
  keep(status);
  m_finished.set();
}

Status AbstractOutput::keptResult() const {
  std::lock_guard<std::mutex> lock(m_resultLock);
  return m_result;
}

void AbstractOutput::keep(const Status& status) {
  std::lock_guard<std::mutex> lock(m_resultLock);
  m_result = status;
}
