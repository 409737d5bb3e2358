/*
 * Checks the About box's texts without a display: the build date rewritten from the compiler's
 * date form, the two-line layout of the component line, the first entry and shapes of the
 * component list, and the fixed patterns of the other texts.
 */
#include "app/core/AboutTexts.h"

#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>
#include <wx/regex.h>
#include <wx/version.h>

namespace {

struct DateCase {
  const char* compilerDate;
  const char* expected;
};

// Lets the test runner name each failing case by its input date rather than by raw bytes.
void PrintTo(const DateCase& c, std::ostream* out) { *out << '"' << c.compilerDate << '"'; }

class AboutTextsDateTest : public ::testing::TestWithParam<DateCase> {};

}  // namespace

TEST_P(AboutTextsDateTest, WritesTheBuildDateAsDayMonthNameAndYear) {
  EXPECT_EQ(AboutTexts::FormatBuildDate(GetParam().compilerDate).utf8_string(), GetParam().expected);
}

// The compiler form is a three-letter month, a space-padded day and a year: "Mar  5 2024" loses
// the padding and gets the full month name. Anything else, such as an unknown month, a day of 45
// or an empty text, comes back unchanged.
INSTANTIATE_TEST_SUITE_P(CompilerDates, AboutTextsDateTest,
                         ::testing::Values(DateCase{"Mar  5 2024", "5 March 2024"},
                                           DateCase{"Dec 31 1999", "31 December 1999"},
                                           DateCase{"Jan 10 2025", "10 January 2025"},
                                           DateCase{"Sep  1 2023", "1 September 2023"},
                                           // Not the compiler's form: left as it is.
                                           DateCase{"2024-03-05", "2024-03-05"}, DateCase{"Foo  5 2024", "Foo  5 2024"},
                                           DateCase{"Mar 45 2024", "Mar 45 2024"}, DateCase{"", ""}));

TEST(AboutTextsTest, ComponentLinePutsFiveEntriesOnTheFirstLineAndTheRestOnTheSecond) {
  const std::vector<AboutTexts::Component> components{{"WX", "3.2.2"},   {"OGG", "1.3.5"},  {"VORBIS", "1.3.7"},
                                                      {"THEORA", "1.1"}, {"XML", "2.9.14"}, {"AVC", "59.37.100"},
                                                      {"SWS", "6.7.100"}};
  // Three leading spaces, entries written tag:version and joined by '-', the first five closed by
  // a space and a line break, the sixth and seventh on the second line.
  EXPECT_EQ(AboutTexts::FormatComponentLine(components).utf8_string(),
            "   WX:3.2.2-OGG:1.3.5-VORBIS:1.3.7-THEORA:1.1-XML:2.9.14 \nAVC:59.37.100-SWS:6.7.100");
}

TEST(AboutTextsTest, ComponentLineWithFewEntriesKeepsItsTwoLines) {
  // With one entry the first line still ends in a space and a line break, leaving the second line
  // empty.
  EXPECT_EQ(AboutTexts::FormatComponentLine({{"WX", "3.2.2"}}).utf8_string(), "   WX:3.2.2 \n");
}

TEST(AboutTextsTest, ComponentsStartWithTheToolkitVersionTheProgramIsBuiltWith) {
  const std::vector<AboutTexts::Component> components = AboutTexts::Components();
  ASSERT_FALSE(components.empty());
  EXPECT_EQ(components[0].first, "WX");
  // The first entry carries the toolkit's compile-time major.minor.release version.
  EXPECT_EQ(components[0].second, wxString::Format("%d.%d.%d", wxMAJOR_VERSION, wxMINOR_VERSION, wxRELEASE_NUMBER));
  for (const auto& [tag, version] : components) {
    EXPECT_TRUE(wxRegEx("^[A-Z0-9]+$").Matches(tag)) << tag;
    EXPECT_TRUE(wxRegEx("^[0-9]+(\\.[0-9]+)*$").Matches(version)) << tag << " " << version;
  }
}

TEST(AboutTextsTest, TextsHaveTheirFixedForms) {
  EXPECT_EQ(AboutTexts::ProductTitle(), "Framewell Professional Edition v.3");
  EXPECT_TRUE(wxRegEx("^Version [0-9]+\\.[0-9]+\\.[0-9]+$").Matches(AboutTexts::VersionText()))
      << AboutTexts::VersionText();
  EXPECT_TRUE(wxRegEx("^Build [0-9]+$").Matches(AboutTexts::BuildText())) << AboutTexts::BuildText();
  EXPECT_TRUE(wxRegEx("^[0-9]{1,2} (January|February|March|April|May|June|July|August|September|October|November|"
                      "December) [0-9]{4}$")
                  .Matches(AboutTexts::DateText()))
      << AboutTexts::DateText();
  EXPECT_FALSE(AboutTexts::NoticeText().empty());
  EXPECT_TRUE(AboutTexts::ComponentText().StartsWith("   WX:"));
}
