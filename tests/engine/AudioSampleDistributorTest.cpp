/*
 * Exercises the distributor that fans one audio sample out to a list of consumers. It keeps a few
 * settings, passes format, start and end calls to every entry in list order, and takes one
 * reference per entry before any consumer runs, so a consumer that releases inside consume cannot
 * send the sample back to its pool early.
 */
#include "engine/samples/AudioSampleDistributor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/samples/AudioSampleConsumer.h"
#include "engine/samples/AudioSampleFactory.h"
#include "platform/decoding/SourceClock.h"

namespace {

// Notes every call in a shared log. In consume it records the reference count
// it sees and whether the sample is already back in its pool, then releases
// the sample at once, as the fastest possible encoder would.
class RecordingConsumer : public AudioSampleConsumer {
 public:
  // Holds references to the log and the pool, so both must outlive the consumer; the fixture
  // declares them first, so they are built before and destroyed after the consumers.
  RecordingConsumer(std::vector<std::string>& log, std::string name, const AudioSampleFactory& pool)
      : m_log(log), m_name(std::move(name)), m_pool(pool) {}

  void setInputFormat(int32_t channels, int32_t sampleRate) override {
    m_log.push_back(m_name + " format " + std::to_string(channels) + " " + std::to_string(sampleRate));
  }
  void begin() override { m_log.push_back(m_name + " begin"); }
  void consume(AudioSample* sample) override {
    // The count is read before this consumer's own release, so the first of three consumers logs
    // 3.
    m_log.push_back(m_name + " consume refs " + std::to_string(sample->refCount()) + " pooled " +
                    std::to_string(m_pool.freeCount()));
    // Drops the reference the distributor took for this entry; the last drop returns the sample to
    // the factory's free list.
    sample->release();
  }
  void end() override { m_log.push_back(m_name + " end"); }

 private:
  std::vector<std::string>& m_log;
  std::string m_name;
  const AudioSampleFactory& m_pool;
};

}  // namespace

class AudioSampleDistributorTest : public ::testing::Test {
 protected:
  AudioSample* nextSample() { return factory.getSample(block.data(), static_cast<int32_t>(block.size()), true); }

  AudioSampleDistributor distributor;
  AudioSampleFactory factory{2, 44100};
  std::vector<uint8_t> block = std::vector<uint8_t>(400, 1);
  std::vector<std::string> log;
  RecordingConsumer a{log, "a", factory};
  RecordingConsumer b{log, "b", factory};
  RecordingConsumer c{log, "c", factory};
};

TEST_F(AudioSampleDistributorTest, NewDistributorHasEmptySettings) {
  EXPECT_EQ(distributor.auxValue(), 0.0);
  // A new distributor has a zero aux value, an empty window, time zero and no engine context.
  EXPECT_EQ(distributor.window(), dsl::ClipWindow{});
  EXPECT_EQ(distributor.lastSampleTime(), 0);
  EXPECT_EQ(distributor.engineContext(), nullptr);

  distributor.setAuxValue(1.0);
  distributor.setWindow({100000000, 205000000});
  // 2^40 does not fit in 32 bits, so this checks the time is kept at full 64-bit width.
  distributor.setLastSampleTime(int64_t{1} << 40);
  EXPECT_EQ(distributor.auxValue(), 1.0);
  EXPECT_EQ(distributor.window(), (dsl::ClipWindow{100000000, 205000000}));
  EXPECT_EQ(distributor.lastSampleTime(), int64_t{1} << 40);
}

TEST_F(AudioSampleDistributorTest, BroadcastsReachEveryConsumerInListOrder) {
  distributor.addConsumer(&a);
  distributor.addConsumer(&b);
  distributor.broadcastFormat(2, 48000);
  distributor.broadcastStart();
  distributor.broadcastEnd();
  EXPECT_EQ(log,
            (std::vector<std::string>{"a format 2 48000", "b format 2 48000", "a begin", "b begin", "a end", "b end"}));
}

// Every consumer releases inside consume: if the references were taken one by
// one inside the loop, the first release would send the sample back to its pool
// while the others had not seen it yet.
TEST_F(AudioSampleDistributorTest, TakesEveryReferenceBeforeTheFirstConsumerSeesTheSample) {
  distributor.addConsumer(&a);
  distributor.addConsumer(&b);
  distributor.addConsumer(&c);
  AudioSample* sample = nextSample();
  distributor.deliver(sample);
  // Three references are taken up front and each consumer releases one: a sees 3, b 2, c 1, and
  // the pool stays empty until c's release.
  EXPECT_EQ(log, (std::vector<std::string>{"a consume refs 3 pooled 0", "b consume refs 2 pooled 0",
                                           "c consume refs 1 pooled 0"}));
  EXPECT_EQ(sample->refCount(), 0);
  EXPECT_TRUE(sample->waitReleasedFor(0));
  EXPECT_EQ(factory.freeCount(), 1u);
}

TEST_F(AudioSampleDistributorTest, WithoutConsumersTakesNoReferenceSoTheRendererNeverWaits) {
  AudioSample* sample = nextSample();
  distributor.deliver(sample);
  // No references are taken, so the count stays 0 and the wait succeeds at once; with no release
  // the sample never reaches the pool, hence a free count of 0.
  EXPECT_EQ(sample->refCount(), 0);
  EXPECT_TRUE(sample->waitReleasedFor(0));
  EXPECT_EQ(factory.freeCount(), 0u);
}

TEST_F(AudioSampleDistributorTest, ConsumerAddedTwiceIsServedTwiceWithTwoReferences) {
  distributor.addConsumer(&a);
  distributor.addConsumer(&a);
  distributor.deliver(nextSample());
  // Each entry gets its own reference, so the same consumer logs 2 and then 1.
  EXPECT_EQ(log, (std::vector<std::string>{"a consume refs 2 pooled 0", "a consume refs 1 pooled 0"}));
}

TEST_F(AudioSampleDistributorTest, RemoveDropsEveryEntryAndIgnoresUnknownOrNull) {
  // A null entry is accepted but skipped when broadcasting: the log shows only a, b, a.
  distributor.addConsumer(nullptr);
  distributor.addConsumer(&a);
  distributor.addConsumer(&b);
  distributor.addConsumer(&a);
  distributor.removeConsumer(&c);
  distributor.removeConsumer(nullptr);
  distributor.broadcastStart();
  EXPECT_EQ(log, (std::vector<std::string>{"a begin", "b begin", "a begin"}));

  log.clear();
  // Removal drops both entries for a, leaving only b.
  distributor.removeConsumer(&a);
  distributor.broadcastStart();
  EXPECT_EQ(log, (std::vector<std::string>{"b begin"}));
}
