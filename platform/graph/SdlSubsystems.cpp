/*
 * Serializes every SDL subsystem start and stop in the program behind one process-wide mutex.
 */
#include "platform/graph/SdlSubsystems.h"

#include <SDL.h>

#include <mutex>

namespace dsl {

namespace {

// A function-local static, so the mutex is constructed on first use from whichever thread comes
// first.
std::mutex& SdlLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

bool SdlStartSubsystems(uint32_t subsystems) {
  std::lock_guard<std::mutex> guard(SdlLock());
  return SDL_InitSubSystem(subsystems) == 0;
}

void SdlStopSubsystems(uint32_t subsystems) {
  std::lock_guard<std::mutex> guard(SdlLock());
  SDL_QuitSubSystem(subsystems);
}

}  // namespace dsl
