/*
 * Tests the application helpers: integer checking of typed text with its warning messages,
 * formatting seconds as a clock, descending comparison for sorting, opening web addresses or local
 * pages in a browser, and locating the program's folder. AppUtils is built over scripted prompts
 * and a recording browser. Every message it shows must therefore be expected beforehand, and every
 * address it opens can be read back.
 */
#include "app/core/AppUtils.h"

#include "tests/app/PrintWxString.h"
#include "tests/app/RecordingWebBrowser.h"
#include "tests/app/ScriptedPrompts.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class AppUtilsTest : public ::testing::Test {
 protected:
  ScriptedPrompts m_prompts;
  RecordingWebBrowser m_browser;
  AppUtils m_utils{m_prompts, m_browser};
};

}  // namespace

// ---- checkIntegerOnly ------------------------------------------------------------------

TEST_F(AppUtilsTest, IntegerCheckRefusesAnythingButA32BitRunOfDigitsSayingWhy) {
  // The field's label and the reason are joined with one space, so a label ending in a space gives
  // two spaces, as in the "Start Time " case below.
  const char* const notInteger = "Crop on top: only integer value";
  const char* const tooLarge = "Crop on top: value must be at most 2147483647";
  struct Case {
    const char* text;
    const char* message;
  };
  // Signs, spaces, decimals, exponents and hex all count as not an integer, and so does an
  // overlong negative number. Only an unsigned run of digits above 2147483647 gets the too-large
  // message, even when padded with leading zeros.
  const Case refused[] = {{"", notInteger},          {" 5", notInteger},       {"5 ", notInteger},
                          {"+5", notInteger},        {"-5", notInteger},       {"2.5", notInteger},
                          {"1e3", notInteger},       {"0x10", notInteger},     {"-99999999999", notInteger},
                          {"99999999999", tooLarge}, {"2147483648", tooLarge}, {"00002147483648", tooLarge}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.text);
    m_prompts.Expect(UserPrompts::Kind::kPlain, "Message", c.message);
    EXPECT_FALSE(m_utils.checkIntegerOnly("Crop on top:", c.text));
    m_prompts.VerifyAllShown();
  }
  // Digits of other scripts are not the digits 0-9.
  m_prompts.Expect(UserPrompts::Kind::kPlain, "Message", "Start Time  only integer value");
  EXPECT_FALSE(m_utils.checkIntegerOnly("Start Time ", wxString::FromUTF8("\xEF\xBC\x91\xEF\xBC\x92")));
}

TEST_F(AppUtilsTest, IntegerCheckAcceptsRunsOfDigitsSilentlyAndGivesTheirValue) {
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {
      {"0", 0}, {"007", 7}, {"1920", 1920}, {"2147483647", INT_MAX}, {"0000000000000000000000042", 42}};
  for (const Case& c : cases) {
    EXPECT_TRUE(m_utils.checkIntegerOnly("Crop on top:", c.text)) << c.text;
    EXPECT_EQ(AppUtils::wholeNumber(c.text), c.value) << c.text;
  }
  // wholeNumber gives no value for a number beyond int or for a signed text.
  EXPECT_EQ(AppUtils::wholeNumber("99999999999"), std::nullopt);
  EXPECT_EQ(AppUtils::wholeNumber("-5"), std::nullopt);
}

// ---- formatSeconds ---------------------------------------------------------------------

TEST_F(AppUtilsTest, SecondsShowAsHoursMinutesSecondsWithHoursUnbounded) {
  struct Case {
    int seconds;
    const char* text;
  };
  const Case cases[] = {{0, "00:00:00"},           {59, "00:00:59"},   {60, "00:01:00"},
                        {3599, "00:59:59"},        {3600, "01:00:00"}, {360000, "100:00:00"},
                        {INT_MAX, "596523:14:07"}, {-1, "00:00:00"},   {INT_MIN, "00:00:00"}};
  for (const Case& c : cases) EXPECT_EQ(AppUtils::formatSeconds(c.seconds), c.text) << c.seconds;
}

TEST_F(AppUtilsTest, CompareDescendingOrdersLargestFirst) {
  struct Case {
    std::int32_t a, b;
    int result;
  };
  // INT_MIN against INT_MAX must give 1; a plain subtraction of the two would overflow an int.
  const Case cases[] = {{5, 3, -1}, {3, 5, 1}, {7, 7, 0}, {INT_MIN, INT_MAX, 1}, {INT_MAX, INT_MIN, -1}, {-1, 0, 1}};
  for (const Case& c : cases) EXPECT_EQ(compareDescending(c.a, c.b), c.result) << c.a << " " << c.b;

  std::vector<std::int32_t> rates = {64000, 300000, -5, 300000, INT_MIN, 32000, INT_MAX};
  // std::sort needs a strict weak order, so the three-way result becomes less-than by testing it
  // for a negative value.
  std::sort(rates.begin(), rates.end(),
            [](const std::int32_t& a, const std::int32_t& b) { return compareDescending(a, b) < 0; });
  EXPECT_EQ(rates, (std::vector<std::int32_t>{INT_MAX, 300000, 300000, 64000, 32000, -5, INT_MIN}));
}

// ---- openUrlInBrowser ------------------------------------------------------------------

TEST_F(AppUtilsTest, BrowserGetsWebAddressesAsTheyAreAndLocalPagesAsFileUrls) {
  EXPECT_TRUE(m_utils.openUrlInBrowser("https://example.com/help?a=1"));
  EXPECT_TRUE(m_utils.openUrlInBrowser("/srv/web out/clip.htm"));
  m_browser.starts = false;
  EXPECT_FALSE(m_utils.openUrlInBrowser("/srv/clip.htm")) << "the browser's answer is the result";

  ASSERT_EQ(m_browser.opened.size(), 3u);
  EXPECT_EQ(m_browser.opened[0], "https://example.com/help?a=1");
  // A local path becomes a file URL with its space percent-encoded.
  EXPECT_EQ(m_browser.opened[1], "file:///srv/web%20out/clip.htm");
  EXPECT_EQ(m_browser.opened[2], "file:///srv/clip.htm");
}

// ---- findAppPath -----------------------------------------------------------------------

TEST_F(AppUtilsTest, ProgramFolderComesFromTheVariableTheAbsolutePathTheCurrentFolderOrPath) {
  TestTempDir dir;
  const std::string cwd = dir.path() + "/cwd";
  const std::string onPath = dir.path() + "/onpath";
  for (const std::string& folder : {cwd + "/bin", onPath, dir.path() + "/empty"}) fs::create_directories(folder);
  WriteFileText(cwd + "/framewell", "");
  WriteFileText(cwd + "/bin/framewell", "");
  WriteFileText(onPath + "/fwtool", "");
  fs::create_directories(dir.path() + "/empty/fwtool");  // a folder of that name is not the program

  // Before the folder holding the real fwtool, PATH holds a missing folder, an empty entry, and a
  // folder where fwtool is a directory. The search must skip all three.
  ScopedEnv path("PATH", dir.path() + "/missing::" + dir.path() + "/empty:" + onPath);
  ScopedEnv home("FW_TEST_PROGRAM_HOME", "/opt/framewell");
  ScopedEnv blank("FW_TEST_BLANK", "");

  struct Case {
    std::string argv0;
    std::string cwd;
    std::string variable;
    std::string folder;
  };
  const Case cases[] = {
      {"framewell", cwd, "FW_TEST_PROGRAM_HOME", "/opt/framewell"},
      {"framewell", cwd, "FW_TEST_BLANK", cwd},  // an empty variable is passed over
      {"framewell", cwd, "FW_TEST_UNSET", cwd},
      {"/usr/lib/framewell/framewell", cwd, "", "/usr/lib/framewell"},  // need not exist
      {"/framewell", cwd, "", "/"},
      {"framewell", cwd, "", cwd},
      {"framewell", cwd + "/", "", cwd},
      {"bin/framewell", cwd, "", cwd + "/bin"},
      {"fwtool", cwd, "", onPath},
      {"nothere", cwd, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AppUtils::findAppPath(c.argv0, c.cwd, c.variable), wxString(c.folder))
        << c.argv0 << " in " << c.cwd << " with " << c.variable;
  }
}

TEST_F(AppUtilsTest, ProgramPathFindsTheProgramWhateverTheCurrentFolder) {
  const fs::path real = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(AppUtils::programPath(), wxString(real.string()));
  // A current folder that does not exist makes no difference when the program path is absolute.
  EXPECT_EQ(AppUtils::findAppPath(AppUtils::programPath(), "/nonexistent/folder", ""),
            wxString(real.parent_path().string()));
}
