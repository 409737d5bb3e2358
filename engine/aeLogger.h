#pragma once

#include <string>

#include "engine/aeMutex.h"

// The engine's per-object logger. It writes nothing: engine objects keep one so
// that their log calls stay in place, and every call takes the process-wide
// "aeLogMutex" just long enough to be a serialisation point, as logging was.
class aeLogger {
 public:
  explicit aeLogger(std::string name);
  aeLogger(const aeLogger&) = delete;
  aeLogger& operator=(const aeLogger&) = delete;

  void log(const char* text);
  const std::string& name() const { return m_name; }

 private:
  std::string m_name;
  aeMutex m_lock;
};
