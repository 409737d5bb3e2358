// Each file kind's maximum, kept by its writer and its loader alike, through the program's
// own calls: a form at the maximum saves and loads back as it was; a form past it is
// refused before anything is written, the user told the limit and the number (or the
// field) on the usual message path; and nothing is changed silently on the way.
// The tests named LargeFile run under AddressSanitizer only (the label "large").
#include "app/core/BatchSettingsFile.h"
#include "app/core/SettingsFileFlow.h"
#include "app/core/StreamProfilesFile.h"
#include "app/core/VideoSettingsFile.h"
#include "tests/app/PrintWxString.h"
#include "tests/app/ScriptedPrompts.h"
#include "tests/app/VideoSettingsSamples.h"
#include "tests/support/TestFiles.h"
#include "xml/XmlLoadLimits.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Kind = SettingsFileFlow::Kind;
using Prompt = UserPrompts::Kind;
namespace L = XmlLoadLimits;

const char kNotSaved[] = "File could not be correctly saved !!!\n";

// A form with every stream row named: the most elements a row holds.
VideoSettings FullestSettings() {
  VideoSettings s = FullVideoSettings();
  for (int row = 0; row < StreamsTable::kRows; ++row) {
    for (int column = 0; column < streamProfile::kColumnCount; ++column) {
      s.streams[row].cells[column] = wxString::Format("%d", 10 * row + column + 1);
    }
  }
  return s;
}

class FileMaximaTest : public ::testing::Test {
 protected:
  void TearDown() override { m_prompts.VerifyAllShown(); }
  wxString Path(const char* name) const { return wxString::FromUTF8(m_dir.file(name).c_str()); }

  TestTempDir m_dir;
  ScriptedPrompts m_prompts;
  ConfigStore m_config{m_dir.path() + "/config/user.conf", m_dir.path() + "/no-system-file.conf"};
  SettingsFileFlow m_flow{m_prompts, m_config};
};

TEST_F(FileMaximaTest, LargeFileABatchOfTheMostRowsSavesAndLoadsBackAndOneMoreIsRefused) {
  const XmlTreeDocument row = VideoSettingsFile::createDocument(FullestSettings());
  std::vector<XmlTreeDocument> rows(BatchSettingsFile::kMaxRows, row);
  const wxString path = Path("most.xml");
  ASSERT_TRUE(m_flow.write(Kind::kBatchSettings, path,
                           [&](const wxString& file) { return BatchSettingsFile::save(file, rows); }));
  const std::optional<std::vector<BatchSettingsFile::Row>> loaded = m_flow.readBatchSettings(path, nullptr);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->size(), BatchSettingsFile::kMaxRows);
  EXPECT_EQ(VideoSettingsFile::read(loaded->back().document.GetRoot()), FullestSettings());

  rows.push_back(row);
  WriteFileText(m_dir.file("kept.xml"), "earlier");
  m_prompts.Expect(Prompt::kError, "Error",
                   wxString(kNotSaved) + "A batch settings file holds at most 10000 rows; this batch has 10001.");
  EXPECT_FALSE(m_flow.write(Kind::kBatchSettings, Path("kept.xml"),
                            [&](const wxString& file) { return BatchSettingsFile::save(file, rows); }));
  EXPECT_EQ(ReadFileText(m_dir.file("kept.xml")), "earlier") << "nothing is written";

  std::string text = ReadFileText(m_dir.file("most.xml"));
  text.insert(text.rfind("</batch_videos_settings>"), "<video_setting/>");
  WriteFileText(m_dir.file("more.xml"), text);
  m_prompts.Expect(Prompt::kError, "Error",
                   "Couldn't parse the file you chose:\nA batch settings file holds at most 10000 rows; this file has "
                   "10001.");
  EXPECT_FALSE(m_flow.readBatchSettings(Path("more.xml"), nullptr));
}

TEST_F(FileMaximaTest, LargeFileATextOfTheMostBytesSavesAndLoadsBackAndOneMoreIsRefused) {
  VideoSettings settings = FullVideoSettings();
  settings.input = wxString(L::kMaxTextBytes, 'i');
  const wxString path = Path("settings.xml");
  ASSERT_TRUE(m_flow.write(Kind::kVideoSettings, path,
                           [&](const wxString& file) { return VideoSettingsFile::save(file, settings); }));
  const std::optional<XmlTreeDocument> loaded = m_flow.readVideoSettings(path, nullptr);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(VideoSettingsFile::read(loaded->GetRoot()).input == settings.input);

  settings.output = wxString(L::kMaxTextBytes + 1, 'o');
  m_prompts.Expect(Prompt::kError, "Error",
                   wxString(kNotSaved) +
                       "The text of video_setting/VIDEO/output is 10000001 bytes long; a text may be at most 10000000 "
                       "bytes.");
  EXPECT_FALSE(m_flow.write(Kind::kVideoSettings, path,
                            [&](const wxString& file) { return VideoSettingsFile::save(file, settings); }));
  EXPECT_EQ(VideoSettingsFile::read(m_flow.readVideoSettings(path, nullptr)->GetRoot()).input.length(),
            L::kMaxTextBytes)
      << "the file saved before is kept";
}

// A character XML 1.0 cannot hold is never dropped on the way to the file: the save is
// refused, naming the field, and what loads back is what was saved before.
TEST_F(FileMaximaTest, ACharacterAFileCannotHoldIsRefusedOnSaveNamingTheField) {
  VideoSettings settings = FullVideoSettings();
  settings.input += wxUniChar(0x1B);
  m_prompts.Expect(Prompt::kError, "Error",
                   wxString(kNotSaved) +
                       "The text of video_setting/VIDEO/input holds the character U+001B, which an XML file cannot "
                       "hold; remove it and save again.");
  EXPECT_FALSE(m_flow.write(Kind::kVideoSettings, Path("settings.xml"),
                            [&](const wxString& file) { return VideoSettingsFile::save(file, settings); }));
  EXPECT_FALSE(wxFileExists(Path("settings.xml")));

  m_prompts.Expect(Prompt::kError, "Error",
                   wxString(kNotSaved) +
                       "The text of batch_videos_settings/video_setting[2]/VIDEO/input holds the character U+001B, "
                       "which an XML file cannot hold; remove it and save again.");
  EXPECT_FALSE(m_flow.write(Kind::kBatchSettings, Path("batch.xml"), [&](const wxString& file) {
    return BatchSettingsFile::save(
        file, {VideoSettingsFile::createDocument(FullVideoSettings()), VideoSettingsFile::createDocument(settings)});
  }));

  StreamsTable::Rows profiles = FullestSettings().streams;
  profiles[1].cells[streamProfile::kName] += wxUniChar(0xFFFE);
  const XmlSaveResult saved = StreamProfilesFile::Save(Path("default_streams.xml"), profiles);
  EXPECT_FALSE(saved);
  EXPECT_EQ(saved.Refusal(),
            "The text of video_setting/STREAMS/STREAM[2]/name holds the character U+FFFE, which an XML file cannot "
            "hold; remove it and save again.");
  EXPECT_FALSE(wxFileExists(Path("default_streams.xml")));
}

}  // namespace
