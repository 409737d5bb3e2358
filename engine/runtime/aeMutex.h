#pragma once

#include <memory>
#include <mutex>

// A recursive lock. Unnamed: a private lock. Named: every aeMutex created under
// the same name in this process shares one lock, which is how all instances of
// an engine class serialise on one class-wide lock ("Page Queue Mutex", ...).
// The sharing is process-local on purpose: two running copies of the program
// must not slow each other down.
//
// Why class-wide: the engine was designed with one lock per class, made under
// the class's fixed name, and each class's locking was written against that
// (every profile's page queue, every stream manager of a job, every logger
// shares its class's one lock). A thread that holds its class's lock may so
// enter any other instance of the class, which only takes the same recursive
// lock again, and no two threads can take two instances' locks in opposite
// orders. The price is that a job's profiles take turns on these locks, which
// is why every class holds its lock only briefly. What belongs to one object
// alone (a pooled sample's count) has an unnamed lock of its own.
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
