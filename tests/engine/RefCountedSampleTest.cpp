#include "engine/samples/RefCountedSample.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/samples/AudioSample.h"
#include "engine/samples/AudioSampleConsumer.h"
#include "engine/samples/AudioSampleDistributor.h"
#include "engine/samples/AudioSampleFactory.h"
#include "engine/samples/RefCountObjectBlockingQueue.h"

namespace {

// A sample whose owner only counts the returns, and notes whether a waiter
// could already have passed when the sample came back.
class CountingSample : public RefCountedSample {
 public:
  void releaseToOwner() override {
    ++returns;
    eventSetOnReturn = waitReleasedFor(0);
  }
  int returns = 0;
  bool eventSetOnReturn = false;
};

// An encoder stand-in: consume queues the sample, its own thread takes each one,
// checks that the renderer's payload is intact and releases it.
class QueueingConsumer : public AudioSampleConsumer {
 public:
  void setInputFormat(int32_t, int32_t) override {}
  void begin() override {
    m_thread = std::thread([this] { run(); });
  }
  void consume(AudioSample* sample) override {
    if (!m_queue.put(sample)) sample->release();
  }
  void end() override {
    m_queue.close();
    if (m_thread.joinable()) m_thread.join();
  }

  int64_t received = 0;
  int lastFlags = 0;
  int faults = 0;

 private:
  void run() {
    while (RefCountedSample* taken = m_queue.take()) {
      auto* sample = static_cast<AudioSample*>(taken);
      if (sample->isLast()) {
        ++lastFlags;
      } else {
        int64_t payload = -1;
        if (sample->length() == sizeof payload) std::memcpy(&payload, sample->data(), sizeof payload);
        if (payload != received || sample->startTime() != received) ++faults;
        ++received;
      }
      try {
        sample->release();
      } catch (const std::exception&) {
        ++faults;
      }
    }
  }

  RefCountObjectBlockingQueue m_queue;
  std::thread m_thread;
};

}  // namespace

class RefCountedSampleTest : public ::testing::Test {};

TEST_F(RefCountedSampleTest, NewSampleIsFreeUnflaggedAndUnstamped) {
  CountingSample sample;
  EXPECT_EQ(sample.refCount(), 0);
  EXPECT_TRUE(sample.waitReleasedFor(0));
  EXPECT_FALSE(sample.isLast());
  EXPECT_EQ(sample.startTime(), -1);
  EXPECT_EQ(sample.stopTime(), -1);
}

TEST_F(RefCountedSampleTest, SingleReleaseSignalsAndReturnsToOwner) {
  CountingSample sample;
  sample.addRef();
  EXPECT_EQ(sample.refCount(), 1);
  EXPECT_FALSE(sample.waitReleasedFor(0));

  sample.release();
  EXPECT_EQ(sample.refCount(), 0);
  EXPECT_TRUE(sample.waitReleasedFor(0));
  EXPECT_EQ(sample.returns, 1);
}

TEST_F(RefCountedSampleTest, OnlyTheLastOfThreeReleasesRecycles) {
  CountingSample sample;
  for (int i = 0; i < 3; ++i) sample.addRef();
  sample.release();
  sample.release();
  EXPECT_FALSE(sample.waitReleasedFor(0));
  EXPECT_EQ(sample.returns, 0);
  EXPECT_EQ(sample.refCount(), 1);

  sample.release();
  EXPECT_TRUE(sample.waitReleasedFor(0));
  EXPECT_EQ(sample.returns, 1);
}

TEST_F(RefCountedSampleTest, ReleaseWithoutReferenceIsUsageErrorAndChangesNothing) {
  CountingSample sample;
  EXPECT_THROW(sample.release(), RefCountedSample::UsageError);
  EXPECT_THROW(sample.release(), std::logic_error);
  EXPECT_EQ(sample.refCount(), 0);
  EXPECT_TRUE(sample.waitReleasedFor(0));
  EXPECT_EQ(sample.returns, 0);

  // A stale second release after a proper one is refused the same way.
  sample.addRef();
  sample.release();
  EXPECT_THROW(sample.release(), RefCountedSample::UsageError);
  EXPECT_EQ(sample.returns, 1);
}

TEST_F(RefCountedSampleTest, WaiterIsWokenOnlyAfterTheSampleIsBackWithItsOwner) {
  CountingSample sample;
  sample.addRef();
  sample.release();
  EXPECT_EQ(sample.returns, 1);
  EXPECT_FALSE(sample.eventSetOnReturn);
}

TEST_F(RefCountedSampleTest, WaitReleasedReturnsWhenAnotherThreadReleases) {
  CountingSample sample;
  sample.addRef();
  sample.addRef();
  std::thread encoder([&] {
    sample.release();
    sample.release();
  });
  EXPECT_TRUE(sample.waitReleasedFor(10000));
  encoder.join();
  EXPECT_EQ(sample.refCount(), 0);
  EXPECT_EQ(sample.returns, 1);
}

// The renderer's loop against four threaded encoders: every sample reaches
// every encoder intact and in order, the pool's one sample is reused for the
// whole stream, no release is refused, and the flagged end sample reaches each
// encoder once. A lost release would fail the bounded wait instead of hanging.
TEST_F(RefCountedSampleTest, ReleaseToPoolProtocolHoldsUnderThreads) {
  constexpr int kEncoders = 4;
  constexpr int64_t kSamples = 3000;
  AudioSampleFactory factory(2, 44100);
  AudioSampleDistributor distributor;
  std::vector<std::unique_ptr<QueueingConsumer>> encoders;
  for (int i = 0; i < kEncoders; ++i) {
    encoders.push_back(std::make_unique<QueueingConsumer>());
    distributor.addConsumer(encoders.back().get());
  }
  distributor.broadcastStart();

  AudioSample* first = nullptr;
  AudioSample* sample = nullptr;
  bool allReleased = true;
  for (int64_t i = 0; i < kSamples && allReleased; ++i) {
    sample = factory.getSample(reinterpret_cast<const uint8_t*>(&i), sizeof i, true);
    if (!first) first = sample;
    EXPECT_EQ(sample, first);
    sample->setTimes(i, i + 1);
    distributor.deliver(sample);
    allReleased = sample->waitReleasedFor(10000);
  }
  EXPECT_TRUE(allReleased);
  sample->setLast(true);
  distributor.deliver(sample);
  distributor.broadcastEnd();

  for (const auto& encoder : encoders) {
    EXPECT_EQ(encoder->received, kSamples);
    EXPECT_EQ(encoder->lastFlags, 1);
    EXPECT_EQ(encoder->faults, 0);
  }
  EXPECT_EQ(sample->refCount(), 0);
  EXPECT_GE(factory.freeCount(), 1u);
}
