/*
 * Checks aeMutex. Instances built with the same name share one lock while a different name or no
 * name does not, the owner may lock again and must unlock as often, and an instance made with
 * initial ownership starts locked. Each probe tries the lock from a fresh thread and releases it
 * at once if it got it.
 */
#include "engine/runtime/aeMutex.h"

#include <gtest/gtest.h>

#include <future>

namespace {

// True when another thread can take the lock right now.
bool LockableElsewhere(aeMutex& mutex) {
  // A separate thread is needed because the lock is recursive, so the holder's own try_lock would
  // succeed.
  return std::async(std::launch::async,
                    [&] {
                      if (!mutex.try_lock()) return false;
                      mutex.unlock();
                      return true;
                    })
      .get();
}

}  // namespace

TEST(aeMutexTest, SameNameSharesOneLockAcrossInstances) {
  aeMutex first(false, "aeMutexTest shared");
  aeMutex second(false, "aeMutexTest shared");
  aeMutex other(false, "aeMutexTest other");
  // Built with no arguments, so it shares nothing with the named ones.
  aeMutex unnamed;

  first.lock();
  EXPECT_FALSE(LockableElsewhere(second));
  EXPECT_TRUE(LockableElsewhere(other));
  EXPECT_TRUE(LockableElsewhere(unnamed));
  first.unlock();
  EXPECT_TRUE(LockableElsewhere(second));
}

TEST(aeMutexTest, IsRecursiveForItsOwner) {
  aeMutex mutex(false, "aeMutexTest recursive");
  mutex.lock();
  // After two locks one unlock still leaves it held; the second releases it.
  mutex.lock();
  mutex.unlock();
  EXPECT_FALSE(LockableElsewhere(mutex));
  mutex.unlock();
  EXPECT_TRUE(LockableElsewhere(mutex));
}

TEST(aeMutexTest, InitialOwnerHoldsTheLock) {
  aeMutex mutex(true, "aeMutexTest owner");
  EXPECT_FALSE(LockableElsewhere(mutex));
  mutex.unlock();
  EXPECT_TRUE(LockableElsewhere(mutex));
}
