#include "engine/runtime/aeMutex.h"

#include <cassert>
#include <map>
#include <string>

namespace {

// Named locks live as long as some aeMutex holds them; a later aeMutex of the
// same name gets the lock back while one is alive, or a fresh one otherwise.
std::shared_ptr<std::recursive_mutex> NamedLock(const char* name) {
  static std::mutex registryLock;
  static std::map<std::string, std::weak_ptr<std::recursive_mutex>> registry;
  std::lock_guard<std::mutex> guard(registryLock);
  auto& slot = registry[name];
  std::shared_ptr<std::recursive_mutex> lock = slot.lock();
  if (!lock) {
    lock = std::make_shared<std::recursive_mutex>();
    slot = lock;
  }
  return lock;
}

}  // namespace

aeMutex::aeMutex() : m_mutex(std::make_shared<std::recursive_mutex>()) {}

aeMutex::aeMutex(bool initialOwner, const char* name)
    : m_mutex(name ? NamedLock(name) : std::make_shared<std::recursive_mutex>()) {
  if (initialOwner) m_mutex->lock();
}

aeMutex::~aeMutex() = default;

void aeMutex::lock() {
  assert(m_mutex && "aeMutex used after close()");
  m_mutex->lock();
}

void aeMutex::unlock() {
  assert(m_mutex && "aeMutex used after close()");
  m_mutex->unlock();
}

bool aeMutex::try_lock() {
  assert(m_mutex && "aeMutex used after close()");
  return m_mutex->try_lock();
}

void aeMutex::close() { m_mutex.reset(); }
