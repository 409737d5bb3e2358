#include "frameWellCommon/StageThread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>
#include <system_error>

namespace {

// The highest nice value the system gives a thread.
constexpr int kNicest = 19;

}  // namespace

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
          // On Linux a nice value belongs to the thread, not the process. The
          // niceness is an offset from the program's own value (its main
          // thread's), so the threads keep their shares of the processors
          // however nice the program was started; a thread is never less nice
          // than the program, which with privileges would raise it above the
          // rest of it.
          if (niceness > 0) {
            errno = 0;
            const int program = getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
            if (errno == 0)
              (void)setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), std::min(kNicest, program + niceness));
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
