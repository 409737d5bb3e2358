/*
 * Drives SettingsFileFlow, which saves and reads video and batch settings files, through a
 * ScriptedPrompts script and a ConfigStore kept in a temporary folder. The parameterised tests run
 * once per kind, each with the chooser message and the recent list that kind uses. A writer
 * callback stands in for the file contents and records every path it is given, and the flow's
 * recent-changed callback records which list changed, so a test can tell a newly remembered file
 * from a plain rewrite. The read tests cover choosing a file, refusing unreadable or wrong-kind
 * files, and remembering the file read.
 */
#include "app/core/SettingsFileFlow.h"

#include "app/core/VideoSettingsFile.h"
#include "app/core/recentList.h"
#include "tests/app/PrintWxString.h"
#include "tests/app/ScriptedPrompts.h"
#include "tests/support/TestFiles.h"
#include "xml/XmlTreeNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = SettingsFileFlow::Kind;
using Prompt = UserPrompts::Kind;

// One kind's expected chooser message and the recent list its saves should add to.
struct KindCase {
  Kind kind;
  const char* title;
  ConfigStore::RecentList list;
};
const KindCase kKinds[] = {
    {Kind::kVideoSettings, "Save XML VIDEO SETTING file as...", ConfigStore::RecentList::kSettingsFiles},
    {Kind::kBatchSettings, "Save XML BATCH SETTING file as...", ConfigStore::RecentList::kBatchFiles},
};

class SettingsFileFlowTest : public ::testing::TestWithParam<KindCase> {
 protected:
  void SetUp() override {
    // Every list the flow reports as changed is appended, so the count shows how many saves added
    // a recent entry.
    m_flow.setRecentChanged([this](ConfigStore::RecentList list) { m_changed.push_back(list); });
  }
  // Reports unmet prompts at the end of each test, before the fixture members are destroyed.
  void TearDown() override { m_prompts.VerifyAllShown(); }

  // A writer that records where it wrote, writing a small file there (or failing).
  SettingsFileFlow::Writer Writer(bool succeeds = true) {
    // The path is recorded even when the write fails, so a failed save still shows as attempted; a
    // successful write leaves a real file, which makes a later Save As to it ask about
    // overwriting.
    return [this, succeeds](const wxString& path) {
      m_written.push_back(path);
      if (succeeds) WriteFileText(path.ToStdString(), "<video_setting/>");
      return succeeds;
    };
  }
  // Slot 1 holds the newest entry of this kind's list.
  wxString Recent(int slot) { return m_config.RecentFile(GetParam().list, slot); }

  TestTempDir m_dir;
  ScriptedPrompts m_prompts;
  // Declared after m_dir, so the temporary folder exists when the config is built from it; the
  // system file named here is never created.
  ConfigStore m_config{m_dir.path() + "/config/user.conf", m_dir.path() + "/no-system-file.conf"};
  // Needs m_prompts and m_config already built, which their earlier declaration ensures.
  SettingsFileFlow m_flow{m_prompts, m_config};
  std::vector<wxString> m_written;
  std::vector<ConfigStore::RecentList> m_changed;
};

TEST_P(SettingsFileFlowTest, SaveAsAddsTheExtensionWritesThenRemembersTheFileAndMakesItTheNewestRecentEntry) {
  const KindCase& c = GetParam();
  // No file saved yet: Save asks, offering the output's file name.
  m_prompts.Expect(Prompt::kChooseFile, "", c.title).Choose(m_dir.file("clip"));
  EXPECT_TRUE(m_flow.save(c.kind, "/videos/out/clip.fwf", Writer(), nullptr));
  m_prompts.VerifyAllShown();
  // The offered name is the output path's file name, clip.fwf, with its extension replaced by
  // ".xml".
  EXPECT_EQ(m_prompts.lastFileChoice().fileName, "clip.xml");
  EXPECT_EQ(m_prompts.lastFileChoice().wildcard, "XML files|*.xml|All files|*.*");
  const wxString file = m_dir.file("clip.xml");
  EXPECT_EQ(m_written, std::vector<wxString>{file});
  EXPECT_EQ(m_flow.lastFileName(c.kind), file);
  EXPECT_EQ(Recent(1), file);
  EXPECT_EQ(m_changed, std::vector<ConfigStore::RecentList>{c.list});
  const Kind other = c.kind == Kind::kVideoSettings ? Kind::kBatchSettings : Kind::kVideoSettings;
  EXPECT_EQ(m_flow.lastFileName(other), "") << "each kind has its own file";

  // Save now writes there without asking and leaves the recent list alone.
  EXPECT_TRUE(m_flow.save(c.kind, "/videos/out/other.fwf", Writer(), nullptr));
  EXPECT_EQ(m_written.back(), file);
  EXPECT_EQ(m_changed.size(), 1u);

  // Save As offers the file last saved; replacing it is asked first.
  m_prompts.Expect(Prompt::kChooseFile, "", c.title).Choose(file);
  m_prompts
      .Expect(Prompt::kQuestion, "Confirm", "File '" + file + "' already exists, do you really want to overwrite it?")
      .Answer(true);
  EXPECT_TRUE(m_flow.saveAs(c.kind, "/videos/out/other.fwf", Writer(), nullptr));
  m_prompts.VerifyAllShown();
  EXPECT_EQ(m_prompts.lastFileChoice().fileName, "clip.xml");
  EXPECT_EQ(m_prompts.lastFileChoice().directory, m_dir.path());
  // The second save puts the same path in slot 1 and pushes the first entry down to slot 2.
  EXPECT_EQ(Recent(2), file) << "saving the same path twice gives two entries";
}

TEST_P(SettingsFileFlowTest, ACancelAKeptFileARefusedNameOrAFailedWriteChangesNothing) {
  const KindCase& c = GetParam();
  // An existing file, so choosing "kept", which becomes kept.xml, raises the overwrite question.
  WriteFileText(m_dir.file("kept.xml"), "kept");
  // Five boxes for the three Save As calls below, consumed in order: a cancelled chooser; a
  // chooser then a declined overwrite; a chooser then the refusal of a name with parentheses.
  m_prompts.Expect(Prompt::kChooseFile, "", c.title).Choose("");
  m_prompts.Expect(Prompt::kChooseFile, "", c.title).Choose(m_dir.file("kept"));
  m_prompts
      .Expect(Prompt::kQuestion, "Confirm",
              "File '" + m_dir.file("kept.xml") + "' already exists, do you really want to overwrite it?")
      .Answer(false);
  m_prompts.Expect(Prompt::kChooseFile, "", c.title).Choose(m_dir.file("a(1).xml"));
  m_prompts.Expect(Prompt::kPlain, "Message", "File Setting Name contains illegal characters");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(m_flow.saveAs(c.kind, "", Writer(), nullptr));
  EXPECT_TRUE(m_written.empty());

  m_prompts.Expect(Prompt::kChooseFile, "", c.title).Choose(m_dir.file("fails.xml"));
  m_prompts.Expect(Prompt::kError, "Error", "File could not be correctly saved !!!");
  // The writer is called and fails, so the path is recorded but no file is remembered and no
  // recent entry is added.
  EXPECT_FALSE(m_flow.saveAs(c.kind, "", Writer(false), nullptr));
  m_prompts.VerifyAllShown();
  EXPECT_EQ(m_written, std::vector<wxString>{m_dir.file("fails.xml")});
  // The declined overwrite left the existing file's contents as they were.
  EXPECT_EQ(ReadFileText(m_dir.file("kept.xml")), "kept");
  EXPECT_EQ(m_flow.lastFileName(c.kind), "");
  EXPECT_EQ(Recent(1), "");
  EXPECT_TRUE(m_changed.empty());
}

INSTANTIATE_TEST_SUITE_P(BothKinds, SettingsFileFlowTest, ::testing::ValuesIn(kKinds));

class SettingsFileReadTest : public ::testing::Test {
 protected:
  void TearDown() override { m_prompts.VerifyAllShown(); }

  TestTempDir m_dir;
  ScriptedPrompts m_prompts;
  ConfigStore m_config{m_dir.path() + "/config/user.conf", m_dir.path() + "/no-system-file.conf"};
  SettingsFileFlow m_flow{m_prompts, m_config};
};

TEST_F(SettingsFileReadTest, AFileThatCannotBeReadOrIsOfTheOtherKindIsRefusedAndNotRemembered) {
  WriteFileText(m_dir.file("broken.xml"), "<video_setting><VIDEO>");
  WriteFileText(m_dir.file("batch.xml"), "<batch_videos_settings><video_setting/></batch_videos_settings>");
  WriteFileText(m_dir.file("single.xml"), "<video_setting/>");

  // An empty path makes the read ask with a chooser; cancelling it gives no result.
  m_prompts.Expect(Prompt::kChooseFile, "", "Load XML file as...").Choose("");
  EXPECT_FALSE(m_flow.readVideoSettings("", nullptr));
  // A missing file gets the parse error with nothing after the newline, while the broken file next
  // gets more text after it, so only a prefix is checked there.
  m_prompts.Expect(Prompt::kError, "Error", "Couldn't parse the file you chose:\n");
  EXPECT_FALSE(m_flow.readVideoSettings(m_dir.file("missing.xml"), nullptr));
  m_prompts.ExpectStartingWith(Prompt::kError, "Error", "Couldn't parse the file you chose:\n");
  EXPECT_FALSE(m_flow.readVideoSettings(m_dir.file("broken.xml"), nullptr));
  // The batch file is valid XML of the wrong kind, which gets a plain message instead of an error
  // box.
  m_prompts.Expect(Prompt::kPlain, "Message", "Loaded file is not a video setting file");
  EXPECT_FALSE(m_flow.readVideoSettings(m_dir.file("batch.xml"), nullptr));
  m_prompts.ExpectStartingWith(Prompt::kError, "Error", "Couldn't parse the file you chose:\n");
  EXPECT_FALSE(m_flow.readBatchSettings(m_dir.file("broken.xml"), nullptr));
  m_prompts.Expect(Prompt::kPlain, "Message", "Loaded file is not a batch setting file");
  EXPECT_FALSE(m_flow.readBatchSettings(m_dir.file("single.xml"), nullptr));
  m_prompts.VerifyAllShown();
  EXPECT_EQ(m_flow.lastFileName(Kind::kVideoSettings), "");
  EXPECT_EQ(m_flow.lastFileName(Kind::kBatchSettings), "");
}

TEST_F(SettingsFileReadTest, AFileReadBecomesTheFileSaveWritesTo) {
  VideoSettings row;
  row.input = "/videos/a.avi";
  ASSERT_TRUE(VideoSettingsFile::save(m_dir.file("single.xml"), row));
  WriteFileText(m_dir.file("batch.xml"),
                "<batch_videos_settings><video_setting><VIDEO><input>/videos/b.avi</input></VIDEO></video_setting>"
                "</batch_videos_settings>");

  m_prompts.Expect(Prompt::kChooseFile, "", "Load XML file as...").Choose(m_dir.file("single.xml"));
  // The chooser's path is read and parsed; the returned document's root is what
  // VideoSettingsFile::read takes.
  const std::optional<XmlTreeDocument> single = m_flow.readVideoSettings("", nullptr);
  ASSERT_TRUE(single);
  EXPECT_EQ(VideoSettingsFile::read(single->GetRoot()).input, "/videos/a.avi");
  EXPECT_EQ(m_flow.lastFileName(Kind::kVideoSettings), m_dir.file("single.xml"));

  // A path given directly skips the chooser; the batch read yields one row for each video_setting
  // element in the file.
  const auto rows = m_flow.readBatchSettings(m_dir.file("batch.xml"), nullptr);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].input, "/videos/b.avi");
  EXPECT_EQ(m_flow.lastFileName(Kind::kBatchSettings), m_dir.file("batch.xml"));
  EXPECT_EQ(m_config.RecentFile(ConfigStore::RecentList::kBatchFiles, 1), "") << "reading adds no recent entry";
}

}  // namespace
