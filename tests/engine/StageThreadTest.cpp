#include "frameWellCommon/StageThread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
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

namespace {

// The nice value a stage thread asked to yield `niceness` levels runs at.
int NiceValueOfAStageAskedFor(int niceness) {
  int seen = -100;
  StageThread thread;
  thread.setNiceness(niceness);
  if (!thread
           .start("Yielding Stage",
                  [&] {
                    seen = getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
                    return Status::Ok();
                  })
           .ok())
    return -100;
  thread.join();
  return seen;
}

}  // namespace

TEST(StageThreadTest, AThreadAskedToYieldRunsAtItsNiceValue) {
  // Its levels count from the program's own nice value: 0 when the suite runs as is.
  const int program = getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
  // At the nicest value every thread runs there whatever it asks: nothing is shown.
  if (program >= 19) GTEST_SKIP() << "the suite runs at nice value " << program << ", where no thread can yield more";
  EXPECT_EQ(NiceValueOfAStageAskedFor(5), std::min(19, program + 5));
}

TEST(StageThreadTest, AThreadYieldsItsLevelsAboveAProgramStartedNicerUpToTheNicest) {
  struct Case {
    int program;  // the nice value the program runs at
    int niceness;
    int expected;
  };
  const std::vector<Case> cases = {
      {10, 1, 11}, {10, 5, 15}, {10, 9, 19}, {10, 12, 19}, {19, 3, 19},
  };
  const int suite = getpriority(PRIO_PROCESS, 0);
  std::string notTried;
  for (const Case& c : cases) {
    SCOPED_TRACE("program at " + std::to_string(c.program) + ", niceness " + std::to_string(c.niceness));
    // A nice value cannot be lowered again without privileges, so each program is a
    // child process of its own, its one thread made nicer as `nice -n` would start it.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      ::close(fds[0]);
      const int got[2] = {setpriority(PRIO_PROCESS, 0, c.program) == 0 ? getpriority(PRIO_PROCESS, 0) : -100,
                          NiceValueOfAStageAskedFor(c.niceness)};
      (void)!::write(fds[1], got, sizeof got);
      ::_exit(0);
    }
    ::close(fds[1]);
    int got[2] = {-1, -1};
    const ssize_t bytes = ::read(fds[0], got, sizeof got);
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(bytes, static_cast<ssize_t>(sizeof got));
    // Only a suite started nicer still, without the privilege to lower it, cannot try
    // this; it is said below, so a run that could not look does not pass as one that did.
    if (got[0] != c.program && suite > c.program) {
      notTried += " " + std::to_string(c.program) + "+" + std::to_string(c.niceness);
      continue;
    }
    ASSERT_EQ(got[0], c.program);
    EXPECT_EQ(got[1], c.expected);
  }
  if (!notTried.empty()) {
    GTEST_SKIP() << "the suite runs at nice value " << suite
                 << " without the privilege to lower it; not tried (program+niceness):" << notTried;
  }
}
