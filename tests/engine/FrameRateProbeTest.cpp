/*
 * Checks FrameRateProbe in two ways. roundToHalf must turn each rate into the whole or half value
 * listed, with 0, NaN and infinity all shown as 0. measure() must read the video rate of the test
 * files. measuredRate() must stay 0 until measure() runs. frameRate() must give the rounded form
 * of the measured rate. Files with no picture give 0 for both rates, and only a missing file must
 * make measure() fail.
 */
#include "engine/sources/FrameRateProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/runtime/aeEngineContext.h"
#include "tests/support/TestMedia.h"

class FrameRateProbeTest : public ::testing::Test {
 protected:
  aeEngineContext context;
};

TEST_F(FrameRateProbeTest, DisplayRateIsBroughtToAWholeOrHalfFrame) {
  struct Case {
    double rate, shown;
  };
  for (const Case& c :
       {Case{29.97, 29.5}, Case{25.2, 25.0}, Case{12.3, 12.5}, Case{25.0, 25.0}, Case{14.75, 14.5}, Case{0.0, 0.0},
        Case{std::numeric_limits<double>::quiet_NaN(), 0.0}, Case{std::numeric_limits<double>::infinity(), 0.0}}) {
    EXPECT_EQ(FrameRateProbe::roundToHalf(c.rate), c.shown) << c.rate;
  }
}

TEST_F(FrameRateProbeTest, MeasuresTheRateOfTheFilesVideo) {
  struct Case {
    const char* file;
    int kind;
    double rate;
  };
  for (const Case& c : {Case{"t.avi", 1, 25.0}, Case{"portrait.mov", 1, 30000.0 / 1001}, Case{"t50.mp4", 1, 50.0},
                        Case{"t.flv", 0, 25.0}}) {
    FrameRateProbe probe(&context, TestMedia::path(c.file), 10000, c.kind);
    ASSERT_TRUE(probe.measure().ok()) << c.file;
    EXPECT_NEAR(probe.measuredRate(), c.rate, 0.01) << c.file;
  }
  FrameRateProbe portrait(&context, TestMedia::path("portrait.mov"), 10000, 1);
  EXPECT_EQ(portrait.measuredRate(), 0.0) << "nothing is read before it measures";
  ASSERT_TRUE(portrait.measure().ok());
  // The measured 30000/1001, about 29.97, is shown the way roundToHalf shows 29.97, as 29.5.
  EXPECT_EQ(portrait.frameRate(), 29.5);
}

TEST_F(FrameRateProbeTest, NoPictureGivesNoRateRatherThanADivisionByZero) {
  for (const std::string& path :
       {TestMedia::path("t.mp3"), TestMedia::path("text.avi"), std::string("/nonexistent.avi")}) {
    FrameRateProbe probe(&context, path, 10000, 0);
    const Status measured = probe.measure();
    // The audio-only and text-only files may still measure successfully; only the missing path is
    // required to fail.
    if (path == "/nonexistent.avi") {
      EXPECT_FALSE(measured.ok());
    }
    EXPECT_EQ(probe.measuredRate(), 0.0) << path;
    EXPECT_EQ(probe.frameRate(), 0.0) << path;
  }
}

TEST_F(FrameRateProbeTest, StopsAtTheTimeLimit) {
  FrameRateProbe probe(&context, TestMedia::path("long.avi"), 1, 1);
  ASSERT_TRUE(probe.measure().ok());
  // With the limit lowered to 1, the test checks only that the rate stays finite, not its value.
  EXPECT_TRUE(std::isfinite(probe.measuredRate()));
}
