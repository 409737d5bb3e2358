/*
 * Checks the random source. Two draws in a row differ, 256 KiB of bytes hit every value within 30%
 * of the expected 1024, and each call adds exactly one to randomReseedCount, even a zero-byte
 * draw.
 */
#include "engine/runtime/aeRandom.h"

#include <gtest/gtest.h>

#include <array>

TEST(aeRandomTest, SuccessiveCallsDiffer) {
  EXPECT_NE(randomBytes(8), randomBytes(8));
  EXPECT_NE(randomBytes8(), randomBytes8());
}

TEST(aeRandomTest, EveryByteValueOccursWithPlausibleFrequency) {
  const std::size_t n = 256 * 1024;
  std::array<std::size_t, 256> counts{};
  for (std::uint8_t b : randomBytes(n)) ++counts[b];
  // Expected 1024 each; a band of +-30% is about 10 standard deviations wide.
  for (std::size_t value = 0; value < 256; ++value) {
    EXPECT_GT(counts[value], 717u) << value;
    EXPECT_LT(counts[value], 1331u) << value;
  }
}

TEST(aeRandomTest, EveryDrawCountsOneReseed) {
  const int before = randomReseedCount();
  (void)randomBytes(8);
  (void)randomBytes8();
  (void)randomBytes(0);
  EXPECT_EQ(randomReseedCount() - before, 3);
}
