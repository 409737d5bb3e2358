/*
 * Drives one AudioSample through setData in copy and borrow modes and checks its length, capacity,
 * ownership and buffer reuse after each call. The expected capacities trace one rule: a copy that
 * outgrows the buffer allocates three times the new length, a copy that fits reuses the buffer,
 * and a borrow drops the buffer down to capacity zero.
 */
#include "engine/samples/AudioSample.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> Block(size_t length, uint8_t seed) {
  std::vector<uint8_t> bytes(length);
  // Byte i is seed + 7i, wrapping at 256, so blocks made with different seeds differ: seed 1 gives
  // 1, 8, 15 and so on.
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

bool Holds(const AudioSample& sample, const std::vector<uint8_t>& bytes) {
  // True only when the sample's length and every one of its bytes match the vector.
  return sample.length() == static_cast<int32_t>(bytes.size()) &&
         std::vector<uint8_t>(sample.data(), sample.data() + sample.length()) == bytes;
}

}  // namespace

class AudioSampleTest : public ::testing::Test {
 protected:
  AudioSample sample{nullptr};
};

TEST_F(AudioSampleTest, CopyAllocatesThreeBlocksAndGrowsOnlyForALongerBlock) {
  struct Step {
    size_t length;
    int64_t capacity;
    bool samePointer;
  };
  // 2000 bytes allocate 6000. 4000 and 6000 fit and keep the pointer. 7000 exceeds 6000, so it
  // allocates 21000 at a new address. 100 then fits in that buffer.
  const Step steps[] = {
      {2000, 6000, false}, {4000, 6000, true}, {6000, 6000, true}, {7000, 21000, false}, {100, 21000, true}};
  const uint8_t* previous = nullptr;
  uint8_t seed = 1;
  for (const Step& step : steps) {
    std::vector<uint8_t> block = Block(step.length, seed++);
    sample.setData(block.data(), static_cast<int32_t>(block.size()), true);
    EXPECT_EQ(sample.capacity(), step.capacity) << step.length;
    EXPECT_TRUE(sample.ownsData());
    // The copy lives in the sample's own buffer, not in the caller's vector.
    EXPECT_NE(sample.data(), block.data());
    EXPECT_TRUE(Holds(sample, block)) << step.length;
    if (previous) {
      EXPECT_EQ(sample.data() == previous, step.samePointer) << step.length;
    }
    previous = sample.data();
  }
}

TEST_F(AudioSampleTest, BorrowDropsTheOwnBufferAndPointsAtTheCallersBytes) {
  std::vector<uint8_t> first = Block(500, 3);
  sample.setData(first.data(), 500, true);
  std::vector<uint8_t> borrowed = Block(800, 9);
  sample.setData(borrowed.data(), 800, false);
  EXPECT_FALSE(sample.ownsData());
  EXPECT_EQ(sample.capacity(), 0);
  EXPECT_EQ(sample.data(), borrowed.data());
  EXPECT_EQ(sample.length(), 800);

  // Copying again after a borrow makes a fresh buffer of its own.
  sample.setData(first.data(), 500, true);
  EXPECT_TRUE(sample.ownsData());
  // The fresh buffer follows the same rule: 500 bytes give a capacity of 1500.
  EXPECT_EQ(sample.capacity(), 1500);
  EXPECT_TRUE(Holds(sample, first));
}

TEST_F(AudioSampleTest, CopyOfNothingKeepsTheBuffer) {
  std::vector<uint8_t> block = Block(1000, 5);
  sample.setData(block.data(), 1000, true);
  const uint8_t* buffer = sample.data();
  sample.setData(nullptr, 0, true);
  EXPECT_EQ(sample.length(), 0);
  EXPECT_EQ(sample.data(), buffer);
  EXPECT_EQ(sample.capacity(), 3000);
}

TEST_F(AudioSampleTest, NegativeLengthOrNullDataGivesAnEmptyBlock) {
  std::vector<uint8_t> block = Block(100, 5);
  // Each of these inputs leaves a length of zero. The borrow of null also leaves no data pointer.
  sample.setData(block.data(), -4, true);
  EXPECT_EQ(sample.length(), 0);
  sample.setData(nullptr, 100, true);
  EXPECT_EQ(sample.length(), 0);
  sample.setData(nullptr, 100, false);
  EXPECT_EQ(sample.length(), 0);
  EXPECT_EQ(sample.data(), nullptr);
}
