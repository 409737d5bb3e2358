/*
 * Tests the recent-files helpers against a real ConfigStore that writes into a fresh temporary
 * folder, checking both what the helpers return and what a separate wxFileConfig reader finds in
 * the file. Each test gets its own TestTempDir and a store built on it, whose system file names a
 * path that is not created. The tests cover newest-first ordering, the nine-slot limit, a gap
 * between slots and a write that fails.
 */
#include "app/core/recentList.h"

#include "tests/app/PrintWxString.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using List = ConfigStore::RecentList;

class recentListTest : public ::testing::Test {
 protected:
  // The space in the file name is kept on purpose, so paths containing spaces are exercised.
  std::string userFile() const { return m_dir.path() + "/config/Framewell Professional3.conf"; }
  // The settings files' group as another reader of the file sees it: slot -> path.
  std::vector<std::pair<int, std::string>> OnDisk(const char* group) const {
    // A new wxFileConfig is opened on every call, so it reads only what is on disk and none of
    // m_config's in-memory state.
    wxFileConfig file(wxEmptyString, wxEmptyString, userFile(), wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    std::vector<std::pair<int, std::string>> slots;
    // Keys are the group followed by the slot number, such as "/Controls/XMLEncodeFiles/1". An
    // empty slot is left out of the result, so a gap shows as a missing pair.
    for (int slot = 1; slot <= 9; ++slot) {
      wxString value;
      if (file.Read(wxString(group) << slot, &value)) slots.emplace_back(slot, value.utf8_string());
    }
    return slots;
  }

  TestTempDir m_dir;
  // This depends on m_dir being declared first, because members are built in declaration order and
  // userFile() reads m_dir.
  ConfigStore m_config{userFile(), m_dir.path() + "/no-system-file.conf"};
};

}  // namespace

TEST_F(recentListTest, ANewPathBecomesTheFirstEntryAndTheOthersMoveDown) {
  EXPECT_EQ(recentList::count(m_config, List::kSettingsFiles), 0);
  ASSERT_TRUE(recentList::add(m_config, List::kSettingsFiles, "/s/one.xml"));
  ASSERT_TRUE(recentList::add(m_config, List::kSettingsFiles, "/s/two.xml"));
  ASSERT_TRUE(recentList::add(m_config, List::kSettingsFiles, "/s/two.xml"));  // twice: two entries
  EXPECT_EQ(recentList::entries(m_config, List::kSettingsFiles),
            (std::vector<wxString>{"/s/two.xml", "/s/two.xml", "/s/one.xml"}));
  // On disk at once, for any other reader of the file.
  EXPECT_EQ(OnDisk("/Controls/XMLEncodeFiles/"),
            (std::vector<std::pair<int, std::string>>{{1, "/s/two.xml"}, {2, "/s/two.xml"}, {3, "/s/one.xml"}}));
  EXPECT_EQ(recentList::count(m_config, List::kBatchFiles), 0) << "the two lists are apart";
}

// Eight adds leave slot 9 free and the ninth fills it. The tenth then drops "/b/1", leaving nine
// entries with the newest first.
TEST_F(recentListTest, AFullListDropsItsOldestAndEightEntriesFillTheNinth) {
  for (int i = 1; i <= 8; ++i) ASSERT_TRUE(recentList::add(m_config, List::kBatchFiles, wxString::Format("/b/%d", i)));
  EXPECT_EQ(recentList::count(m_config, List::kBatchFiles), 8);
  EXPECT_TRUE(recentList::hasFreeSlot(m_config, List::kBatchFiles));
  ASSERT_TRUE(recentList::add(m_config, List::kBatchFiles, "/b/9"));
  EXPECT_FALSE(recentList::hasFreeSlot(m_config, List::kBatchFiles));
  EXPECT_EQ(recentList::firstFreeIndex(m_config, List::kBatchFiles), 9);
  ASSERT_TRUE(recentList::add(m_config, List::kBatchFiles, "/b/10"));
  const std::vector<wxString> expected = {"/b/10", "/b/9", "/b/8", "/b/7", "/b/6", "/b/5", "/b/4", "/b/3", "/b/2"};
  EXPECT_EQ(recentList::entries(m_config, List::kBatchFiles), expected);
}

// Slot 3 is left empty, so entries stop after "/two". The add shifts only slots 1 and 2 down into
// 2 and 3, which fills the gap and leaves slot 4 untouched.
TEST_F(recentListTest, AHoleInTheListEndsWhatIsShownAndWhatMoves) {
  ASSERT_TRUE(m_config.SetRecentFile(List::kSettingsFiles, 1, "/one"));
  ASSERT_TRUE(m_config.SetRecentFile(List::kSettingsFiles, 2, "/two"));
  ASSERT_TRUE(m_config.SetRecentFile(List::kSettingsFiles, 4, "/four"));
  EXPECT_EQ(recentList::entries(m_config, List::kSettingsFiles), (std::vector<wxString>{"/one", "/two"}));
  ASSERT_TRUE(recentList::add(m_config, List::kSettingsFiles, "/new"));
  EXPECT_EQ(OnDisk("/Controls/XMLEncodeFiles/"),
            (std::vector<std::pair<int, std::string>>{{1, "/new"}, {2, "/one"}, {3, "/two"}, {4, "/four"}}));
}

TEST_F(recentListTest, AListThatCannotBeWrittenStaysAsItWas) {
  ASSERT_TRUE(recentList::add(m_config, List::kSettingsFiles, "/one"));
  // The configuration's folder replaced by a file: nothing can be written any more.
  const std::string before = ReadFileText(userFile());
  // The blocking file is written only after this store is constructed, so the refusal has to come
  // from add itself.
  ConfigStore blocked(m_dir.path() + "/file/Framewell Professional3.conf", "");
  WriteFileText(m_dir.path() + "/file", "not a folder");
  EXPECT_FALSE(recentList::add(blocked, List::kSettingsFiles, "/two"));
  // The first store's file must stay byte-for-byte the same as before the failed add.
  EXPECT_EQ(ReadFileText(userFile()), before);
}
