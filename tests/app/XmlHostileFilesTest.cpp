// Hostile files of every kind the program reads (single-video settings, batch settings,
// stream profiles, security project), each made at test time from a file the program wrote
// and read through that kind's own loader: a file that would swell the program, or that
// needs something from outside itself, is refused with the reason on the loader's own
// message path; a file within the limits reads as it says. Nothing outside a file is opened.
#include "app/core/BatchSettingsFile.h"
#include "app/core/SettingsFileFlow.h"
#include "app/core/StreamProfilesFile.h"
#include "app/core/VideoSettingsFile.h"
#include "security/SecurityProjectFile.h"
#include "tests/app/PrintWxString.h"
#include "tests/app/ScriptedPrompts.h"
#include "tests/support/TestFiles.h"
#include "xml/XmlLoadLimits.h"
#include "xml/XmlTreeNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Prompt = UserPrompts::Kind;
namespace L = XmlLoadLimits;

// Joins `times` copies of `text`, so 0 gives "". Reserving first avoids repeated regrowth for the
// million-copy strings below.
std::string Repeat(const std::string& text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// What a file holds besides the program's own content: declarations for a DOCTYPE, the
// spelling of the one text element the case is about (`%s` stands for its plain value),
// and elements nobody reads, put first below the root.
struct Hostile {
  // Put into the DOCTYPE's internal subset; when empty, no DOCTYPE is added.
  std::string declarations;
  // Only the first "%s" is replaced by the value, so "%s&e;" gives the value followed by one
  // reference.
  std::string spelled = "%s";
  // Inserted right after the root's start tag, so these become the root's first children.
  std::string unread;
};

// `saved` as the case spells it.
std::string Made(const std::string& saved, const std::string& element, const std::string& value,
                 const Hostile& hostile) {
  // The element exactly as the loader wrote it, for example
  // "<output>/videos/out/clip.fwf</output>".
  const std::string written = "<" + element + ">" + value + "</" + element + ">";
  const std::size_t at = saved.find(written);
  const std::size_t rootStart = saved.find('<', saved.find("?>"));
  // A case needs exactly one such element and a root tag after the XML declaration. Otherwise the
  // test fails and the file is left as saved.
  if (at == std::string::npos || saved.find(written, at + 1) != std::string::npos || rootStart == std::string::npos) {
    ADD_FAILURE() << "no single " << written << " in the file";
    return saved;
  }
  std::string spelled = hostile.spelled;
  const std::size_t mark = spelled.find("%s");
  if (mark != std::string::npos) spelled.replace(mark, 2, value);
  std::string bytes = saved;
  bytes.replace(at, written.size(), "<" + element + ">" + spelled + "</" + element + ">");
  // rootStart is still valid in `bytes`: the replaced element lies inside the root, after its
  // start tag. The first '>' after it closes that start tag.
  const std::size_t rootEnd = bytes.find('>', rootStart);
  bytes.insert(rootEnd + 1, hostile.unread);
  // The root's name runs to the first space, slash or '>', so `<root x="1">` gives "root".
  const std::string root = saved.substr(rootStart + 1, saved.find_first_of(" />", rootStart) - rootStart - 1);
  // The DOCTYPE is inserted last and right before the root, so offsets used above are not shifted
  // and the XML declaration stays first.
  if (!hostile.declarations.empty())
    bytes.insert(rootStart, "<!DOCTYPE " + root + " [" + hostile.declarations + "]>\n");
  return bytes;
}

class XmlHostileFilesTest : public ::testing::Test {
 protected:
  // Every prompt a case expected must have been shown by the end of the test.
  void TearDown() override { m_prompts.VerifyAllShown(); }

  TestTempDir m_dir;
  ScriptedPrompts m_prompts;
  ConfigStore m_config{m_dir.path() + "/config/user.conf", m_dir.path() + "/no-system-file.conf"};
  // Built from m_prompts and m_config, which must therefore be declared before it.
  SettingsFileFlow m_flow{m_prompts, m_config};
};

TEST_F(XmlHostileFilesTest, EveryKindRefusesWhatWouldSwellItOrComeFromOutsideAndSaysWhy) {
  // What reading a file gave: the value read, or the message the user got.
  struct Outcome {
    // Empty when the loader refused the file; a value that isn't the written one makes the case
    // fail.
    std::optional<wxString> value;
    wxString message;
  };
  struct Kind {
    const char* label;
    const char* file;
    const char* element;
    const char* value;
    std::function<XmlSaveResult(const wxString& path)> write;
    // Reads through the kind's loader; `refusal` is what its message must end with ("" when
    // the file must read).
    std::function<Outcome(const wxString& path, const std::string& refusal)> read;
  };
  // The settings flow tells the user in an error box.
  const auto flowRefusal = [&](const std::string& refusal) {
    // Only a refusal sets up an expected box. When the file must read, any box the flow shows is
    // unexpected and fails the test.
    if (!refusal.empty()) {
      m_prompts.ExpectStartingWith(Prompt::kError, "Error", "Couldn't parse the file you chose:\n")
          .EndingWith(wxString::FromUTF8(refusal.c_str()));
    }
  };
  const Kind kinds[] = {
      {"single-video settings", "settings.xml", "output", "/videos/out/clip.fwf",
       [](const wxString& path) {
         VideoSettings settings;
         settings.input = "/videos/clip.avi";
         settings.output = "/videos/out/clip.fwf";
         return VideoSettingsFile::save(path, settings);
       },
       [&](const wxString& path, const std::string& refusal) {
         flowRefusal(refusal);
         const std::optional<XmlTreeDocument> document = m_flow.readVideoSettings(path, nullptr);
         // Verified right after each read, so a missing box is reported under this case's trace.
         // The reason is checked through the box, which is why "refused" stands in as the message.
         m_prompts.VerifyAllShown();
         if (!document) return Outcome{std::nullopt, "refused"};
         return Outcome{VideoSettingsFile::read(document->GetRoot()).output, ""};
       }},
      {"batch settings", "batch.xml", "output", "/videos/out/clip.fwf",
       [](const wxString& path) {
         VideoSettings settings;
         settings.input = "/videos/clip.avi";
         settings.output = "/videos/out/clip.fwf";
         return BatchSettingsFile::save(path, {VideoSettingsFile::createDocument(settings)});
       },
       [&](const wxString& path, const std::string& refusal) {
         flowRefusal(refusal);
         const auto rows = m_flow.readBatchSettings(path, nullptr);
         m_prompts.VerifyAllShown();
         if (!rows) return Outcome{std::nullopt, "refused"};
         // Any row count but one comes back as a value such as "2 rows", which cannot match the
         // expected output.
         if (rows->size() != 1) return Outcome{wxString::Format("%zu rows", rows->size()), ""};
         return Outcome{VideoSettingsFile::read((*rows)[0].document.GetRoot()).output, ""};
       }},
      {"stream profiles", StreamProfilesFile::kFileName, "name", "Web 300k",
       [](const wxString& path) {
         StreamsTable::Rows rows;
         rows[0] = streamProfile{{"1", "Web 300k", "320", "240", "25", "256", "40"}};
         return StreamProfilesFile::Save(path, rows);
       },
       [](const wxString& path, const std::string&) {
         StreamsTable::Rows rows;
         wxString errors;
         if (StreamProfilesFile::Load(path, &rows, &errors) != StreamProfilesFile::Outcome::kLoaded) {
           return Outcome{std::nullopt, errors};
         }
         return Outcome{rows[0].cells[streamProfile::kName], ""};
       }},
      {"security project", "project.xml", "codebase", "cdn.example.com",
       [](const wxString& path) {
         SecurityForm form;
         form.codebase = {{"cdn.example.com", ""}};
         form.documentBase = {{"blog.example.org", ""}};
         return SecurityProjectFile::save(path, form);
       },
       [](const wxString& path, const std::string&) {
         const SecurityProjectFile::Loaded loaded = SecurityProjectFile::load(path);
         // Each result other than kLoaded becomes a refusal whose message carries the loader's own
         // text.
         switch (loaded.result) {
           case SecurityProjectFile::Result::kLoaded: break;
           case SecurityProjectFile::Result::kUnreadable: return Outcome{std::nullopt, loaded.parserMessages};
           case SecurityProjectFile::Result::kRefused: return Outcome{std::nullopt, loaded.refusal};
           case SecurityProjectFile::Result::kNotSecurityFile: return Outcome{std::nullopt, "not a security file"};
         }
         // A host count other than one comes back as "N hosts", so it fails the comparison.
         if (loaded.codebase.size() != 1) return Outcome{wxString::Format("%zu hosts", loaded.codebase.size()), ""};
         return Outcome{loaded.codebase[0].host, ""};
       }},
  };

  const std::string outside = m_dir.file("outside.txt");
  const std::string outsideDtd = m_dir.file("outside.dtd");
  WriteFileText(outside, "fetched.example.com");
  WriteFileText(outsideDtd, "<!ENTITY got \"fetched.example.com\">");
  // Both files are watched across every kind and case; the checks at the end require that neither
  // was ever opened.
  FileOpenWatch watch(outside);
  FileOpenWatch dtdWatch(outsideDtd);
  // Each reference to an entity of 50000 bytes adds 50000 bytes. The 21st reference passes 1048576
  // (21 × 50000 = 1050000), so 20000 or 50000 references are refused early.
  const std::string k50k(50000, '1');
  // 'a' holds 10000 bytes and 'b' holds 1000 references to it. A declaration of about 13 KB
  // therefore expands to 10000000 bytes for each use of &b;.
  const std::string tenMegabytes =
      "<!ENTITY a \"" + std::string(10000, 'o') + "\"><!ENTITY b \"" + Repeat("&a;", 1000) + "\">";
  const std::string nothingOutside = "; nothing outside a file is read, so the file is not loaded without it.";
  const std::string writeItOut = "; write the text out instead of through entities.";
  struct Case {
    const char* label;
    Hostile hostile;
    // What the refusal ends with; "" when the file reads (as the value it was written with).
    std::string refusal;
  };
  // All but the last case must be refused. In the last one, "%s" in its declarations becomes the
  // kind's value, so &v; reads as the value and &n; as nothing.
  const Case cases[] = {
      {"a 50 KB entity in an attribute of fifty thousand elements",
       {"<!ENTITY d \"" + k50k + "\">", "%s", Repeat("<pad a=\"&d;\"/>", 50000)},
       "the file's entities would add more than 1048576 bytes of text (each reference to 'd' adds 50000)" + writeItOut},
      {"twenty thousand references in an attribute nobody reads",
       {"<!ENTITY d \"" + k50k + "\">", "%s", "<pad a=\"" + Repeat("&d;", 20000) + "\"/>"},
       "the file's entities would add more than 1048576 bytes of text (each reference to 'd' adds 50000)" + writeItOut},
      {"a 13 KB file whose text stands for 10 MB",
       {tenMegabytes, "&b;", ""},
       "the file's entities would add more than 1048576 bytes of text (each reference to 'b' adds 10000000)" +
           writeItOut},
      {"one element with a million attributes",
       {"", "%s", "<pad" + Repeat(" a=\"\"", 1000000) + "/>"},
       "the element 'pad' has more than 100 attributes; this program writes at most one. The file is not read."},
      {"one entity referenced a million times",
       {"<!ENTITY e \"\">", "%s" + Repeat("&e;", 1000000), ""},
       "the file's entities would be referenced more than 100000 times (each reference to 'e' counts 1)" + writeItOut},
      {"a text longer than any the program writes",
       {"", "%s" + std::string(L::kMaxTextBytes, 'x'), ""},
       "a text is longer than 10000000 bytes."},
      {"a text from an outside entity",
       {"<!ENTITY h SYSTEM \"" + outside + "\">", "&h;", ""},
       "the file takes the entity 'h' from outside itself (\"" + outside + "\")" + nothingOutside},
      {"a text from a web address",
       {"<!ENTITY h SYSTEM \"http://hosts.example.net/h.txt\">", "&h;", ""},
       "the file takes the entity 'h' from outside itself (\"http://hosts.example.net/h.txt\")" + nothingOutside},
      {"a text from an XInclude",
       {"", "<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" href=\"" + outside + "\" parse=\"text\"/>", ""},
       "the file includes \"" + outside + "\" with XInclude" + nothingOutside},
      {"declarations an outside DTD would give",
       {"<!ENTITY % p SYSTEM \"" + outsideDtd + "\"> %p;", "&got;", ""},
       "the file takes declarations from outside itself (the parameter entity 'p', \"" + outsideDtd + "\")" +
           nothingOutside},
      {"own entities within the limits", {"<!ENTITY v \"%s\"><!ENTITY n \"\">", "&v;&n;", "<pad a=\"&n;&v;\"/>"}, ""},
  };

  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.label);
    const wxString path = m_dir.file(kind.file);
    // A kind that cannot even write its file stops here, since every case is built from that file.
    ASSERT_TRUE(kind.write(path));
    const std::string saved = ReadFileText(path.ToStdString());
    // Reading the untouched file with no refusal expected shows the loader works before any
    // hostile bytes are added.
    ASSERT_EQ(kind.read(path, "").value, wxString(kind.value)) << "as written";
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      // The case is copied, so putting this kind's value into its declarations leaves the next
      // kind's copy untouched.
      Hostile hostile = c.hostile;
      const std::size_t mark = hostile.declarations.find("%s");
      if (mark != std::string::npos) hostile.declarations.replace(mark, 2, kind.value);
      // Each case is built from the same saved bytes, so one case's changes never carry into the
      // next.
      WriteFileText(path.ToStdString(), Made(saved, kind.element, kind.value, hostile));
      const Outcome outcome = kind.read(path, c.refusal);
      if (c.refusal.empty()) {
        EXPECT_EQ(outcome.value, wxString(kind.value)) << outcome.message;
      } else {
        // The streamed value is only read when the check fails, that is, when a value is present.
        EXPECT_FALSE(outcome.value) << *outcome.value;
        // "refused" comes from the settings flow, whose reason was already checked through its
        // error box.
        EXPECT_TRUE(outcome.message == "refused" || outcome.message.EndsWith(wxString::FromUTF8(c.refusal.c_str())))
            << outcome.message;
      }
    }
  }
  // Checked once, after every kind and case has run.
  EXPECT_FALSE(watch.opened()) << "the outside file was read";
  EXPECT_FALSE(dtdWatch.opened()) << "the outside DTD was read";
}

}  // namespace
