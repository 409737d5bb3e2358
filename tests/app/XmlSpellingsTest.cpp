// The four XML files of the system as another tool or a hand edit may write them: well
// formed, with a text spelled as a CDATA section or through an entity the file declares.
// Each is written by the program, respelled on disk, and read through the program's own
// loader. A text that would come from outside the file refuses the file; the outside file
// is never opened.
#include "app/core/BatchSettingsFile.h"
#include "app/core/SettingsFileFlow.h"
#include "app/core/StreamProfilesFile.h"
#include "app/core/VideoSettingsFile.h"
#include "security/SecurityProjectFile.h"
#include "tests/app/PrintWxString.h"
#include "tests/app/ScriptedPrompts.h"
#include "tests/support/TestFiles.h"
#include "xml/XmlTreeNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// `saved` with a DOCTYPE holding `declarations` after its XML declaration, and the text of
// its one element `element` whose text is `value` spelled as `spelled`.
std::string Respelled(const std::string& saved, const std::string& element, const std::string& value,
                      const std::string& declarations, const std::string& spelled) {
  const std::string written = "<" + element + ">" + value + "</" + element + ">";
  const size_t at = saved.find(written);
  const size_t rootStart = saved.find('<', saved.find("?>"));
  if (at == std::string::npos || saved.find(written, at + 1) != std::string::npos || rootStart == std::string::npos) {
    ADD_FAILURE() << "no single " << written << " in the file";
    return saved;
  }
  std::string bytes = saved;
  bytes.replace(at, written.size(), "<" + element + ">" + spelled + "</" + element + ">");
  const std::string root = saved.substr(rootStart + 1, saved.find_first_of(" />", rootStart) - rootStart - 1);
  return bytes.insert(rootStart, "<!DOCTYPE " + root + " [" + declarations + "]>\n");
}

class XmlSpellingsTest : public ::testing::Test {
 protected:
  TestTempDir m_dir;
  ScriptedPrompts m_prompts;  // a file refused would show a box nobody expects
  ConfigStore m_config{m_dir.path() + "/config/user.conf", m_dir.path() + "/no-system-file.conf"};
  SettingsFileFlow m_flow{m_prompts, m_config};
};

TEST_F(XmlSpellingsTest, CdataAndTheFilesOwnEntitiesReadAsTheirTextAndNothingOutsideTheFileIsRead) {
  struct Kind {
    const char* label;
    const char* file;
    const char* element;
    const char* value;  // plain, so an entity may hold it
    std::function<XmlSaveResult(const wxString& path, const wxString& value)> write;
    // What the program reads at that place; "<refused>" when it refuses the file.
    std::function<wxString(const wxString& path)> read;
  };
  const auto settings = [](const wxString& input, bool secure) {
    VideoSettings s;
    s.input = input;
    s.output = "/out/x.fwf";
    s.secureVideo = secure;
    return s;
  };
  const Kind kinds[] = {
      {"single-video settings: a text", "settings.xml", "input", "intro.avi",
       [&](const wxString& path, const wxString& value) {
         return VideoSettingsFile::save(path, settings(value, true));
       },
       [&](const wxString& path) {
         const std::optional<XmlTreeDocument> document = m_flow.readVideoSettings(path, nullptr);
         return document ? VideoSettingsFile::read(document->GetRoot()).input : wxString("<refused>");
       }},
      {"single-video settings: a flag", "settings.xml", "secure_video", "true",
       [&](const wxString& path, const wxString&) { return VideoSettingsFile::save(path, settings("in.avi", true)); },
       [&](const wxString& path) {
         const std::optional<XmlTreeDocument> document = m_flow.readVideoSettings(path, nullptr);
         if (!document) return wxString("<refused>");
         return wxString(VideoSettingsFile::read(document->GetRoot()).secureVideo ? "true" : "false");
       }},
      {"batch settings: a row's input", "batch.xml", "input", "intro.avi",
       [&](const wxString& path, const wxString& value) {
         return BatchSettingsFile::save(path, {VideoSettingsFile::createDocument(settings(value, false))});
       },
       [&](const wxString& path) {
         const auto rows = m_flow.readBatchSettings(path, nullptr);
         if (!rows || rows->size() != 1) return wxString("<refused>");
         // The row's own document is what the "Video" page shows and the next save writes.
         const wxString shown = VideoSettingsFile::read((*rows)[0].document.GetRoot()).input;
         EXPECT_EQ((*rows)[0].input, shown);
         return shown;
       }},
      {"stream profiles: a stream's name", StreamProfilesFile::kFileName, "name", "Web 300k",
       [](const wxString& path, const wxString& value) {
         StreamsTable::Rows rows;
         rows[0] = streamProfile{{"1", value, "320", "240", "25", "256", "40"}};
         return StreamProfilesFile::Save(path, rows);
       },
       [](const wxString& path) {
         StreamsTable::Rows rows;
         wxString errors;
         if (StreamProfilesFile::Load(path, &rows, &errors) != StreamProfilesFile::Outcome::kLoaded) {
           return wxString("<refused>");
         }
         return rows[0].cells[streamProfile::kName];
       }},
      {"security project: a codebase host", "project.xml", "codebase", "cdn.example.com",
       [](const wxString& path, const wxString& value) {
         SecurityForm form;
         form.codebase = {{value, ""}};
         return SecurityProjectFile::save(path, form);
       },
       [](const wxString& path) {
         const SecurityProjectFile::Loaded loaded = SecurityProjectFile::load(path);
         if (loaded.result != SecurityProjectFile::Result::kLoaded) return wxString("<refused>");
         return loaded.codebase.empty() ? wxString() : loaded.codebase[0].host;
       }},
  };

  const std::string outside = m_dir.file("outside.txt");
  WriteFileText(outside, "FETCHED");
  FileOpenWatch watch(outside);
  struct Spelled {
    std::string declarations;  // the DOCTYPE's internal subset
    std::string text;          // the element's content
  };
  struct Spelling {
    const char* label;
    // The value, given in two halves, spelled.
    std::function<Spelled(const std::string& head, const std::string& tail)> spell;
    // A file that needs what an outside entity holds is refused rather than read without it.
    bool refused;
  };
  const Spelling spellings[] = {
      {"a CDATA section",
       [](const std::string& head, const std::string& tail) {
         return Spelled{"", "<![CDATA[" + head + tail + "]]>"};
       },
       false},
      {"a CDATA section and text",
       [](const std::string& head, const std::string& tail) {
         return Spelled{"", "<![CDATA[" + head + "]]>" + tail};
       },
       false},
      {"an internal entity and text",
       [](const std::string& head, const std::string& tail) {
         return Spelled{"<!ENTITY v \"" + head + "\">", "&v;" + tail};
       },
       false},
      {"an external entity declared but not used",
       [&](const std::string& head, const std::string& tail) {
         return Spelled{"<!ENTITY outside SYSTEM \"" + outside + "\">", head + tail};
       },
       false},
      {"an external entity after the text",
       [&](const std::string& head, const std::string& tail) {
         return Spelled{"<!ENTITY outside SYSTEM \"" + outside + "\">", head + tail + "&outside;"};
       },
       true},
  };

  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.label);
    const std::string value = kind.value;
    const std::string head = value.substr(0, value.size() / 2);
    const std::string tail = value.substr(value.size() / 2);
    const wxString path = m_dir.file(kind.file);
    ASSERT_TRUE(kind.write(path, value));
    const std::string saved = ReadFileText(path.ToStdString());
    ASSERT_EQ(kind.read(path), value) << "as written";
    for (const Spelling& spelling : spellings) {
      SCOPED_TRACE(spelling.label);
      const Spelled spelled = spelling.spell(head, tail);
      WriteFileText(path.ToStdString(), Respelled(saved, kind.element, value, spelled.declarations, spelled.text));
      if (spelling.refused) {
        // The settings flow says why in a box (XmlHostileFilesTest reads every kind's reason).
        if (std::string(kind.file) == "settings.xml" || std::string(kind.file) == "batch.xml") {
          m_prompts.ExpectStartingWith(UserPrompts::Kind::kError, "Error", "Couldn't parse the file you chose:\n")
              .EndingWith("nothing outside a file is read, so the file is not loaded without it.");
        }
        EXPECT_EQ(kind.read(path), "<refused>");
        m_prompts.VerifyAllShown();
      } else {
        EXPECT_EQ(kind.read(path), value);
      }
    }
  }
  EXPECT_FALSE(watch.opened()) << "the external entity's file was read";
}

}  // namespace
