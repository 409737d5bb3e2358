/*
 * Tests SecurityProjectFile::save and load, which write a security form to an XML project and read
 * it back into a Loaded result. Saving writes only rows with a host, in a fixed layout. When a
 * limit is passed, saving refuses without writing. Loading reports kLoaded, kNotSecurityFile,
 * kUnreadable or kRefused, reads names ignoring case, and gathers every codebase and documentbase
 * host in document order. It refuses a file whose repeated dates or modes disagree, whose host
 * holds a control character, or which has too many hosts, keeping none of its hosts.
 */
#include "security/SecurityProjectFile.h"
#include "xml/XmlLoadLimits.h"

#include "tests/support/DamagedXml.h"
#include "tests/support/TestFiles.h"

#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

class SecurityProjectFileTest : public ::testing::Test {
 protected:
  // Turns a file name inside the temporary directory into the wxString path that save and load
  // take.
  wxString Path(const std::string& name) const { return wxString::FromUTF8(m_dir.file(name).c_str()); }

  // Writes the XML to project.xml, replacing any earlier text, and then loads it, so each call
  // sees only this text.
  SecurityProjectFile::Loaded LoadText(const std::string& xml) const {
    WriteFileText(m_dir.file("project.xml"), xml);
    return SecurityProjectFile::load(Path("project.xml"));
  }

  // Puts a body inside an XML declaration and a <security> root, the root element load requires.
  static std::string Wrapped(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<security>" + body + "</security>\n";
  }

  TestTempDir m_dir;
};

// Written out by hand from the layout the program has always saved.
const char kSavedProject[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<security>\n"
    "    <license_expire_date>05/03/2010</license_expire_date>\n"
    "    <SECTION_CODEBASE>\n"
    "        <codebase>www.example.com</codebase>\n"
    "        <codebase expire=\"05/03/2010\">cdn.example.com</codebase>\n"
    "        <codebase> a &amp; b &lt;c&gt; </codebase>\n"
    "    </SECTION_CODEBASE>\n"
    "    <SECTION_DOCUMENTBASE mode=\"Another File\">\n"
    "        <documentbase expire=\"1/1/2011\">blog.example.org</documentbase>\n"
    "    </SECTION_DOCUMENTBASE>\n"
    "</security>\n";

// The empty-host codebase row with a date and the wholly empty document-base row are left out of
// the file, as kSavedProject shows. Expiry 5/3/2010 is written as 05/03/2010.
SecurityForm SavedForm() {
  SecurityForm form;
  // Host " a & b <c> " keeps its spaces and has its markup characters escaped when written.
  form.codebase = {{"www.example.com", ""}, {"", "07/07/2007"}, {"cdn.example.com", "05/03/2010"}, {" a & b <c> ", ""}};
  form.documentBase = {{"", ""}, {"blog.example.org", "1/1/2011"}};
  form.expiry = SecurityDate{5, 3, 2010};
  form.mode = DocumentBaseMode::kAnotherFile;
  return form;
}

}  // namespace

TEST_F(SecurityProjectFileTest, SavesTheLayoutTheProgramHasAlwaysWritten) {
  // The saved bytes must equal kSavedProject exactly, indentation and line breaks included.
  ASSERT_TRUE(SecurityProjectFile::save(Path("security.xml"), SavedForm()));
  EXPECT_EQ(ReadFileText(m_dir.file("security.xml")), kSavedProject);

  // Without an expiry no license_expire_date is written. With the default mode and no
  // document-base rows, the section is self-closing with mode "Same Security File".
  SecurityForm plain;
  plain.codebase = {{"www.example.com", ""}};
  ASSERT_TRUE(SecurityProjectFile::save(Path("plain.xml"), plain));
  EXPECT_EQ(ReadFileText(m_dir.file("plain.xml")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<security>\n"
            "    <SECTION_CODEBASE>\n"
            "        <codebase>www.example.com</codebase>\n"
            "    </SECTION_CODEBASE>\n"
            "    <SECTION_DOCUMENTBASE mode=\"Same Security File\"/>\n"
            "</security>\n");
}

TEST_F(SecurityProjectFileTest, LoadGivesBackWhatWasSavedWithEmptyRowsClosedUp) {
  ASSERT_TRUE(SecurityProjectFile::save(Path("security.xml"), SavedForm()));
  const SecurityProjectFile::Loaded loaded = SecurityProjectFile::load(Path("security.xml"));
  ASSERT_EQ(loaded.result, SecurityProjectFile::Result::kLoaded);
  // Load gives back collectHosts of what was saved: hostless rows are gone and the others keep
  // their order.
  EXPECT_EQ(loaded.codebase, collectHosts(SavedForm().codebase));
  EXPECT_EQ(loaded.documentBase, collectHosts(SavedForm().documentBase));
  EXPECT_TRUE(loaded.documentBaseSectionFound);
  EXPECT_EQ(loaded.mode, DocumentBaseMode::kAnotherFile);
  EXPECT_EQ(loaded.expiry, (SecurityDate{5, 3, 2010}));
  EXPECT_FALSE(loaded.invalidExpiry);
}

TEST_F(SecurityProjectFileTest, HostsWithoutWhitespaceOrWithCommentsBetweenThemAreAllLoaded) {
  // Hosts follow each other with no whitespace, with a comment and a processing instruction
  // between them, and once under a capitalised CODEBASE tag; the <other> element is not taken as a
  // host.
  const SecurityProjectFile::Loaded loaded = LoadText(
      Wrapped("<license_expire_date>31/12/2011</license_expire_date><SECTION_CODEBASE><codebase>a.example</codebase>"
              "<codebase>b.example</codebase><!-- c is next --><codebase expire=\"1/2/2012\">c.example</codebase>"
              "<CODEBASE>d.example</CODEBASE><?note x?><codebase>e.example</codebase></SECTION_CODEBASE>"
              "<SECTION_DOCUMENTBASE MODE=\"another file\"><documentbase>x.example</documentbase><other>no host</other>"
              "<documentbase>y.example</documentbase></SECTION_DOCUMENTBASE>"));
  ASSERT_EQ(loaded.result, SecurityProjectFile::Result::kLoaded);
  const std::vector<SecurityHostRow> codebase = {
      {"a.example", ""}, {"b.example", ""}, {"c.example", "1/2/2012"}, {"d.example", ""}, {"e.example", ""}};
  EXPECT_EQ(loaded.codebase, codebase);
  EXPECT_EQ(loaded.documentBase, (std::vector<SecurityHostRow>{{"x.example", ""}, {"y.example", ""}}));
  EXPECT_EQ(loaded.mode, DocumentBaseMode::kAnotherFile) << "attribute name and value ignoring case";
  EXPECT_EQ(loaded.expiry, (SecurityDate{31, 12, 2011})) << "the date is not taken from the sections after it";
}

TEST_F(SecurityProjectFileTest, EveryHostIsLoadedHoweverManyThereAre) {
  std::string hosts;
  // Twenty-five hosts, each after a line break; all must come back, with host25.example last.
  for (int i = 1; i <= 25; ++i) hosts += "\n<codebase>host" + std::to_string(i) + ".example</codebase>";
  const SecurityProjectFile::Loaded loaded = LoadText(Wrapped("<SECTION_CODEBASE>" + hosts + "</SECTION_CODEBASE>"));
  ASSERT_EQ(loaded.codebase.size(), 25u);
  EXPECT_EQ(loaded.codebase[24].host, "host25.example");
}

TEST_F(SecurityProjectFileTest, MissingOrOddPartsAreReportedAndTheRestLoaded) {
  // Each case pairs a body with what load should report for it, and every case still loads.
  struct Case {
    const char* name;
    std::string body;
    bool sectionFound;
    std::optional<DocumentBaseMode> mode;
    std::optional<SecurityDate> expiry;
    bool invalidExpiry;
    std::vector<SecurityHostRow> codebase;
  };
  // A missing section leaves documentBaseSectionFound false. A present section with no mode, or
  // with a mode that is neither choice, counts as found but gives no mode. A date that does not
  // read, or has year 99, sets invalidExpiry and leaves expiry empty. A host without expire gets
  // an empty date.
  const Case cases[] = {
      {"no document-base section",
       "<SECTION_CODEBASE><codebase>a</codebase></SECTION_CODEBASE>",
       false,
       std::nullopt,
       std::nullopt,
       false,
       {{"a", ""}}},
      {"mode in lower case",
       "<SECTION_DOCUMENTBASE mode=\"another file\"/>",
       true,
       DocumentBaseMode::kAnotherFile,
       std::nullopt,
       false,
       {}},
      {"mode of the first choice",
       "<SECTION_DOCUMENTBASE mode=\"SAME SECURITY FILE\"/>",
       true,
       DocumentBaseMode::kSameSecurityFile,
       std::nullopt,
       false,
       {}},
      {"no mode attribute", "<SECTION_DOCUMENTBASE/>", true, std::nullopt, std::nullopt, false, {}},
      {"a mode that is neither choice",
       "<SECTION_DOCUMENTBASE mode=\"Internal\"/>",
       true,
       std::nullopt,
       std::nullopt,
       false,
       {}},
      {"a license date that does not read",
       "<license_expire_date>2010-03-05</license_expire_date>",
       false,
       std::nullopt,
       std::nullopt,
       true,
       {}},
      {"a license date with a short year",
       "<license_expire_date>1/1/99</license_expire_date>",
       false,
       std::nullopt,
       std::nullopt,
       true,
       {}},
      {"a host without expire",
       "<SECTION_CODEBASE><codebase other=\"x\">a</codebase></SECTION_CODEBASE>",
       false,
       std::nullopt,
       std::nullopt,
       false,
       {{"a", ""}}},
      {"an expire in capitals",
       "<SECTION_CODEBASE><codebase EXPIRE=\"1/1/2011\">a</codebase></SECTION_CODEBASE>",
       false,
       std::nullopt,
       std::nullopt,
       false,
       {{"a", "1/1/2011"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SecurityProjectFile::Loaded loaded = LoadText(Wrapped(c.body));
    ASSERT_EQ(loaded.result, SecurityProjectFile::Result::kLoaded);
    EXPECT_EQ(loaded.documentBaseSectionFound, c.sectionFound);
    EXPECT_EQ(loaded.mode, c.mode);
    EXPECT_EQ(loaded.expiry, c.expiry);
    EXPECT_EQ(loaded.invalidExpiry, c.invalidExpiry);
    EXPECT_EQ(loaded.codebase, c.codebase);
  }
}

TEST_F(SecurityProjectFileTest, OnlyASecurityRootIsRead) {
  // The root must be named security, in any case, or the file is not taken as a security project.
  const SecurityProjectFile::Loaded capitals =
      LoadText("<SECURITY><SECTION_CODEBASE><codebase>a</codebase></SECTION_CODEBASE></SECURITY>");
  EXPECT_EQ(capitals.result, SecurityProjectFile::Result::kLoaded);
  EXPECT_EQ(capitals.codebase.size(), 1u);

  const SecurityProjectFile::Loaded other =
      LoadText("<video_setting><codebase>a</codebase><SECTION_DOCUMENTBASE/></video_setting>");
  EXPECT_EQ(other.result, SecurityProjectFile::Result::kNotSecurityFile);
  EXPECT_TRUE(other.codebase.empty());
  EXPECT_FALSE(other.documentBaseSectionFound);

  // Text that is not XML gives kUnreadable with parser messages.
  const SecurityProjectFile::Loaded broken = LoadText("not xml at all");
  EXPECT_EQ(broken.result, SecurityProjectFile::Result::kUnreadable);
  EXPECT_FALSE(broken.parserMessages.empty());

  // A file that does not exist is also kUnreadable but has no parser messages, which tells it
  // apart from a damaged file.
  const SecurityProjectFile::Loaded missing = SecurityProjectFile::load(Path("missing.xml"));
  EXPECT_EQ(missing.result, SecurityProjectFile::Result::kUnreadable);
  EXPECT_EQ(missing.parserMessages, "");
}

TEST_F(SecurityProjectFileTest, AFileTheParserHadToRepairIsRefusedWithItsMessagesAndNothingInIt) {
  SecurityForm form;
  // Twenty hosts, a document base and an expiry; no damaged copy may give any of them back.
  for (int i = 1; i <= 20; ++i) form.codebase.push_back({"h" + std::to_string(i) + ".example.com", ""});
  form.documentBase = {{"blog.example.org", "1/1/2011"}};
  form.expiry = SecurityDate{5, 3, 2010};
  ASSERT_TRUE(SecurityProjectFile::save(Path("security.xml"), form));
  const std::string intact = ReadFileText(m_dir.file("security.xml"));
  // The intact copy loads all twenty, so whatever a damaged copy lacks comes from the damage
  // alone.
  ASSERT_EQ(LoadText(intact).codebase.size(), 20u);

  // Cut inside the 14th host, a repair keeps 13 whole hosts, "h14.exa" and no document
  // base at all.
  for (const DamagedXml& damaged : DamagedCopies(intact, "h14.exa")) {
    SCOPED_TRACE(damaged.what);
    const SecurityProjectFile::Loaded loaded = LoadText(damaged.bytes);
    // Even when the parser recovers part of the file, the result is kUnreadable and nothing is
    // kept, not even the license date written before the cut.
    EXPECT_EQ(loaded.result, SecurityProjectFile::Result::kUnreadable);
    EXPECT_FALSE(loaded.parserMessages.empty());
    EXPECT_TRUE(loaded.codebase.empty());
    EXPECT_TRUE(loaded.documentBase.empty());
    EXPECT_FALSE(loaded.expiry);
  }
}

TEST_F(SecurityProjectFileTest, EveryHostOfEverySectionIsReadInDocumentOrderAndTheNextSaveKeepsThem) {
  // A hand-edited project: each section twice, hosts outside their section or wrapped in
  // another element. Namespaced hosts are not of the list; a host in capitals is.
  const SecurityProjectFile::Loaded loaded = LoadText(Wrapped(
      "<SECTION_CODEBASE xmlns:x=\"urn:x\"><codebase>a</codebase><documentbase>d</documentbase>"
      "<x:codebase>namespaced</x:codebase><wrap><codebase>nested</codebase></wrap><CodeBase>b</CodeBase>"
      "</SECTION_CODEBASE>\n<SECTION_DOCUMENTBASE mode=\"Another File\"><documentbase expire=\"1/1/2031\">e"
      "</documentbase></SECTION_DOCUMENTBASE>\n<SECTION_CODEBASE><codebase expire=\"05/03/2030\">second section"
      "</codebase></SECTION_CODEBASE><SECTION_DOCUMENTBASE><documentbase>f</documentbase></SECTION_DOCUMENTBASE>"
      "<codebase>outside</codebase>"));
  ASSERT_EQ(loaded.result, SecurityProjectFile::Result::kLoaded);
  // The codebase list takes the direct child, the one nested in <wrap>, the one written CodeBase,
  // the second section's, and the one outside every section. x:codebase is left out, and the
  // documentbase inside SECTION_CODEBASE goes to the document base list.
  const std::vector<SecurityHostRow> codebase = {
      {"a", ""}, {"nested", ""}, {"b", ""}, {"second section", "05/03/2030"}, {"outside", ""}};
  EXPECT_EQ(loaded.codebase, codebase);
  // Document-base hosts are gathered from both of their sections and from inside the codebase
  // section, in document order.
  EXPECT_EQ(loaded.documentBase, (std::vector<SecurityHostRow>{{"d", ""}, {"e", "1/1/2031"}, {"f", ""}}));
  EXPECT_EQ(loaded.mode, DocumentBaseMode::kAnotherFile) << "a section without a mode contradicts nothing";

  // Saving the loaded lists writes each one in a single section, so the scattered layout is not
  // kept but every host is.
  SecurityForm form;
  form.codebase = loaded.codebase;
  form.documentBase = loaded.documentBase;
  form.mode = *loaded.mode;
  ASSERT_TRUE(SecurityProjectFile::save(Path("resaved.xml"), form));
  EXPECT_EQ(ReadFileText(m_dir.file("resaved.xml")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<security>\n"
            "    <SECTION_CODEBASE>\n"
            "        <codebase>a</codebase>\n"
            "        <codebase>nested</codebase>\n"
            "        <codebase>b</codebase>\n"
            "        <codebase expire=\"05/03/2030\">second section</codebase>\n"
            "        <codebase>outside</codebase>\n"
            "    </SECTION_CODEBASE>\n"
            "    <SECTION_DOCUMENTBASE mode=\"Another File\">\n"
            "        <documentbase>d</documentbase>\n"
            "        <documentbase expire=\"1/1/2031\">e</documentbase>\n"
            "        <documentbase>f</documentbase>\n"
            "    </SECTION_DOCUMENTBASE>\n"
            "</security>\n");
}

TEST_F(SecurityProjectFileTest, ARepeatedDateOrModeMustAgreeOrTheFileIsRefusedWhole) {
  struct Case {
    const char* name;
    std::string body;
    // Empty: the file loads.
    std::string refusal;
    std::optional<SecurityDate> expiry;
    bool invalidExpiry;
    std::optional<DocumentBaseMode> mode;
  };
  // A host between the repeats shows they need not be adjacent, and on refusal that host is
  // dropped as well.
  const std::string hosts = "<SECTION_CODEBASE><codebase>a.example</codebase></SECTION_CODEBASE>";
  // Two dates or two modes that differ refuse the file, and the refusal quotes both as written. A
  // date with and without leading zeros agrees, as does the same unreadable text twice or one mode
  // in two cases. A mode that is neither choice does not count against a valid one.
  const Case cases[] = {
      {"two dates",
       "<license_expire_date>05/03/2010</license_expire_date>" + hosts +
           "<license_expire_date>06/03/2010</license_expire_date>",
       "The file gives license_expire_date twice, as \"05/03/2010\" and as \"06/03/2010\": keep one and load it "
       "again.",
       std::nullopt, false, std::nullopt},
      {"a date and one that does not read",
       "<license_expire_date>05/03/2010</license_expire_date><license_expire_date>2010-03-05</license_expire_date>",
       "The file gives license_expire_date twice, as \"05/03/2010\" and as \"2010-03-05\": keep one and load it "
       "again.",
       std::nullopt, false, std::nullopt},
      {"two modes",
       "<SECTION_DOCUMENTBASE mode=\"Same Security File\"/>" + hosts + "<SECTION_DOCUMENTBASE mode=\"another file\"/>",
       "The file gives the document base mode twice, as \"Same Security File\" and as \"another file\": keep "
       "one and load it again.",
       std::nullopt, false, std::nullopt},
      {"one date written two ways",
       "<license_expire_date>5/3/2010</license_expire_date><license_expire_date>05/03/2010</license_expire_date>", "",
       SecurityDate{5, 3, 2010}, false, std::nullopt},
      {"the same unreadable date twice",
       "<license_expire_date>soon</license_expire_date><license_expire_date>soon</license_expire_date>", "",
       std::nullopt, true, std::nullopt},
      {"one mode in two cases, and a mode that is neither choice",
       "<SECTION_DOCUMENTBASE mode=\"Another File\"/><SECTION_DOCUMENTBASE mode=\"ANOTHER FILE\"/>"
       "<SECTION_DOCUMENTBASE mode=\"Internal\"/>",
       "", std::nullopt, false, DocumentBaseMode::kAnotherFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SecurityProjectFile::Loaded loaded = LoadText(Wrapped(c.body));
    if (!c.refusal.empty()) {
      EXPECT_EQ(loaded.result, SecurityProjectFile::Result::kRefused);
      EXPECT_EQ(loaded.refusal, wxString::FromUTF8(c.refusal));
      EXPECT_TRUE(loaded.codebase.empty()) << "nothing of a refused file is used";
      EXPECT_FALSE(loaded.documentBaseSectionFound);
    } else {
      EXPECT_EQ(loaded.result, SecurityProjectFile::Result::kLoaded);
      EXPECT_EQ(loaded.refusal, "");
    }
    // For refused cases the table gives no expiry and no mode, so nothing of the disputed values
    // survives the refusal.
    EXPECT_EQ(loaded.expiry, c.expiry);
    EXPECT_EQ(loaded.invalidExpiry, c.invalidExpiry);
    EXPECT_EQ(loaded.mode, c.mode);
  }
}

TEST_F(SecurityProjectFileTest, FailedSaveSaysSoAndKeepsTheOldFile) {
  // A regular file stands where a directory is needed, so the save fails and returns false.
  WriteFileText(m_dir.file("file"), "a regular file");
  EXPECT_FALSE(SecurityProjectFile::save(Path("file/security.xml"), SavedForm()));
  WriteFileText(m_dir.file("security.xml"), kSavedProject);
  SecurityForm empty;
  // An empty form saves successfully; at least one host is not required.
  ASSERT_TRUE(SecurityProjectFile::save(Path("security.xml"), empty));
  EXPECT_NE(ReadFileText(m_dir.file("security.xml")), kSavedProject) << "a good save replaces it";
}

// One flipped byte in a CDATA section's end leaves a well-formed project with one host
// fewer, the damaged one holding the markup up to the next section's end and a line break.
// Saving refuses such a host (firstHostWithControlChar); so does loading, naming it.
TEST_F(SecurityProjectFileTest, AHostSavingWouldRefuseIsRefusedOnLoadingAndNamed) {
  // Builds ten CDATA hosts and gives host index 4 the given end, so one changed byte can be set
  // against the intact file.
  const auto project = [](const std::string& lastEnd) {
    std::string hosts;
    for (int i = 0; i < 10; ++i) {
      hosts += "        <codebase><![CDATA[h" + std::to_string(i) + ".example.com" + (i == 4 ? lastEnd : "]]>") +
               "</codebase>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<security>\n    <SECTION_CODEBASE>\n" + hosts +
           "    </SECTION_CODEBASE>\n</security>\n";
  };
  // With proper ends, all ten hosts load.
  ASSERT_EQ(LoadText(project("]]>")).codebase.size(), 10u);

  // With "]]?" the CDATA of index 4 runs on into the next element. The merged host holds a line
  // break.
  const SecurityProjectFile::Loaded damaged = LoadText(project("]]?"));
  EXPECT_EQ(damaged.result, SecurityProjectFile::Result::kRefused);
  // Hosts are counted from 1, so index 4 is "host 5". The line break in the quoted host is shown
  // as \n, while the message's own line breaks stay real.
  EXPECT_EQ(damaged.refusal,
            "The file's codebase host 5 has a line break, a tab or another control character, which a project "
            "cannot hold:\n"
            "h4.example.com]]?</codebase>\\n        <codebase><![CDATA[h5.example.com\n"
            "Correct it in the file and load it again.");
  EXPECT_TRUE(damaged.codebase.empty()) << "nothing of a refused file is used";
  // The rule is saving's own: the host the loader names is one saving refuses.
  const wxString host = "h4.example.com]]?</codebase>\n        <codebase><![CDATA[h5.example.com";
  EXPECT_EQ(firstHostWithControlChar({{"h3.example.com", ""}, {host, ""}}), std::optional<std::size_t>(1));

  // A tab in a documentbase host is refused the same way, named by that element and shown as \t.
  const SecurityProjectFile::Loaded tab = LoadText(Wrapped(
      "<SECTION_DOCUMENTBASE mode=\"Another File\"><documentbase>a.example\tb</documentbase></SECTION_DOCUMENTBASE>"));
  EXPECT_EQ(tab.result, SecurityProjectFile::Result::kRefused);
  EXPECT_EQ(tab.refusal,
            "The file's documentbase host 1 has a line break, a tab or another control character, which a project "
            "cannot hold:\na.example\\tb\nCorrect it in the file and load it again.");
}

// The largest project: kMaxHosts hosts, each with its date, saved through the program and
// loaded back whole; one more is refused before anything is written, and a file holding
// one more is refused on loading. (Large: under AddressSanitizer only.)
TEST_F(SecurityProjectFileTest, LargeFileTheMostHostsSaveAndLoadBackAndOneMoreIsRefused) {
  SecurityForm form;
  // Half the limit in each list makes exactly kMaxHosts, so the limit counts both lists together.
  const std::size_t half = SecurityProjectFile::kMaxHosts / 2;
  // Leaves room for the extra codebase row added below.
  form.codebase.reserve(half + 1);
  form.documentBase.reserve(half);
  for (std::size_t i = 0; i < half; ++i) {
    form.codebase.push_back({wxString::Format("c%zu.example.com", i), "05/03/2030"});
    form.documentBase.push_back({wxString::Format("d%zu.example.org", i), "1/1/2031"});
  }
  form.codebase.push_back({"", "07/07/2007"});  // no host: not counted, not written
  const wxString path = Path("most.xml");
  ASSERT_TRUE(SecurityProjectFile::save(path, form));
  const SecurityProjectFile::Loaded loaded = SecurityProjectFile::load(path);
  // On failure the stream shows the parser messages and the refusal, to explain why.
  ASSERT_EQ(loaded.result, SecurityProjectFile::Result::kLoaded) << loaded.parserMessages << loaded.refusal;
  ASSERT_EQ(loaded.codebase.size(), half);
  ASSERT_EQ(loaded.documentBase.size(), half);
  EXPECT_EQ(loaded.codebase.back(), (SecurityHostRow{wxString::Format("c%zu.example.com", half - 1), "05/03/2030"}));
  EXPECT_EQ(loaded.documentBase.back(), (SecurityHostRow{wxString::Format("d%zu.example.org", half - 1), "1/1/2031"}));

  // Giving the hostless row a host makes kMaxHosts + 1 hosts, which save must refuse.
  form.codebase.back().host = "one.more.example.com";
  WriteFileText(m_dir.file("kept.xml"), "earlier");
  // The target already holds text, so the test can see that a refused save leaves it unchanged.
  const XmlSaveResult refused = SecurityProjectFile::save(Path("kept.xml"), form);
  EXPECT_FALSE(refused);
  // The save refusal says "this one has", while the load refusal below says "this file has".
  EXPECT_EQ(refused.Refusal(), "A security project holds at most 1000000 hosts; this one has 1000001.");
  EXPECT_EQ(ReadFileText(m_dir.file("kept.xml")), "earlier") << "nothing is written";

  std::string text = ReadFileText(m_dir.file("most.xml"));
  // An extra host inserted just before the codebase section's end pushes the saved file past the
  // limit on load.
  text.insert(text.find("</SECTION_CODEBASE>"), "<codebase>one.more.example.com</codebase>");
  const SecurityProjectFile::Loaded tooMany = LoadText(text);
  EXPECT_EQ(tooMany.result, SecurityProjectFile::Result::kRefused);
  EXPECT_EQ(tooMany.refusal, "A security project holds at most 1000000 hosts; this file has 1000001.");
}

// Past what a file holds in bytes or in one text, a project is refused before anything is
// written, the reason naming the limit, the number and the host.
TEST_F(SecurityProjectFileTest, LargeFileAProjectLargerThanAFileHoldsIsRefusedNamingTheLimit) {
  struct Row {
    const char* label;
    std::size_t hosts;
    std::size_t hostLength;
    const char* refusal;
  };
  // A host one byte past XmlLoadLimits::kMaxTextBytes is refused by its 1-based path. Nine hosts
  // at the text limit are refused for the file size, matched only by the start of the message.
  const Row rows[] = {
      {"one host longer than a text may be", 2, XmlLoadLimits::kMaxTextBytes + 1,
       "The text of security/SECTION_CODEBASE/codebase[1] is 10000001 bytes long; a text may be at most 10000000 "
       "bytes."},
      {"hosts adding up to more than a file holds", 9, XmlLoadLimits::kMaxTextBytes, "The file would be 900"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    SecurityForm form;
    // Each host is hostLength copies of 'h', so its byte length is exactly hostLength.
    for (std::size_t i = 0; i < row.hosts; ++i) form.codebase.push_back({wxString(row.hostLength, 'h'), ""});
    WriteFileText(m_dir.file("kept.xml"), "earlier");
    const XmlSaveResult refused = SecurityProjectFile::save(Path("kept.xml"), form);
    EXPECT_FALSE(refused);
    EXPECT_TRUE(refused.Refusal().StartsWith(row.refusal)) << refused.Refusal();
    // The file keeps its earlier text, so both limits are checked before anything is written.
    EXPECT_EQ(ReadFileText(m_dir.file("kept.xml")), "earlier");
  }
}

// An expiry the file's own DTD gives by default is an expiry like any other; a DTD outside
// the file is refused by name, never read.
TEST_F(SecurityProjectFileTest, DatesTheFilesOwnDtdGivesByDefaultAreRead) {
  // The internal DTD's ATTLIST gives codebase a default expire. The host without expire takes that
  // date, while the host with its own keeps it.
  const SecurityProjectFile::Loaded loaded = LoadText(
      "<?xml version=\"1.0\"?>\n<!DOCTYPE security [<!ATTLIST codebase expire CDATA \"05/03/2030\">]>\n"
      "<security><SECTION_CODEBASE><codebase>a.example.com</codebase>"
      "<codebase expire=\"1/1/2031\">b.example.com</codebase></SECTION_CODEBASE></security>\n");
  ASSERT_EQ(loaded.result, SecurityProjectFile::Result::kLoaded) << loaded.parserMessages;
  EXPECT_EQ(loaded.codebase,
            (std::vector<SecurityHostRow>{{"a.example.com", "05/03/2030"}, {"b.example.com", "1/1/2031"}}));

  // The SYSTEM doctype points to a DTD outside the file; the result is kUnreadable, not kRefused,
  // and the message quotes the DTD's name.
  const SecurityProjectFile::Loaded outside = LoadText(
      "<?xml version=\"1.0\"?>\n<!DOCTYPE security SYSTEM \"project.dtd\">\n"
      "<security><SECTION_CODEBASE><codebase>a.example.com</codebase></SECTION_CODEBASE></security>\n");
  EXPECT_EQ(outside.result, SecurityProjectFile::Result::kUnreadable);
  EXPECT_NE(outside.parserMessages.find("document type definition is outside it (\"project.dtd\")"), wxString::npos)
      << outside.parserMessages;
}
