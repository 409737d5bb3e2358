/*
 * Checks StreamsTable's factory stream profiles and its rule for rounding an edited width or
 * height. Texts turns rows into UTF-8 strings so the whole table compares in one EXPECT_EQ with a
 * readable difference. The rounding cases run as a parameterised suite, each naming the text typed
 * and what the cell becomes, or that it stays as it is.
 */
#include "app/core/StreamsTable.h"

#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One inner vector per row and one UTF-8 string per cell, in column order.
std::vector<std::vector<std::string>> Texts(const StreamsTable::Rows& rows) {
  std::vector<std::vector<std::string>> texts;
  for (const streamProfile& row : rows) {
    std::vector<std::string> cells;
    for (const wxString& cell : row.cells) cells.push_back(cell.utf8_string());
    texts.push_back(cells);
  }
  return texts;
}

TEST(StreamsTableTest, FactoryProfilesFillFiveRowsWithOnlyAdsl1TickedAndLeaveFourEmpty) {
  // Rows past the five profiles have all seven cells empty.
  const std::vector<std::string> empty(7, "");
  // Cells run encode tick, name, width, height, frame rate, video bitrate and audio bitrate, the
  // order in which the settings file writes a stream.
  const std::vector<std::vector<std::string>> expected{{"", "Modem", "240", "192", "10", "40", "12"},
                                                       {"", "ISDN", "272", "218", "18", "110", "32"},
                                                       {"1", "ADSL1", "320", "256", "25", "256", "40"},
                                                       {"", "ADSL2", "400", "320", "25", "450", "48"},
                                                       {"", "MEGA", "512", "410", "25", "750", "96"},
                                                       empty,
                                                       empty,
                                                       empty,
                                                       empty};
  EXPECT_EQ(Texts(StreamsTable::factoryStreamProfiles()), expected);
}

struct RoundCase {
  const char* text;
  std::optional<const char*> result;  // nothing: the cell stays as it is
};

void PrintTo(const RoundCase& c, std::ostream* out) {
  *out << (*c.text ? c.text : "(empty)");
  if (c.result) {
    *out << " becomes " << *c.result;
  } else {
    *out << " stays";
  }
}

class StreamsTableRoundTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(StreamsTableRoundTest, EditedWidthOrHeightGoesUpToTheNextMultipleOfSixteen) {
  const RoundCase& c = GetParam();
  const std::optional<wxString> result = StreamsTable::roundUpTo16(wxString::FromUTF8(c.text));
  // Asserting first means *result is read only when a rounded value was both expected and
  // returned.
  ASSERT_EQ(result.has_value(), c.result.has_value()) << c.text;
  if (result) {
    EXPECT_EQ(*result, wxString::FromUTF8(*c.result));
  }
}

// 100 becomes 112 since 100 / 16 is 6.25 and 7 × 16 = 112; multiples of 16 such as 96 and 992
// stay, as does 0. "12.5" rounds its leading 12 to 16, while a leading blank, sign or letter
// leaves no digits to round. 2147483647 is the largest int, whose next multiple 2147483648
// overflows; 2147483632 is already 16 × 134217727, so only 2147483631 changes.
INSTANTIATE_TEST_SUITE_P(
    StreamsTableTest, StreamsTableRoundTest,
    ::testing::Values(RoundCase{"100", "112"}, RoundCase{"1", "16"}, RoundCase{"17", "32"}, RoundCase{"218", "224"},
                      RoundCase{"96", std::nullopt}, RoundCase{"992", std::nullopt}, RoundCase{"0", std::nullopt},
                      RoundCase{"", std::nullopt},
                      // Only the leading digits count.
                      RoundCase{"17abc", "32"}, RoundCase{"0017", "32"}, RoundCase{"12.5", "16"},
                      RoundCase{"abc", std::nullopt}, RoundCase{"-5", std::nullopt}, RoundCase{" 7", std::nullopt},
                      // Too large for an int, or its next multiple of 16 would be: left as typed.
                      RoundCase{"99999999999", std::nullopt}, RoundCase{"2147483647", std::nullopt},
                      RoundCase{"2147483632", std::nullopt}, RoundCase{"2147483631", "2147483632"}));

}  // namespace
