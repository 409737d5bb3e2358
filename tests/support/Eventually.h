#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Polls `done` until it holds or `seconds` passed; whether it held. For what another
// thread does at its own pace (a live device, a window's own loop), where no event
// says when it happened.
inline bool Eventually(const std::function<bool()>& done, double seconds = 10.0) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}
