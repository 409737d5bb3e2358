/*
 * Pins the exact texts and order of the frame-size, frame-rate and audio bit-rate choice lists,
 * and checks that each accessor returns the same list object on every call.
 */
#include "app/core/ChoiceLists.h"

#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Converts to UTF-8 std::string, so gtest prints any difference readably.
std::vector<std::string> Texts(const wxArrayString& list) {
  std::vector<std::string> texts;
  for (const wxString& text : list) texts.push_back(text.utf8_string());
  return texts;
}

}  // namespace

TEST(ChoiceListsTest, FrameSizesAreEveryMultipleOfSixteenFrom992DownTo32) {
  const std::vector<std::string> expected{
      "992", "976", "960", "944", "928", "912", "896", "880", "864", "848", "832", "816", "800", "784", "768", "752",
      "736", "720", "704", "688", "672", "656", "640", "624", "608", "592", "576", "560", "544", "528", "512", "496",
      "480", "464", "448", "432", "416", "400", "384", "368", "352", "336", "320", "304", "288", "272", "256", "240",
      "224", "208", "192", "176", "160", "144", "128", "112", "96",  "80",  "64",  "48",  "32"};
  // Multiples of 16 from 992 down to 32 make (992 - 32) / 16 + 1 = 61 entries.
  EXPECT_EQ(expected.size(), 61u);
  EXPECT_EQ(Texts(ChoiceLists::frameSizeChoices()), expected);
}

TEST(ChoiceListsTest, FrameRatesHoldTwelveAndAHalfAndEndWithThirty) {
  const std::vector<std::string> expected{"3",  "4",    "5",  "6",  "7",  "8",  "9",  "10", "11",
                                          "12", "12.5", "13", "14", "15", "16", "17", "18", "19",
                                          "20", "21",   "22", "23", "24", "25", "30"};
  // The whole numbers 3 to 25 give 23 entries, and 12.5 and 30 bring the count to 25.
  EXPECT_EQ(expected.size(), 25u);
  EXPECT_EQ(Texts(ChoiceLists::frameRateChoices()), expected);
}

TEST(ChoiceListsTest, AudioBitRatesEndWith196) {
  const std::vector<std::string> expected{"8",  "12", "16", "22",  "32",  "40",  "48", "56",
                                          "64", "80", "96", "112", "128", "144", "196"};
  EXPECT_EQ(expected.size(), 15u);
  EXPECT_EQ(Texts(ChoiceLists::audioBitrateChoices()), expected);
}

TEST(ChoiceListsTest, ListsAreBuiltOnceAndStayTheSame) {
  // Equal addresses show that each accessor returns a reference to one long-lived list rather than
  // building a new one.
  EXPECT_EQ(&ChoiceLists::frameSizeChoices(), &ChoiceLists::frameSizeChoices());
  EXPECT_EQ(&ChoiceLists::frameRateChoices(), &ChoiceLists::frameRateChoices());
  EXPECT_EQ(&ChoiceLists::audioBitrateChoices(), &ChoiceLists::audioBitrateChoices());
}
