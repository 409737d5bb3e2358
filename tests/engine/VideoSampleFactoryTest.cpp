/*
 * Tests that a factory makes samples of its own width, height and layout, copies the caller's
 * planes into them, and hands the same pooled sample out again, with its last flag cleared after
 * the final release.
 */
#include "engine/samples/VideoSampleFactory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class VideoSampleFactoryTest : public ::testing::Test {
 protected:
  VideoSampleFactoryTest() {
    for (int p = 0; p < 3; ++p) planes[p] = frame[p].data();
  }

  // In 64x48 planar 4:2:0 the luma plane is 3072 bytes and each chroma plane a quarter of that,
  // 768. The values 16, 100 and 200 let each copied plane be told apart.
  VideoSampleFactory factory{64, 48, VideoSample::kLayoutPlanar420};
  std::vector<uint8_t> frame[3] = {std::vector<uint8_t>(64 * 48, 16), std::vector<uint8_t>(64 * 48 / 4, 100),
                                   std::vector<uint8_t>(64 * 48 / 4, 200)};
  const uint8_t* planes[4] = {};
};

TEST_F(VideoSampleFactoryTest, MakesOneSampleOfItsSizeAndRefillsIt) {
  EXPECT_EQ(factory.width(), 64);
  EXPECT_EQ(factory.height(), 48);
  EXPECT_EQ(factory.layout(), VideoSample::kLayoutPlanar420);

  VideoSample* sample = factory.getSample(planes, true);
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->width(), 64);
  EXPECT_EQ(sample->height(), 48);
  EXPECT_EQ(sample->planeSizes()[1], 64 * 48 / 4);
  EXPECT_EQ(sample->planes()[0][64 * 48 - 1], 16);
  EXPECT_EQ(sample->planes()[1][0], 100);
  EXPECT_EQ(sample->planes()[2][0], 200);

  frame[0][0] = 17;
  // The same sample comes back, now holding the changed byte 17, so each getSample copies the
  // current source again.
  EXPECT_EQ(factory.getSample(planes, true), sample);
  EXPECT_EQ(sample->planes()[0][0], 17);
}

TEST_F(VideoSampleFactoryTest, LastReleaseReturnsTheFrameUnflaggedForReuse) {
  VideoSample* sample = factory.getSample(planes, true);
  sample->setLast(true);
  sample->addRef();
  sample->addRef();
  // Two references added; the first release leaves one outstanding, so nothing is freed yet.
  sample->release();
  EXPECT_EQ(factory.freeCount(), 0u);
  sample->release();
  EXPECT_EQ(factory.freeCount(), 1u);

  VideoSample* next = factory.getSample(planes, true);
  EXPECT_EQ(next, sample);
  EXPECT_FALSE(next->isLast());
  EXPECT_EQ(factory.freeCount(), 0u);
}
