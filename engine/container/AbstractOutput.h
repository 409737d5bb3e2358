#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "engine/runtime/aeEvent.h"
#include "frameWellCommon/StageThread.h"
#include "frameWellCommon/Status.h"

class IOutputStream;

// An output job, run one of two ways. The program's job owner (EncodeJob) calls
// run() on a stage thread of its own, which returns once the job has ended. start()
// runs run() on a thread the output owns instead, and the caller waits for
// "outputFinishedEvent"; it is kept for a caller that drives one output by itself,
// as the engine's tests do, and nothing in the program calls it. run() sets the event
// once it has ended, whatever the outcome, on either path.
//
// What every output does the same way lives here: the end of a run, which closes the
// file and gives it its final name only when the whole job succeeded; the outcome kept
// for result(); and the output's own thread, which the derived destructor cancels and
// joins (cancelAndJoin) before it lets go of what that thread uses.
class AbstractOutput {
 public:
  virtual ~AbstractOutput() = default;
  virtual void start() = 0;
  virtual void run() = 0;
  // May come from any thread.
  virtual void setCancelled(bool cancelled) = 0;
  aeEvent& outputFinishedEvent() { return m_finished; }

 protected:
  // `beforeRun` is the outcome kept until a run or a failed start sets another.
  explicit AbstractOutput(Status beforeRun) : m_result(std::move(beforeRun)) {}

  // Starts run() on the output's own thread, named `name`. When the system gives no
  // thread, `noThread` lets go of what the job had prepared and the job ends there, as a
  // failure that whoever waits can read.
  void startOwnThread(const std::string& name, const std::function<void()>& noThread);
  // For the derived destructor: a thread start() made is cancelled and joined.
  void cancelAndJoin();
  // The end of every run with the outcome `status` so far: a failed or cancelled job
  // first lets go of what it started (`abandon`); the stream is closed, and committed
  // under its final name only when everything succeeded, so any previous file of that
  // name stays as it was otherwise. Then the outcome is kept and the event set.
  void commitRun(Status status, IOutputStream& stream, const std::function<void()>& abandon);
  // The outcome kept so far.
  Status keptResult() const;

  aeEvent m_finished{false, "outputFinishedEvent"};

 private:
  void keep(const Status& status);

  StageThread m_thread;
  mutable std::mutex m_resultLock;
  Status m_result;
};
