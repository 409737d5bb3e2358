/*
 * Reads steady-clock seconds as a double and blocks the calling thread for whole milliseconds.
 */
#include "app/core/RunClock.h"

#include <chrono>
#include <thread>

double RunClock::nowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void RunClock::sleepMs(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
