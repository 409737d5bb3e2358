#pragma once

#include "engine/runtime/aeEvent.h"

// An output job, run one of two ways. The program's job owner (EncodeJob) calls
// run() on a stage thread of its own, which returns once the job has ended. start()
// runs run() on a thread the output owns instead, and the caller waits for
// "outputFinishedEvent"; it is kept for a caller that drives one output by itself,
// as the engine's tests do, and nothing in the program calls it. run() sets the event
// once it has ended, whatever the outcome, on either path.
class AbstractOutput {
 public:
  virtual ~AbstractOutput() = default;
  virtual void start() = 0;
  virtual void run() = 0;
  aeEvent& outputFinishedEvent() { return m_finished; }

 protected:
  aeEvent m_finished{false, "outputFinishedEvent"};
};
