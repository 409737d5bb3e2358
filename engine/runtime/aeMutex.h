#pragma once

#include <memory>
#include <mutex>

// A recursive lock. Unnamed: a private lock. Named: every aeMutex created under
// the same name in this process shares one lock, which is how all instances of
// an engine class serialise on one class-wide lock ("Page Queue Mutex", ...).
// The sharing is process-local on purpose: two running copies of the program
// must not slow each other down.
//
// lock()/unlock() follow the standard Lockable shape, so std::lock_guard works.
// The owning thread may lock again and must unlock as often as it locked.
class aeMutex {
 public:
  aeMutex();
  aeMutex(bool initialOwner, const char* name);
  aeMutex(const aeMutex&) = delete;
  aeMutex& operator=(const aeMutex&) = delete;
  ~aeMutex();

  void lock();
  void unlock();
  bool try_lock();
  // Releases this handle on the lock; the object must not be locked afterwards.
  void close();

 private:
  std::shared_ptr<std::recursive_mutex> m_mutex;
};
