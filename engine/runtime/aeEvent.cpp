/*
 * Each event is a shared state of mutex, condition variable and flag. Named events find their
 * state through a process-wide registry of weak pointers, so a named state lives only while some
 * aeEvent holds it.
 */
#include "engine/runtime/aeEvent.h"

#include <chrono>
#include <map>
#include <string>

// The label is not kept, and this form is always manual-reset.
aeEvent::aeEvent(bool initiallySet, const char* /*label*/) : m_state(std::make_shared<State>(true, initiallySet)) {}

aeEvent::aeEvent(bool manualReset, bool initiallySet, const char* name) {
  if (name == nullptr) {
    m_state = std::make_shared<State>(manualReset, initiallySet);
    return;
  }
  static std::mutex registryLock;
  static std::map<std::string, std::weak_ptr<State>> registry;
  std::lock_guard<std::mutex> guard(registryLock);
  auto& slot = registry[name];
  m_state = slot.lock();
  // slot.lock() yields null both for a new name and for one whose last holder is gone, and either
  // case starts fresh state.
  if (!m_state) {
    m_state = std::make_shared<State>(manualReset, initiallySet);
    slot = m_state;
  }
}

void aeEvent::wait() {
  std::unique_lock<std::mutex> lock(m_state->lock);
  m_state->changed.wait(lock, [&] { return m_state->set; });
  // An auto-reset event clears the flag under the lock, so only one waiter passes per set.
  if (!m_state->manualReset) m_state->set = false;
}

bool aeEvent::waitFor(int64_t milliseconds) {
  std::unique_lock<std::mutex> lock(m_state->lock);
  // A negative timeout becomes a plain check of the flag.
  if (milliseconds < 0) milliseconds = 0;
  if (!m_state->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return m_state->set; }))
    return false;
  if (!m_state->manualReset) m_state->set = false;
  return true;
}

void aeEvent::set() {
  // Notify under the lock: a woken waiter may destroy the event's owner as soon
  // as it can take the lock.
  std::lock_guard<std::mutex> lock(m_state->lock);
  m_state->set = true;
  m_state->changed.notify_all();
}

void aeEvent::reset() {
  std::lock_guard<std::mutex> lock(m_state->lock);
  m_state->set = false;
}

bool aeEvent::isSet() const {
  std::lock_guard<std::mutex> lock(m_state->lock);
  return m_state->set;
}
