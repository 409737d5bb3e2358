#pragma once

#include "engine/runtime/aeEvent.h"

// An output job: start() runs it on a thread of its own; "outputFinishedEvent"
// is set once it has ended, whatever the outcome.
class AbstractOutput {
 public:
  virtual ~AbstractOutput() = default;
  virtual void start() = 0;
  virtual void run() = 0;
  aeEvent& outputFinishedEvent() { return m_finished; }

 protected:
  aeEvent m_finished{false, "outputFinishedEvent"};
};
