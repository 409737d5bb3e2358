#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "frameWellCommon/Status.h"

// The thread of one pipeline stage. Every stage of an encoding job (decoding
// branches, encoders, stream managers, the output, the job's source watch)
// runs its thread through this class, so that each thread carries a name a
// debugger and `top -H` show, whatever escapes a body becomes that stage's
// Status instead of ending the process, and a stage is joined one way.
//
// start() once, from the stage's owner; the body runs on the new thread and
// returns the stage's Status; `onEnd`, when given, then hears that Status on
// the same thread (the job owner counts stages and keeps the first error this
// way). join() may come from any thread but the stage's own, any number of
// times and concurrently: every caller returns once the thread has ended. The
// destructor joins. How a body is told to stop is the stage's own business
// (close its queue, set its abort flag): this class never interrupts it.
class StageThread {
 public:
  using Body = std::function<Status()>;
  using EndHandler = std::function<void(const Status&)>;

  StageThread() = default;
  StageThread(const StageThread&) = delete;
  StageThread& operator=(const StageThread&) = delete;
  ~StageThread();

  // Names longer than the system's 15 characters are cut. Returns the error
  // (also kept as status()) when the system refused the thread; the body and
  // `onEnd` then never run. A second start does nothing and returns Ok.
  Status start(const std::string& name, Body body, EndHandler onEnd = nullptr);
  // How much less of the processors the thread asks for when they are all
  // busy: how many nice levels it runs above the program's own nice value (0
  // to 19), never beyond the nicest, 19; before start. So the shares between
  // threads hold whatever nice value the program was started with. A hint: a
  // system that refuses it runs the thread as it is.
  void setNiceness(int niceness) { m_niceness = niceness; }
  void join();

  // Whether start() made a thread (it may have ended since).
  bool started() const;
  // The body's Status once it has returned; Ok before.
  Status status() const;

 private:
  void run(const Body& body, const EndHandler& onEnd);

  mutable std::mutex m_lock;
  std::mutex m_joinLock;
  std::thread m_thread;
  bool m_started = false;
  int m_niceness = 0;
  Status m_status;
};
