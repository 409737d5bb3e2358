// The web addresses and the update check without a window: the once-a-day rule against a
// clock the test sets and a real configuration file, the updater's command line, and an
// updater that is missing or cannot run. (Starting a real updater is a window test.)
#include "app/core/AppLinks.h"

#include "frameWellCommon/desktop/ConfigStore.h"
#include "tests/app/PrintWxString.h"
#include "tests/app/ScriptedPrompts.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Kind = UserPrompts::Kind;
const char kQuestion[] = "Do you want to check if there is an update available ?";
const char kCaption[] = "Framewell update manager";

// The scripted prompts, also noting what the configuration held when each question came.
class PromptsSeeingTheConfig : public ScriptedPrompts {
 public:
  explicit PromptsSeeingTheConfig(ConfigStore& config) : m_config(config) {}
  bool AskYesNo(const wxString& text, const wxString& caption, bool yesIsDefault, wxWindow* owner) override {
    storedWhenAsked.push_back(m_config.LastUpdateCheck());
    return ScriptedPrompts::AskYesNo(text, caption, yesIsDefault, owner);
  }
  std::vector<wxString> storedWhenAsked;

 private:
  ConfigStore& m_config;
};

class AppLinksTest : public ::testing::Test {
 protected:
  AppLinksTest() {
    fs::create_directories(m_dir.file("program"));
    m_links.setClock([this] { return m_now; });
  }

  // Starts the program once: the daily check, with a window that only counts closes.
  void Start() {
    m_links.checkForUpdatesDaily([this] { ++m_closes; });
  }

  TestTempDir m_dir;
  ConfigStore m_config{m_dir.file("config/framewell.conf"), ""};
  PromptsSeeingTheConfig m_prompts{m_config};
  AppLinks m_links{m_prompts, m_config, m_dir.file("program")};
  wxDateTime m_now{5, wxDateTime::Mar, 2024, 9, 30, 0};
  int m_closes = 0;
};

// Whether the holder existed before the first test of this program ran. Nothing here asks
// for an address while the statics are initialised, so only the holder's own start-up can
// have built it by then; any test that reads an address would build it on demand.
std::optional<bool> g_builtBeforeTheTests;

class HolderBeforeTheTests : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!g_builtBeforeTheTests) g_builtBeforeTheTests = AppLinks::instanceBuilt();
  }
};

[[maybe_unused]] ::testing::Environment* const g_holderBeforeTheTests =
    ::testing::AddGlobalTestEnvironment(new HolderBeforeTheTests);

}  // namespace

TEST_F(AppLinksTest, TheAddressesComeFromOneHolderBuiltOnceWhenTheProgramStarts) {
  ASSERT_TRUE(g_builtBeforeTheTests.has_value());
  EXPECT_TRUE(*g_builtBeforeTheTests) << "built while the program's statics were initialised, before any test asked";
  const AppLinks::Addresses* holder = AppLinks::instance();
  ASSERT_NE(holder, nullptr);
  AppLinks::createInstance();
  EXPECT_EQ(AppLinks::instance(), holder) << "built once, never replaced";
  const std::pair<wxString, wxString> read[] = {{AppLinks::getHomeUrl(), holder->home},
                                                {AppLinks::getSupportUrl(), holder->support},
                                                {AppLinks::getJavaDownloadUrl(), holder->javaDownload},
                                                {AppLinks::getServerCheckUrl(), holder->serverCheck}};
  for (const auto& [got, held] : read) {
    EXPECT_EQ(got, held);
    EXPECT_TRUE(got.StartsWith("https://")) << got;
  }
}

TEST_F(AppLinksTest, TodayIsTheLocalDateAsYearMonthDay) {
  EXPECT_EQ(m_links.todayText(), "2024-03-05");
  m_now = wxDateTime(31, wxDateTime::Dec, 1999, 23, 59, 59);
  EXPECT_EQ(m_links.todayText(), "1999-12-31");
}

TEST_F(AppLinksTest, TheStartUpQuestionComesOnceADayAndTheDateIsStoredBeforeIt) {
  // First start: nothing stored. Declining still stores the day.
  m_prompts.Expect(Kind::kQuestion, kCaption, kQuestion).Answer(false);
  Start();
  m_prompts.VerifyAllShown();
  EXPECT_EQ(m_config.LastUpdateCheck(), "2024-03-05");
  EXPECT_EQ(m_prompts.storedWhenAsked, std::vector<wxString>{"2024-03-05"}) << "stored before the question";

  // Later the same day: no question.
  m_now = wxDateTime(5, wxDateTime::Mar, 2024, 23, 59, 59);
  Start();

  // Just after midnight, and with a date from the future stored: asked again.
  m_now = wxDateTime(6, wxDateTime::Mar, 2024, 0, 0, 1);
  m_prompts.Expect(Kind::kQuestion, kCaption, kQuestion).Answer(false);
  Start();
  ASSERT_TRUE(m_config.SetLastUpdateCheck("2031-01-01"));
  m_prompts.Expect(Kind::kQuestion, kCaption, kQuestion).Answer(false);
  Start();
  m_prompts.VerifyAllShown();
  EXPECT_EQ(m_config.LastUpdateCheck(), "2024-03-06");
  EXPECT_EQ(m_closes, 0);
}

TEST_F(AppLinksTest, ADateThatCannotBeStoredStillAsksAndAsksAgainNextTime) {
  // The configuration's folder is a regular file: nothing can be stored.
  WriteFileText(m_dir.file("blocked"), "a file, not a folder");
  ConfigStore config(m_dir.file("blocked/framewell.conf"), "");
  AppLinks links(m_prompts, config, m_dir.file("program"));
  links.setClock([this] { return m_now; });
  for (int start = 0; start < 2; ++start) {
    m_prompts.Expect(Kind::kQuestion, kCaption, kQuestion).Answer(false);
    links.checkForUpdatesDaily([this] { ++m_closes; });
    m_prompts.VerifyAllShown();
  }
}

TEST_F(AppLinksTest, TheQuestionOnDemandAsksEveryTimeAndLeavesTheStoredDateAlone) {
  ASSERT_TRUE(m_config.SetLastUpdateCheck("2020-01-01"));
  for (int ask = 0; ask < 2; ++ask) {
    m_prompts.Expect(Kind::kQuestion, kCaption, kQuestion).Answer(false);
    m_links.askUpdateCheck([this] { ++m_closes; });
  }
  m_prompts.VerifyAllShown();
  EXPECT_EQ(m_config.LastUpdateCheck(), "2020-01-01");
  EXPECT_EQ(m_closes, 0);
}

TEST_F(AppLinksTest, UpdaterArgumentsNameEachGivenOptionWithItsValueInQuotes) {
  struct Case {
    bool saveLog, restart;
    const char *xrc, *res, *xml, *uri;
    const char* expected;
  };
  const Case cases[] = {
      {true, true, "webupdatedlg.xrc", "wxWebUpdateDlg", "webupdate_pro.xml", "",
       " --savelog --restart --xrc=\"webupdatedlg.xrc\" --res=\"wxWebUpdateDlg\" --xml=\"webupdate_pro.xml\""},
      {true, true, "webupdatedlg.xrc", "wxWebUpdateDlg", "webupdate_pro.xml", "http://u/x",
       " --savelog --restart --xrc=\"webupdatedlg.xrc\" --res=\"wxWebUpdateDlg\" --xml=\"webupdate_pro.xml\""
       " --uri=\"http://u/x\""},
      {false, true, "", "r", "", "", " --restart --res=\"r\""},
      {true, false, "x", "", "", "", " --savelog --xrc=\"x\""},
      {false, false, "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(AppLinks::updaterArguments(c.saveLog, c.restart, c.xrc, c.res, c.xml, c.uri), c.expected);
  }
}

TEST_F(AppLinksTest, AnUpdaterThatIsMissingOrCannotRunIsReportedAndTheWindowStays) {
  const wxString updater = m_dir.file("program/webupdater");
  EXPECT_EQ(m_links.updaterPath(), updater);
  m_prompts.Expect(Kind::kQuestion, kCaption, kQuestion).Answer(true);
  m_prompts.Expect(Kind::kError, "Error", "Unable to start the updater:\n" + updater);
  m_links.askUpdateCheck([this] { ++m_closes; });
  m_prompts.VerifyAllShown();

  // There, but not a program anyone may run.
  WriteFileText(m_dir.file("program/webupdater"), "#!/bin/sh\n");
  fs::permissions(m_dir.file("program/webupdater"), fs::perms::owner_read | fs::perms::owner_write);
  m_prompts.Expect(Kind::kError, "Error", "Unable to start the updater:\n" + updater);
  EXPECT_FALSE(m_links.launchWebUpdater([this] { ++m_closes; }, true, true, "a", "b", "c", ""));
  m_prompts.VerifyAllShown();
  EXPECT_EQ(m_closes, 0);
}
