#pragma once

#include <string>

// The record shared by every engine object one factory creates.
class aeEngineContext {
 public:
  // 0: every encoder wrapper encodes on its own thread and every renderer waits
  // until all consumers released a sample before it takes the next one. 1:
  // threads without that wait. Any other value: encoding on the streaming
  // thread. Nothing sets a value other than 0.
  int runMode = 0;
  // The last component of the HFrame output path; nothing reads it.
  std::string outputName;
};
