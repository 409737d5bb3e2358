#include "frameWellCommon/StageThread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <new>
#include <system_error>

StageThread::~StageThread() { join(); }

Status StageThread::start(const std::string& name, Body body, EndHandler onEnd) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_started) return Status::Ok();
  try {
    // The system takes at most 15 characters and the terminator. The thread
    // names itself, so it carries the name from its first instruction on.
    m_thread = std::thread(
        [this, name = name.substr(0, 15), niceness = m_niceness, body = std::move(body), onEnd = std::move(onEnd)] {
          pthread_setname_np(pthread_self(), name.c_str());
          // On Linux a nice value belongs to the thread, not the process. A
          // program already started nicer keeps its value: with privileges the
          // call would otherwise raise the thread above the rest of it.
          if (niceness > 0) {
            const auto self = static_cast<id_t>(::gettid());
            errno = 0;
            const int current = getpriority(PRIO_PROCESS, self);
            if (errno != 0 || niceness > current) (void)setpriority(PRIO_PROCESS, self, niceness);
          }
          run(body, onEnd);
        });
  } catch (const std::system_error& error) {
    m_status = Status::Error("The " + name + " thread could not be started: " + error.what());
    return m_status;
  }
  m_started = true;
  return Status::Ok();
}

void StageThread::run(const Body& body, const EndHandler& onEnd) {
  Status status;
  try {
    status = body();
  } catch (const std::bad_alloc&) {
    status = Status::Error("There is not enough memory to go on encoding.");
  } catch (const std::exception& error) {
    status = Status::Error(std::string("The encoding stopped: ") + error.what());
  } catch (...) {
    status = Status::Error("The encoding stopped.");
  }
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_status = status;
  }
  if (onEnd) {
    try {
      onEnd(status);
    } catch (...) {
      // A listener's failure must not end the process from a stage thread.
    }
  }
}

void StageThread::join() {
  std::lock_guard<std::mutex> joining(m_joinLock);
  std::thread::id id;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_thread.joinable()) return;
    id = m_thread.get_id();
  }
  // A stage that ends itself (its body tears its owner down) cannot wait for
  // its own end.
  if (id == std::this_thread::get_id()) return;
  m_thread.join();
}

bool StageThread::started() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_started;
}

Status StageThread::status() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_status;
}
