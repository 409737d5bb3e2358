/*
 * Checks how the sample factory recycles samples: a sample whose last reference is released joins
 * the free list, and getSample takes from that list when it can, otherwise refilling its current
 * sample.
 */
#include "engine/samples/AudioSampleFactory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class AudioSampleFactoryTest : public ::testing::Test {
 protected:
  AudioSampleFactory factory{2, 44100};
  std::vector<uint8_t> block = std::vector<uint8_t>(4000, 0x5a);
};

TEST_F(AudioSampleFactoryTest, KeepsTheAcceptedFormat) {
  EXPECT_EQ(factory.channels(), 2);
  EXPECT_EQ(factory.sampleRate(), 44100);
}

TEST_F(AudioSampleFactoryTest, EmptyFreeListRefillsTheCurrentSample) {
  AudioSample* first = factory.getSample(block.data(), 4000, true);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->length(), 4000);
  EXPECT_EQ(first->data()[3999], 0x5a);

  std::vector<uint8_t> other(10, 0x11);
  // With nothing free, the second call returns the same sample, now holding the new 10 bytes and
  // length 10.
  AudioSample* second = factory.getSample(other.data(), 10, true);
  EXPECT_EQ(second, first);
  EXPECT_EQ(second->length(), 10);
  EXPECT_EQ(second->data()[0], 0x11);
  EXPECT_EQ(factory.freeCount(), 0u);
}

TEST_F(AudioSampleFactoryTest, LastReleaseReturnsTheSampleToTheFreeListForReuse) {
  AudioSample* sample = factory.getSample(block.data(), 4000, true);
  // One addRef and one release bring the count back to 0, which puts the sample on the free list.
  sample->addRef();
  sample->release();
  EXPECT_EQ(sample->refCount(), 0);
  EXPECT_TRUE(sample->waitReleasedFor(0));
  EXPECT_EQ(factory.freeCount(), 1u);

  EXPECT_EQ(factory.getSample(block.data(), 4000, true), sample);
  EXPECT_EQ(factory.freeCount(), 0u);
}

TEST_F(AudioSampleFactoryTest, HandsOutSamplesWithoutTheEndOfStreamFlag) {
  AudioSample* sample = factory.getSample(block.data(), 4000, true);
  // The end-of-stream flag set here is cleared when the sample is handed out again.
  sample->setLast(true);
  sample->addRef();
  sample->release();
  EXPECT_FALSE(factory.getSample(block.data(), 4000, true)->isLast());
}
