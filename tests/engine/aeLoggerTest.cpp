/*
 * Exercises aeLogger's one-line buffer. startLine resets it to the "LOG - " prefix and opens it,
 * endLine appends a newline and closes it, and printLine and print both send the line to stdout.
 * Names must match exactly, and repeated endLine calls cannot grow the line past kLineSize - 1
 * characters.
 */
#include "engine/runtime/aeLogger.h"

#include <gtest/gtest.h>

#include <string>

TEST(aeLoggerTest, BuildsAndPrintsOneLine) {
  aeLogger logger("aeStreamManager");
  EXPECT_FALSE(logger.isLineOpen());
  logger.startLine();
  EXPECT_TRUE(logger.isLineOpen());
  EXPECT_EQ(logger.line(), "LOG - ");
  logger.endLine();
  EXPECT_FALSE(logger.isLineOpen());
  EXPECT_EQ(logger.line(), "LOG - \n");

  testing::internal::CaptureStdout();
  logger.printLine();
  // print writes the same line printLine just wrote; neither call clears it.
  logger.print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "LOG - \nLOG - \n");

  logger.startLine();  // a new line replaces the old one
  EXPECT_EQ(logger.line(), "LOG - ");
  // clearLineOpen only drops the open flag; the text stays and gets no newline.
  logger.clearLineOpen();
  EXPECT_FALSE(logger.isLineOpen());
  EXPECT_EQ(logger.line(), "LOG - ");
}

TEST(aeLoggerTest, NameComparesExactly) {
  aeLogger logger("HFrameOutput");
  EXPECT_TRUE(logger.hasName("HFrameOutput"));
  EXPECT_FALSE(logger.hasName("HFrameOutpu"));
  EXPECT_FALSE(logger.hasName("hframeoutput"));
  EXPECT_FALSE(logger.hasName(""));
  EXPECT_FALSE(logger.hasName(nullptr));
}

TEST(aeLoggerTest, LineNeverOutgrowsItsBuffer) {
  aeLogger logger("x");
  logger.startLine();
  for (int i = 0; i < 200; ++i) logger.endLine();
  // 200 newlines would far exceed the buffer; the length caps one below kLineSize.
  EXPECT_EQ(logger.line().size(), aeLogger::kLineSize - 1);
}
