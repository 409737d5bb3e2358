#include "frameWellCommon/StageThread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

TEST(StageThreadTest, TheBodysStatusOrWhatEscapesItReachesTheEndHandlerAndStatus) {
  struct Case {
    const char* what;
    StageThread::Body body;
    const char* message;  // "" for Ok
  };
  const std::vector<Case> cases = {
      {"ok", [] { return Status::Ok(); }, ""},
      {"an error", [] { return Status::Error("the codec refused"); }, "the codec refused"},
      {"an exception", []() -> Status { throw std::runtime_error("boom"); }, "boom"},
      {"no memory", []() -> Status { throw std::bad_alloc(); }, "not enough memory"},
      {"anything else", []() -> Status { throw 42; }, "stopped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Status heard = Status::Cancelled();
    StageThread thread;
    ASSERT_TRUE(thread.start("Test Stage", c.body, [&](const Status& s) { heard = s; }).ok());
    thread.join();
    EXPECT_EQ(thread.status().message(), heard.message());
    if (*c.message == '\0') {
      EXPECT_TRUE(heard.ok());
    } else {
      EXPECT_TRUE(heard.failed());
      EXPECT_NE(heard.message().find(c.message), std::string::npos) << heard.message();
    }
  }
}

TEST(StageThreadTest, TheThreadCarriesItsNameCutToWhatTheSystemHolds) {
  std::string name;
  StageThread thread;
  ASSERT_TRUE(thread
                  .start("A Very Long Stage Name",
                         [&] {
                           char buffer[32] = {};
                           pthread_getname_np(pthread_self(), buffer, sizeof buffer);
                           name = buffer;
                           return Status::Ok();
                         })
                  .ok());
  thread.join();
  EXPECT_EQ(name, "A Very Long Sta");
}

TEST(StageThreadTest, EveryJoinerReturnsOnlyOnceTheThreadHasEnded) {
  std::atomic<bool> release{false};
  std::atomic<bool> ended{false};
  StageThread thread;
  ASSERT_TRUE(thread
                  .start("Waiting Stage",
                         [&] {
                           while (!release.load()) std::this_thread::yield();
                           ended.store(true);
                           return Status::Ok();
                         })
                  .ok());
  EXPECT_TRUE(thread.started());
  std::atomic<int> returnedEarly{0};
  std::vector<std::thread> joiners;
  for (int i = 0; i < 3; ++i)
    joiners.emplace_back([&] {
      thread.join();
      if (!ended.load()) ++returnedEarly;
    });
  release.store(true);
  for (std::thread& joiner : joiners) joiner.join();
  EXPECT_EQ(returnedEarly.load(), 0);
  // A second start does nothing.
  EXPECT_TRUE(thread.start("Again", [] { return Status::Error("ran twice"); }).ok());
  thread.join();
  EXPECT_TRUE(thread.status().ok());
}

TEST(StageThreadTest, AThreadAskedToYieldRunsAtItsNiceValue) {
  int seen = -1;
  StageThread thread;
  thread.setNiceness(5);
  ASSERT_TRUE(thread
                  .start("Yielding Stage",
                         [&] {
                           seen = getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
                           return Status::Ok();
                         })
                  .ok());
  thread.join();
  // A value below the program's own would need privileges: it then stays.
  EXPECT_EQ(seen, std::max(5, getpriority(PRIO_PROCESS, 0)));
}
