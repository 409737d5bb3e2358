/*
 * Tests the video sample distributor. Its job settings start unset and read back exactly what was
 * set, and its broadcasts and deliveries reach the consumer list in order. Each recording consumer
 * appends its calls to one log owned by the fixture, so a test compares a single ordered log
 * against the sequence it expects. Delivery is checked through reference counts: every listed
 * entry's reference is taken before the first consumer sees the frame. The frame goes back to its
 * factory's free list once the last consumer releases it.
 */
#include "engine/samples/VideoSampleDistributor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/samples/VideoSampleConsumer.h"
#include "engine/samples/VideoSampleFactory.h"
#include "platform/decoding/SourceClock.h"

namespace {

// Notes every call in a shared log; in consume it records the reference count
// it sees and releases the frame at once.
class RecordingConsumer : public VideoSampleConsumer {
 public:
  RecordingConsumer(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}

  int32_t consumerKind() override { return 1; }
  void setInputFormat(int32_t width, int32_t height, double frameRate, int32_t cropTop, int32_t cropBottom,
                      int32_t cropLeft, int32_t cropRight) override {
    m_log.push_back(m_name + " format " + std::to_string(width) + "x" + std::to_string(height) + " @" +
                    std::to_string(frameRate) + " t" + std::to_string(cropTop) + " b" + std::to_string(cropBottom) +
                    " l" + std::to_string(cropLeft) + " r" + std::to_string(cropRight));
  }
  void begin() override { m_log.push_back(m_name + " begin"); }
  // Logging the count before releasing shows how many references are still outstanding when this
  // consumer receives the frame; the release then drops this consumer's own reference.
  void consume(VideoSample* sample) override {
    m_log.push_back(m_name + " consume refs " + std::to_string(sample->refCount()));
    sample->release();
  }
  void end() override { m_log.push_back(m_name + " end"); }

 private:
  std::vector<std::string>& m_log;
  std::string m_name;
};

}  // namespace

class VideoSampleDistributorTest : public ::testing::Test {
 protected:
  VideoSampleDistributor distributor;
  std::vector<std::string> log;
  // log is declared above a and b, so it is constructed before they bind a reference to it, and
  // their entries interleave in the order the distributor calls them.
  RecordingConsumer a{log, "a"};
  RecordingConsumer b{log, "b"};
};

TEST_F(VideoSampleDistributorTest, NewDistributorHasNoRateNoCropsNoDeinterlacing) {
  // A rate of -1.0 marks a rate not yet set, unlike every other setting, which starts at zero,
  // false or empty.
  EXPECT_EQ(distributor.frameRate(), -1.0);
  EXPECT_EQ(distributor.cropLeft(), 0);
  EXPECT_EQ(distributor.cropRight(), 0);
  EXPECT_EQ(distributor.cropTop(), 0);
  EXPECT_EQ(distributor.cropBottom(), 0);
  EXPECT_FALSE(distributor.deinterlace());
  EXPECT_EQ(distributor.lastSampleTime(), 0);
  EXPECT_EQ(distributor.window(), dsl::ClipWindow{});
  EXPECT_EQ(distributor.engineContext(), nullptr);
}

TEST_F(VideoSampleDistributorTest, KeepsEachJobSettingApart) {
  distributor.setCropLeft(8);
  distributor.setCropRight(6);
  distributor.setCropTop(4);
  distributor.setCropBottom(2);
  distributor.setDeinterlace(true);
  distributor.setFrameRate(29.97);
  distributor.setWindow({100000000, 200000000});
  // 3 << 33 is 25769803776, beyond 32 bits, so it reads back unchanged only if the time is kept in
  // 64 bits.
  distributor.setLastSampleTime(int64_t{3} << 33);
  EXPECT_EQ(distributor.cropLeft(), 8);
  EXPECT_EQ(distributor.cropRight(), 6);
  EXPECT_EQ(distributor.cropTop(), 4);
  EXPECT_EQ(distributor.cropBottom(), 2);
  EXPECT_TRUE(distributor.deinterlace());
  EXPECT_EQ(distributor.frameRate(), 29.97);
  EXPECT_EQ(distributor.window(), (dsl::ClipWindow{100000000, 200000000}));
  EXPECT_EQ(distributor.lastSampleTime(), int64_t{3} << 33);
}

TEST_F(VideoSampleDistributorTest, BroadcastsReachEveryConsumerInListOrder) {
  distributor.addConsumer(&a);
  distributor.addConsumer(&b);
  distributor.broadcastFormat(320, 240, 25.0, 1, 2, 3, 4);
  distributor.broadcastStart();
  distributor.broadcastEnd();
  // Each broadcast finishes the whole list in add order before the next begins; std::to_string
  // prints 25.0 as 25.000000.
  EXPECT_EQ(log, (std::vector<std::string>{"a format 320x240 @25.000000 t1 b2 l3 r4",
                                           "b format 320x240 @25.000000 t1 b2 l3 r4", "a begin", "b begin", "a end",
                                           "b end"}));
}

TEST_F(VideoSampleDistributorTest, TakesEveryReferenceBeforeTheFirstConsumerSeesTheFrame) {
  VideoSampleFactory factory(16, 16, VideoSample::kLayoutPlanar420);
  const uint8_t* planes[4] = {};
  VideoSample* sample = factory.getSample(planes, true);

  // With an empty list the count stays 0, so the sample already counts as released and a
  // zero-length wait succeeds.
  distributor.deliver(sample);  // no consumers: nothing to wait for
  EXPECT_EQ(sample->refCount(), 0);
  EXPECT_TRUE(sample->waitReleasedFor(0));

  distributor.addConsumer(&a);
  distributor.addConsumer(&b);
  // a is listed twice and receives the frame twice. The counts 3, 2, 1 show all three references
  // are taken up front and each release drops one, so after the last the sample is back in the
  // factory's free list.
  distributor.addConsumer(&a);
  distributor.deliver(sample);
  EXPECT_EQ(log, (std::vector<std::string>{"a consume refs 3", "b consume refs 2", "a consume refs 1"}));
  EXPECT_TRUE(sample->waitReleasedFor(0));
  EXPECT_EQ(factory.freeCount(), 1u);
}

TEST_F(VideoSampleDistributorTest, RemoveDropsEveryEntryAndIgnoresUnknownOrNull) {
  distributor.addConsumer(&a);
  distributor.addConsumer(nullptr);
  distributor.addConsumer(&a);
  distributor.removeConsumer(&b);
  distributor.removeConsumer(nullptr);
  distributor.broadcastStart();
  distributor.removeConsumer(&a);
  distributor.broadcastStart();
  // Both lines come from the first broadcast, where a is listed twice. The null entry and the
  // removal of the unlisted b or of null add nothing, and after removing a the second broadcast
  // reaches no one.
  EXPECT_EQ(log, (std::vector<std::string>{"a begin", "a begin"}));
}
