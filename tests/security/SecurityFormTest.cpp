/*
 * Checks the pure helpers behind the security host grid. collectHosts picks the rows worth
 * keeping. firstBadDate and firstBadHost report the index and kind of the first offending row.
 * firstHostWithControlChar applies only the control-character rule. documentBaseModeText gives the
 * stored text of each mode.
 */
#include "security/SecurityForm.h"

#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>

namespace {

// Builds an expected row vector from a braced list, so EXPECT_EQ can compare it directly with a
// function's result.
std::vector<SecurityHostRow> Rows(std::initializer_list<SecurityHostRow> rows) { return rows; }

}  // namespace

TEST(SecurityFormTest, CollectKeepsEveryRowWithAHostInOrderBlanksIncluded) {
  // Twenty-one rows where only indices 0, 2, 3 and 20 are filled; the default-constructed rest
  // must be dropped.
  std::vector<SecurityHostRow> grid(21);
  grid[0] = {"www.example.com", ""};
  grid[2] = {"", "05/03/2010"};  // a date without a host is no host
  grid[3] = {"   ", ""};
  grid[20] = {"row21.example.com", "1/1/2011"};  // a row added with "Add Row"
  const std::vector<SecurityHostRow> hosts = collectHosts(grid);
  // Row 3's all-space host is kept, so collectHosts drops a row only when its host is empty,
  // without trimming it, and the rows keep their order.
  EXPECT_EQ(hosts, Rows({{"www.example.com", ""}, {"   ", ""}, {"row21.example.com", "1/1/2011"}}));
}

TEST(SecurityFormTest, FirstBadDateIsTheFirstRowWhoseDateDoesNotRead) {
  // An empty date reads as no date, not as a bad one.
  EXPECT_FALSE(firstBadDate(Rows({{"a", ""}, {"b", "05/03/2010"}})));
  const std::optional<DateProblem> invalid =
      firstBadDate(Rows({{"a", "05/03/2010"}, {"", "31/02/2010"}, {"c", "1/1/99"}}));
  ASSERT_TRUE(invalid);
  EXPECT_EQ(invalid->row, 1u) << "a row without a host is checked too";
  EXPECT_EQ(invalid->check, DateCheck::kInvalid);
  // With the short year first, the result is kYearTooSmall rather than the later unreadable "x",
  // so the kind comes from the first bad row.
  const std::optional<DateProblem> year = firstBadDate(Rows({{"c", "1/1/99"}, {"d", "x"}}));
  ASSERT_TRUE(year);
  EXPECT_EQ(year->row, 0u);
  EXPECT_EQ(year->check, DateCheck::kYearTooSmall);
}

TEST(SecurityFormTest, HostsThatCannotBecomeALineAreFoundWithTheirRow) {
  // 239 bytes plus the 16 bytes of the written date suffix reach the 255-byte line limit exactly;
  // one more byte is too long.
  const wxString fits(255 - 16, 'h');
  // Empty and single-space hosts pass here; neither is an error for firstBadHost.
  EXPECT_FALSE(firstBadHost(Rows({{"www.example.com", ""}, {fits, "05/03/2010"}, {"", ""}, {" ", ""}})));

  const std::optional<HostRowProblem> tooLong = firstBadHost(Rows({{"a", ""}, {fits + "h", "05/03/2010"}}));
  ASSERT_TRUE(tooLong);
  EXPECT_EQ(tooLong->row, 1u);
  EXPECT_EQ(tooLong->problem, HostProblem::kTooLong);

  // 128 two-byte characters are 256 bytes.
  const std::optional<HostRowProblem> wide = firstBadHost(Rows({{wxString(128, wxUniChar(0xE9)), ""}}));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->problem, HostProblem::kTooLong);

  // Tab, CR LF and DEL each count as a control character, and firstHostWithControlChar names the
  // same row as firstBadHost.
  for (const wxString& host : {wxString("a\tb"), wxString("a\r\nb"), wxString("a\x7f")}) {
    const std::optional<HostRowProblem> control = firstBadHost(Rows({{"ok", ""}, {host, ""}}));
    ASSERT_TRUE(control);
    EXPECT_EQ(control->row, 1u);
    EXPECT_EQ(control->problem, HostProblem::kControlChar);
    EXPECT_EQ(firstHostWithControlChar(Rows({{"ok", ""}, {host, ""}})), std::optional<std::size_t>(1));
  }
  // Two fits joined are 478 bytes, far too long for a line, yet nothing is reported, because this
  // check looks at control characters only.
  EXPECT_FALSE(firstHostWithControlChar(Rows({{fits + fits, ""}}))) << "the project file has no length limit";
}

TEST(SecurityFormTest, ModesAreStoredByTheirEnglishText) {
  // These strings are the values the project file's mode attribute holds.
  EXPECT_STREQ(documentBaseModeText(DocumentBaseMode::kSameSecurityFile), "Same Security File");
  EXPECT_STREQ(documentBaseModeText(DocumentBaseMode::kAnotherFile), "Another File");
}
