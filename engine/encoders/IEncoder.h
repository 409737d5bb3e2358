#pragma once

#include "engine/runtime/aeEvent.h"

// An encoder wrapper's own thread: start() creates it, and it runs run(), which
// sets "encodingFinishedEvent IEncoder" once the last sample is encoded (or the
// thread gives up).
class IEncoder {
 public:
  virtual ~IEncoder() = default;
  virtual void run() = 0;
  virtual void start() = 0;
  aeEvent& encodingFinishedEvent() { return m_encodingFinished; }

 protected:
  aeEvent m_encodingFinished{false, "encodingFinishedEvent IEncoder"};
};
