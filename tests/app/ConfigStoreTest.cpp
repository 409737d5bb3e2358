/*
 * Exercises ConfigStore, which keeps settings in an INI-style user file and reads missing entries
 * from a system file it never writes. Each test builds stores over files in a temporary folder,
 * writes through the setters, and then checks the file text or what a fresh store reads back.
 * Covered are exact round-trips of values, and two stores or two processes writing the same file
 * without losing each other's entries. Also covered are failures when the path is blocked,
 * owner-only permissions, recent-file slots limited to 1 through 9, and how the user and system
 * paths follow the environment.
 */
#include "frameWellCommon/desktop/ConfigStore.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFiles.h"

#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>
#include <wx/utils.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using RecentList = ConfigStore::RecentList;

class ConfigStoreTest : public ::testing::Test {
 protected:
  // The user and system files sit in different subfolders of the temporary folder, so a test can
  // see which one was written.
  std::string userFile() const { return m_dir.path() + "/config/Brightmoor Works/Framewell Professional3.conf"; }
  std::string systemFile() const { return m_dir.path() + "/etc/Brightmoor Works/Framewell Professional3.conf"; }
  // Each call gives a new store over the same two files; reading through a fresh store shows what
  // actually reached the disk.
  ConfigStore MakeStore() const { return ConfigStore(userFile(), systemFile()); }

  TestTempDir m_dir;
};

}  // namespace

TEST_F(ConfigStoreTest, WritesEveryEntryUnderItsOwnNameInTheUserFile) {
  ConfigStore store = MakeStore();
  ASSERT_TRUE(store.SetTmpDir("/home/u/tmp"));
  ASSERT_TRUE(store.SetSecretPhraseHex("0a1b2c3d4e5f"));
  ASSERT_TRUE(store.SetLastUpdateCheck("2024-03-05"));
  ASSERT_TRUE(store.SetRecentFile(RecentList::kSettingsFiles, 1, "/v/one.xml"));
  ASSERT_TRUE(store.SetRecentFile(RecentList::kBatchFiles, 9, "/b/nine.xml"));

  // General entries go under [General] and recent files go under one [Controls/...] group per
  // list, keyed by slot number, after an empty [Controls] header.
  EXPECT_EQ(ReadFileText(userFile()),
            "[General]\n"
            "tmpDir=/home/u/tmp\n"
            "ID=0a1b2c3d4e5f\n"
            "CFU=2024-03-05\n"
            "[Controls]\n"
            "[Controls/XMLEncodeFiles]\n"
            "1=/v/one.xml\n"
            "[Controls/XMLEncodeBatchFiles]\n"
            "9=/b/nine.xml\n");
  EXPECT_FALSE(FileExists(systemFile())) << "the system file is never written";
}

TEST_F(ConfigStoreTest, ReadsEntriesAnotherWriterPutInTheFile) {
  std::filesystem::create_directories(std::filesystem::path(userFile()).parent_path());
  WriteFileText(userFile(),
                "[General]\n"
                "tmpDir=/data/tmp\n"
                "ID=00ff\n"
                "CFU=2023-12-31\n"
                "[Controls/XMLEncodeFiles]\n"
                "1=/a.xml\n"
                "2=/b.xml\n"
                "[Controls/XMLEncodeBatchFiles]\n"
                "3=/c.xml\n");
  const ConfigStore store = MakeStore();
  EXPECT_EQ(store.TmpDir(), "/data/tmp");
  EXPECT_EQ(store.SecretPhraseHex(), "00ff");
  EXPECT_EQ(store.LastUpdateCheck(), "2023-12-31");
  EXPECT_EQ(store.RecentFile(RecentList::kSettingsFiles, 1), "/a.xml");
  EXPECT_EQ(store.RecentFile(RecentList::kSettingsFiles, 2), "/b.xml");
  // A slot with no entry reads as empty text.
  EXPECT_EQ(store.RecentFile(RecentList::kSettingsFiles, 3), "");
  EXPECT_EQ(store.RecentFile(RecentList::kBatchFiles, 3), "/c.xml");
  EXPECT_TRUE(store.IsRecentSlotTaken(RecentList::kSettingsFiles, 2));
  EXPECT_FALSE(store.IsRecentSlotTaken(RecentList::kSettingsFiles, 3));
  EXPECT_TRUE(store.HasSecretPhrase());
}

TEST_F(ConfigStoreTest, MissingFileReadsAsEmptyAndNothingTaken) {
  const ConfigStore store = MakeStore();
  EXPECT_EQ(store.TmpDir(), "");
  EXPECT_EQ(store.SecretPhraseHex(), "");
  EXPECT_EQ(store.LastUpdateCheck(), "");
  EXPECT_FALSE(store.HasSecretPhrase());
  // Every slot of both lists, from 1 to kRecentSlots, is free.
  for (int slot = 1; slot <= ConfigStore::kRecentSlots; ++slot) {
    EXPECT_FALSE(store.IsRecentSlotTaken(RecentList::kSettingsFiles, slot));
    EXPECT_FALSE(store.IsRecentSlotTaken(RecentList::kBatchFiles, slot));
  }
  EXPECT_FALSE(FileExists(userFile())) << "reading creates nothing";
}

TEST_F(ConfigStoreTest, ValuesReadBackExactlyAsWritten) {
  // Variables, backslashes, surrounding blanks, INI punctuation, quotes, empty text and non-ASCII
  // text must all come back unchanged, with no expansion or trimming.
  const std::vector<wxString> values{"$HOME/videos",
                                     "${XDG_DATA_HOME}",
                                     "C:\\dir\\sub\\",
                                     "  blanks around  ",
                                     "a=b;c#d [e]",
                                     "\"quoted\"",
                                     "",
                                     wxString::FromUTF8("é ü 動画"),
                                     "/Brightmoor Works/Framewell Professional3"};
  for (const wxString& value : values) {
    // The value is written and read through separate stores, so what is checked is the value as
    // stored in the file.
    ASSERT_TRUE(MakeStore().SetTmpDir(value)) << value;
    EXPECT_EQ(MakeStore().TmpDir(), value) << value;
  }
}

TEST_F(ConfigStoreTest, TwoStoresKeepEachOthersEntries) {
  // Two running copies of the program, each with its own store on the same file: none
  // may drop what the other wrote, whichever writes or goes last.
  auto first = std::make_unique<ConfigStore>(MakeStore());
  auto second = std::make_unique<ConfigStore>(MakeStore());
  ASSERT_TRUE(first->SetSecretPhraseHex("abcdef0123"));
  ASSERT_TRUE(second->SetRecentFile(RecentList::kSettingsFiles, 1, "/s/one.xml"));
  ASSERT_TRUE(first->SetTmpDir("/t"));
  ASSERT_TRUE(second->SetLastUpdateCheck("2024-01-01"));
  second.reset();
  first.reset();

  const ConfigStore reader = MakeStore();
  EXPECT_EQ(reader.SecretPhraseHex(), "abcdef0123");
  EXPECT_EQ(reader.RecentFile(RecentList::kSettingsFiles, 1), "/s/one.xml");
  EXPECT_EQ(reader.TmpDir(), "/t");
  EXPECT_EQ(reader.LastUpdateCheck(), "2024-01-01");
}

TEST_F(ConfigStoreTest, TwoProcessesWritingAtOnceLoseNoEntry) {
  // Each process rewrites its own list's nine slots many times over, at the same time as
  // the other: every write re-reads the file and replaces it, so without the lock one
  // process's file regularly overwrites the other's newer entries.
  constexpr int kRounds = 25;
  const auto writer = [this](RecentList list, const char* prefix) {
    ConfigStore store = MakeStore();
    bool ok = true;
    for (int round = 0; round < kRounds; ++round) {
      for (int slot = 1; slot <= ConfigStore::kRecentSlots; ++slot) {
        ok = store.SetRecentFile(list, slot, wxString::Format("%s-%d-%d", prefix, slot, round)) && ok;
      }
    }
    return ok;
  };
  pid_t children[2];
  const RecentList lists[2] = {RecentList::kSettingsFiles, RecentList::kBatchFiles};
  const char* prefixes[2] = {"single", "batch"};
  for (int i = 0; i < 2; ++i) {
    children[i] = fork();
    ASSERT_GE(children[i], 0);
    // Each child runs one writer and leaves through _exit, which skips the exit handlers and test
    // teardown it inherited from the parent.
    if (children[i] == 0) _exit(writer(lists[i], prefixes[i]) ? 0 : 1);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // An exit code of 1 means at least one SetRecentFile returned false in that child.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed in a writer process";
  }

  const ConfigStore reader = MakeStore();
  for (int i = 0; i < 2; ++i) {
    for (int slot = 1; slot <= ConfigStore::kRecentSlots; ++slot) {
      // Each slot must hold its own process's last-round value, the one with round kRounds - 1.
      EXPECT_EQ(reader.RecentFile(lists[i], slot), wxString::Format("%s-%d-%d", prefixes[i], slot, kRounds - 1))
          << prefixes[i] << " slot " << slot;
    }
  }
}

TEST_F(ConfigStoreTest, WriteThatCannotReachTheDiskReportsFailure) {
  // The configuration folder's place is taken by a regular file.
  WriteFileText(m_dir.file("config"), "not a folder");
  ConfigStore blocked = MakeStore();
  EXPECT_FALSE(blocked.SetTmpDir("/x"));
  EXPECT_FALSE(blocked.SetRecentFile(RecentList::kBatchFiles, 1, "/x.xml"));
  // The failed write leaves nothing behind that could be read back.
  EXPECT_EQ(blocked.TmpDir(), "");

  // The file's place is taken by a folder.
  TestTempDir other;
  std::filesystem::create_directories(other.path() + "/Framewell Professional3.conf");
  // Built directly with an empty system path, so only the user file is involved.
  ConfigStore folderInTheWay(other.path() + "/Framewell Professional3.conf", "");
  EXPECT_FALSE(folderInTheWay.SetLastUpdateCheck("2024-01-01"));
}

TEST_F(ConfigStoreTest, SystemFileFillsInWhatTheUserFileLacksAndIsNeverChanged) {
  std::filesystem::create_directories(std::filesystem::path(systemFile()).parent_path());
  // The system file sets tmpDir and CFU but no ID.
  const std::string systemText = "[General]\ntmpDir=/srv/tmp\nCFU=2020-01-01\n";
  WriteFileText(systemFile(), systemText);

  ConfigStore store = MakeStore();
  EXPECT_EQ(store.TmpDir(), "/srv/tmp");
  ASSERT_TRUE(store.SetTmpDir("/home/u/tmp"));
  EXPECT_EQ(store.TmpDir(), "/home/u/tmp");
  EXPECT_EQ(store.LastUpdateCheck(), "2020-01-01");
  EXPECT_EQ(ReadFileText(systemFile()), systemText);
  // The user file gets only the entry set through it, and no system value is copied into it.
  EXPECT_EQ(ReadFileText(userFile()), "[General]\ntmpDir=/home/u/tmp\n");
}

TEST_F(ConfigStoreTest, AGroupOfTheNameCountsAsTaken) {
  std::filesystem::create_directories(std::filesystem::path(userFile()).parent_path());
  // A group named like an entry, [General/ID] or a recent slot's group, counts as that entry being
  // present, while its value still reads as empty.
  WriteFileText(userFile(), "[General/ID]\nx=1\n[Controls/XMLEncodeBatchFiles/4]\ny=2\n");
  const ConfigStore store = MakeStore();
  EXPECT_TRUE(store.HasSecretPhrase());
  EXPECT_EQ(store.SecretPhraseHex(), "");
  EXPECT_TRUE(store.IsRecentSlotTaken(RecentList::kBatchFiles, 4));
  EXPECT_FALSE(store.IsRecentSlotTaken(RecentList::kSettingsFiles, 4));
}

TEST_F(ConfigStoreTest, RecentSlotsOutsideOneToNineAreNeitherReadNorWritten) {
  ConfigStore store = MakeStore();
  // 0 and 10 lie just outside the 1 to 9 range, and -1 covers negative slots.
  for (int slot : {-1, 0, 10}) {
    EXPECT_FALSE(store.SetRecentFile(RecentList::kSettingsFiles, slot, "/x.xml")) << slot;
    EXPECT_EQ(store.RecentFile(RecentList::kSettingsFiles, slot), "") << slot;
    EXPECT_FALSE(store.IsRecentSlotTaken(RecentList::kSettingsFiles, slot)) << slot;
  }
  // Rejected writes do not even create the file.
  EXPECT_FALSE(FileExists(userFile()));
}

TEST_F(ConfigStoreTest, FileIsReadableByItsOwnerOnly) {
  ASSERT_TRUE(MakeStore().SetSecretPhraseHex("0011"));
  struct stat info {};
  ASSERT_EQ(stat(userFile().c_str(), &info), 0);
  // Neither the group nor others have any permission bits.
  EXPECT_EQ(info.st_mode & 0077, 0u);
}

TEST_F(ConfigStoreTest, FileOthersCouldReadBecomesOwnerOnlyBeforeTheWriteAndKeepsItsEntries) {
  std::filesystem::create_directories(std::filesystem::path(userFile()).parent_path());
  WriteFileText(userFile(), "[General]\ntmpDir=/t\n");
  // Before the write, the group and others can read the file.
  ASSERT_EQ(chmod(userFile().c_str(), 0644), 0);

  ASSERT_TRUE(MakeStore().SetSecretPhraseHex("0011"));
  struct stat info {};
  ASSERT_EQ(stat(userFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The existing entry is kept, and the new one is added after it in the same group.
  EXPECT_EQ(ReadFileText(userFile()), "[General]\ntmpDir=/t\nID=0011\n");
}

TEST_F(ConfigStoreTest, UserFileFollowsXdgConfigHomeElseHomeConfig) {
  const std::string home = m_dir.path() + "/home";
  // HOME points into the temporary folder, so the fallback path is predictable.
  ScopedEnv homeVar("HOME", home.c_str());
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg/conf");
    EXPECT_EQ(ConfigStore::UserFilePath("Brightmoor Works", "Framewell Professional3"),
              "/xdg/conf/Brightmoor Works/Framewell Professional3.conf");
  }
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/conf");  // not absolute: ignored
    EXPECT_EQ(ConfigStore::UserFilePath("Brightmoor Works", "Framewell Professional3"),
              home + "/.config/Brightmoor Works/Framewell Professional3.conf");
  }
  {
    // With the variable unset, the fallback is HOME's .config folder, as with a relative value.
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(ConfigStore::UserFilePath("Brightmoor Works", "Framewell Professional3"),
              home + "/.config/Brightmoor Works/Framewell Professional3.conf");
  }
  // The system file sits under /etc/xdg.
  EXPECT_EQ(ConfigStore::SystemFilePath("Brightmoor Works", "Framewell Professional3"),
            "/etc/xdg/Brightmoor Works/Framewell Professional3.conf");
}
