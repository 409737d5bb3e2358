/*
 * Exercises XmlTreeDocument's load and save paths against real files in a per-test temporary
 * directory. Each test checks the returned flag, the error text handed back through the wxString
 * pointer, the exact saved bytes, or libxml2's global state afterwards. The fixture records
 * RecordingLog's Serious() value in SetUp and requires it unchanged in TearDown, so a test also
 * fails if the document layer logged through that channel. Settings() builds the tree whose UTF-8
 * save with flags 3 and indent 4 must equal kGolden, and several tests reuse both. Heap checks
 * compare LibxmlHeapProbe::Live() before and after loads to show which libxml2 documents are
 * freed.
 */
#include <gtest/gtest.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/resource.h>
#include <wx/mstream.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "tests/xml/FailingOutputStream.h"
#include "tests/xml/LibxmlHeapProbe.h"
#include "tests/xml/RecordingLog.h"
#include "tests/xml/XmlTestDocuments.h"
#include "xml/XmlHelpers.h"
#include "xml/XmlTreeDocument.h"
#include "xml/XmlTreeNamespace.h"
#include "xml/XmlTreeNode.h"
#include "xml/XmlTreeProperty.h"

namespace {

// Byte-for-byte conversions with no encoding step, so tests can write invalid UTF-8 such as \xE9
// and compare saved output exactly.
std::vector<std::uint8_t> Bytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }
std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Saves into memory and returns the bytes. A negative SaveStream result is recorded as a test
// failure, but whatever was written is still returned. The defaults are the golden file's flags 3
// and indent 4.
std::string SavedBytes(const XmlTreeDocument& doc, int flags = 3, int indent = 4) {
  wxMemoryOutputStream out;
  EXPECT_GE(doc.SaveStream(out, "UTF-8", flags, indent), 0);
  // The string is sized to GetLength() first because CopyTo writes into existing storage.
  std::string bytes(out.GetLength(), '\0');
  out.CopyTo(&bytes[0], bytes.size());
  return bytes;
}

class XmlTreeDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override { m_serious = RecordingLog::Instance().Serious(); }
  void TearDown() override { EXPECT_EQ(m_serious, RecordingLog::Instance().Serious()) << "the layer logged"; }

  // A settings-like document as the application builds it.
  static XmlTreeDocument Settings() {
    XmlTreeDocument doc;
    XmlTreeNode root = NewRoot(doc, "video_setting");
    XmlTreeNode video;
    // The root is the parent and the empty namespace, property and sibling are passed, so VIDEO is
    // a plain element; the golden output shows it saved before STREAMS.
    video.CreateChild(1, root, "VIDEO", "", XmlTreeEmptyNamespace, XmlTreeEmptyProperty, XmlTreeEmptyNode);
    // The three texts cover escaping (& and < must save as &amp; and &lt;), a single space that
    // must survive as it is, and an empty text that must save as <encode/>.
    XmlHelpers::addTextElement(video, "input", "a & b < c");
    XmlHelpers::addTextElement(video, "name", " ");
    XmlHelpers::addTextElement(video, "encode", "");
    XmlTreeNode streams;
    streams.CreateChild(1, root, "STREAMS", "", XmlTreeEmptyNamespace, XmlTreeEmptyProperty, XmlTreeEmptyNode);
    doc.SetRoot(root);
    return doc;
  }

  // A fresh temporary directory for each test: file(name) gives a path inside it, path() the
  // directory itself and entries() its listing.
  TestTempDir m_dir;

 private:
  int m_serious = 0;
};

// The exact expected bytes: the declaration, LF line ends, four spaces per level, escaped text and
// self-closed empty elements.
const char kGolden[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<video_setting>\n"
    "    <VIDEO>\n"
    "        <input>a &amp; b &lt; c</input>\n"
    "        <name> </name>\n"
    "        <encode/>\n"
    "    </VIDEO>\n"
    "    <STREAMS/>\n"
    "</video_setting>\n";

TEST_F(XmlTreeDocumentTest, LoadReportsEachKindOfInputAsSpecified) {
  // kUntouched means the error string must keep its sentinel, kEmpty that it must be cleared, and
  // kNonEmpty that it must hold parser text.
  enum Errors { kUntouched, kEmpty, kNonEmpty };
  struct Row {
    const char* label;
    std::string content;  // what the file holds; "<missing>" and "<dir>" are no file
    bool loads;
    Errors errors;
    const char* mentions;
  };
  // Eight nested entities, each made of ten references to the one before. So a is 10 characters, b
  // 100, and so on up to h at 10^8, and the root's ten h references would expand to 10^9
  // characters. The row expects a refusal naming the expansion limit.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
      "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
      "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]><l>&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;</l>";
  // A stray ampersand and non-UTF-8 bytes still load but produce messages. A missing path and a
  // directory fail without touching the error text.
  const Row rows[] = {
      {"missing", "<missing>", false, kUntouched, ""},
      {"directory", "<dir>", false, kUntouched, ""},
      {"empty file", "", false, kNonEmpty, "Invalid size"},
      {"declaration only", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n", false, kNonEmpty, ""},
      {"stray ampersand", "<r><a>x & y</a></r>", true, kNonEmpty, "xmlParseEntityRef"},
      {"well-formed", "<r><a>x</a></r>", true, kEmpty, ""},
      {"entity expansion", laughs, false, kNonEmpty, "entities would add more than"},
      {"CR LF", "<r>\r\n    <a>x</a>\r\n</r>\r\n", true, kEmpty, ""},
      {"not UTF-8", "<r>caf\xE9</r>", true, kNonEmpty, "Input is not proper UTF-8"},
  };
  // Every row rewrites the same in.xml; only the missing and directory rows point elsewhere.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::string path = m_dir.file("in.xml");
    if (row.content == "<missing>") {
      path = m_dir.file("absent.xml");
    } else if (row.content == "<dir>") {
      path = m_dir.path();
    } else {
      WriteFileBytes(path, Bytes(row.content));
    }
    XmlTreeDocument doc;
    wxString errors = "sentinel";
    // errors starts as "sentinel" so the test can tell whether LoadFile wrote to it at all.
    EXPECT_EQ(row.loads, doc.LoadFile(path, &errors));
    if (row.errors == kUntouched) {
      EXPECT_EQ("sentinel", errors);
    } else if (row.errors == kEmpty) {
      EXPECT_EQ("", errors);
    } else {
      EXPECT_FALSE(errors.empty());
    }
    // An empty mentions string is found at position 0, so rows that require no wording pass this
    // check.
    EXPECT_NE(wxString::npos, errors.find(row.mentions)) << errors;

    // Taken whole or not at all: only a file the parser had nothing to say about.
    XmlTreeDocument intact;
    wxString intactErrors = "sentinel";
    // LoadIntactFile must succeed only where LoadFile succeeds and reports nothing; for example,
    // the stray-ampersand row loads with LoadFile but is refused here.
    EXPECT_EQ(row.loads && row.errors == kEmpty, intact.LoadIntactFile(path, &intactErrors));
    // Its error text must equal LoadFile's exactly, except for unopenable paths, where it becomes
    // an empty wxString instead of keeping the sentinel.
    EXPECT_EQ(row.errors == kUntouched ? wxString() : errors, intactErrors);
  }
}

// Another tool or a hand edit may spell a text through an entity the file declares: it
// reads as that text, markup and all. What an entity or a DTD names outside the file is
// never read, whatever libxml2's defaults were, and they are as they were afterwards: a
// file that needs it is refused whole, naming what it refers to, rather than read without
// it.
TEST_F(XmlTreeDocumentTest, OwnEntitiesReadAsTheirTextAndNothingOutsideTheFileIsOpened) {
  // Both outside files exist and are readable, so a refusal can only come from the document layer,
  // and the watches can show they were never opened.
  const std::string text = m_dir.file("outside.txt");
  const std::string dtd = m_dir.file("outside.dtd");
  WriteFileText(text, "FETCHED");
  WriteFileText(dtd, "<!ENTITY got \"FETCHED\">");
  struct Row {
    const char* label;
    std::string doctype;
    std::string a;      // the element a's content
    const char* text;   // "<refused>" when the file is refused
    std::string names;  // what the parser's messages or the refusal must name; "" for none
  };
  // Internal entities expand fully, including nested ones. A markup entity becomes an element, so
  // a's own text is only "tail". An outside entity that is declared but never referenced loads.
  // Every row that reaches outside the file is refused with a message naming what it refers to.
  const Row rows[] = {
      {"internal, nested", "[<!ENTITY e \"abc\"><!ENTITY n \"1&e;2\">]", "x&e;y&n;", "xabcy1abc2", ""},
      {"internal, markup", "[<!ENTITY m \"<b>in</b>tail\">]", "&m;", "tail", ""},
      {"outside DTD, nothing of it used", "SYSTEM \"" + dtd + "\"", "xy", "<refused>",
       "the file's document type definition is outside it (\"" + dtd + "\")"},
      {"outside DTD named by a public identifier too", "PUBLIC \"-//Example//DTD r//EN\" \"" + dtd + "\" []", "xy",
       "<refused>", "the file's document type definition is outside it (\"" + dtd + "\")"},
      {"outside entity declared, never used", "[<!ENTITY x SYSTEM \"" + text + "\">]", "xy", "xy", ""},
      {"outside entity", "[<!ENTITY x SYSTEM \"" + text + "\">]", "x&x;y", "<refused>",
       "takes the entity 'x' from outside itself (\"" + text + "\")"},
      {"web address", "[<!ENTITY x SYSTEM \"http://hosts.example.net/x.txt\">]", "x&x;y", "<refused>",
       "(\"http://hosts.example.net/x.txt\")"},
      {"outside entity inside an own one", "[<!ENTITY x SYSTEM \"" + text + "\"><!ENTITY w \"1&x;2\">]", "&w;",
       "<refused>", "the entity 'w' takes the entity 'x' from outside the file (\"" + text + "\")"},
      {"outside DTD declaring what the file uses", "SYSTEM \"" + dtd + "\"", "x&got;y", "<refused>",
       "the file's document type definition is outside it (\"" + dtd + "\")"},
      {"outside parameter entity", "[<!ENTITY % p SYSTEM \"" + dtd + "\"> %p;]", "xy", "<refused>",
       "the file takes declarations from outside itself (the parameter entity 'p', \"" + dtd + "\")"},
      {"XInclude", "[]", "<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" href=\"" + text + "\"/>",
       "<refused>", "includes \"" + text + "\" with XInclude"},
  };
  // Captured before any load, so every row can check that libxml2's global loader and substitution
  // default come back unchanged.
  const xmlExternalEntityLoader loader = xmlGetExternalEntityLoader();
  const int substitution = xmlSubstituteEntitiesDefaultValue;
  FileOpenWatch textWatch(text);
  FileOpenWatch dtdWatch(dtd);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Each row's DOCTYPE text and a's content are spliced into the same root shape.
    WriteFileText(m_dir.file("in.xml"), "<!DOCTYPE r " + row.doctype + "><r><a>" + row.a + "</a></r>");
    XmlTreeDocument doc;
    wxString errors;
    const bool refused = std::string(row.text) == "<refused>";
    // ASSERT so a wrong accept or refuse stops the row before the checks that depend on it.
    ASSERT_EQ(!refused, doc.LoadFile(m_dir.file("in.xml"), &errors)) << errors;
    if (refused) {
      // A refused file must leave the document empty, not partly loaded.
      EXPECT_FALSE(doc.IsNonEmpty()) << "nothing of a refused file is kept";
      EXPECT_NE(wxString::npos, errors.find(wxString::FromUTF8(row.names.c_str()))) << errors;
      EXPECT_NE(wxString::npos, errors.find("nothing outside a file is read")) << errors;
    } else {
      EXPECT_EQ(row.text, XmlHelpers::getElementText(doc.GetRoot().FindChild("a", "", 0, true, true)));
      EXPECT_EQ("", errors);
    }
    // Checked after every row, accepted or refused: neither outside file may have been opened.
    EXPECT_FALSE(textWatch.opened());
    EXPECT_FALSE(dtdWatch.opened());
    EXPECT_EQ(loader, xmlGetExternalEntityLoader());
    EXPECT_EQ(substitution, xmlSubstituteEntitiesDefaultValue);
  }
  // The markup entity's <b> must be a real element in the parsed tree, findable by name, not only
  // text.
  const XmlTreeDocument markup = ParseFile(m_dir.file("m.xml"), "<!DOCTYPE r [<!ENTITY m \"<b>in</b>\">]><r>&m;</r>");
  EXPECT_EQ("in", XmlHelpers::getElementText(markup.GetRoot().FindChild("b", "", 0, true, true)));
  // Opens the text file directly to show the watch does detect opens, which gives the earlier
  // false results their meaning.
  ReadFileText(text);
  EXPECT_TRUE(textWatch.opened()) << "the watch sees an open";
}

TEST_F(XmlTreeDocumentTest, FailedOpenKeepsTheDocumentHeld) {
  XmlTreeDocument doc = Settings();
  // Neither a missing file nor an empty one may replace or free the held settings tree. nullptr is
  // passed where no error text is wanted.
  EXPECT_FALSE(doc.LoadFile(m_dir.file("absent.xml"), nullptr));
  WriteFileBytes(m_dir.file("empty.xml"), {});
  EXPECT_FALSE(doc.LoadFile(m_dir.file("empty.xml"), nullptr));
  EXPECT_EQ("video_setting", doc.GetRoot().GetName());
}

TEST_F(XmlTreeDocumentTest, WindowsLineEndsLoadAsTheSameTree) {
  WriteFileBytes(m_dir.file("lf.xml"), Bytes("<r>\n    <a>x</a>\n</r>\n"));
  WriteFileBytes(m_dir.file("crlf.xml"), Bytes("<r>\r\n    <a>x</a>\r\n</r>\r\n"));
  XmlTreeDocument lf, crlf;
  ASSERT_TRUE(lf.LoadFile(m_dir.file("lf.xml"), nullptr));
  ASSERT_TRUE(crlf.LoadFile(m_dir.file("crlf.xml"), nullptr));
  // The two trees are compared by their saved bytes, so CR LF must load into the same text nodes
  // as LF.
  EXPECT_EQ(SavedBytes(lf), SavedBytes(crlf));
}

TEST_F(XmlTreeDocumentTest, SavesTheSystemsFileFormatExactlyAndLoadsItBack) {
  const std::string path = m_dir.file("settings.xml");
  ASSERT_TRUE(Settings().SaveFile(path, "UTF-8", 3, 4));
  EXPECT_EQ(std::string(kGolden), Text(ReadFileBytes(path)));

  XmlTreeDocument loaded;
  wxString errors = "sentinel";
  ASSERT_TRUE(loaded.LoadFile(path, &errors));
  EXPECT_EQ("", errors);
  std::vector<int> types;
  // Walks the root's raw libxml2 children. The expected 3, 1, 3, 1, 3 pattern is text, element,
  // text, element, text, so the indentation around VIDEO and STREAMS comes back as text nodes.
  for (xmlNode* n = loaded.GetRoot().GetNodePtr()->children; n != nullptr; n = n->next) types.push_back(n->type);
  EXPECT_EQ((std::vector<int>{3, 1, 3, 1, 3}), types);  // whitespace kept
  EXPECT_EQ(" ", XmlHelpers::getElementText(loaded.GetRoot().FindChild("name", "", 0, true, true)));
  // The lookup by "INPUT" is expected to find the element saved as input, and its escaped text
  // must read back unescaped.
  EXPECT_EQ("a & b < c", XmlHelpers::getElementText(loaded.GetRoot().FindChild("INPUT", "", 0, true, true)));
  // Parsed without a name dictionary: nodes may move between documents.
  EXPECT_EQ(nullptr, loaded.GetDocPtr()->dict);
}

TEST_F(XmlTreeDocumentTest, EachSaveSetsItsOwnFormattingAndPutsLibxmlsBack) {
  struct Row {
    int flags;
    int indent;
    const char* line;  // how the VIDEO line starts
  };
  // The rows show how flags and indent reach the output. Flags 3 with indent 4, or flags 2 with
  // indent 4, give four spaces. Flags 2 with indent 32 or 0, and flags 1 with indent 4, give two
  // spaces.
  const Row rows[] = {
      {3, 4, "    <VIDEO>"}, {2, 32, "  <VIDEO>"}, {2, 0, "  <VIDEO>"}, {2, 4, "    <VIDEO>"}, {1, 4, "  <VIDEO>"}};
  // libxml2's global indent string pointer, captured to check that each save puts it back.
  const char* const original = xmlTreeIndentString;
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.flags << "," << row.indent);
    const std::string saved = SavedBytes(Settings(), row.flags, row.indent);
    EXPECT_NE(std::string::npos, saved.find(std::string("\n") + row.line)) << saved;
    EXPECT_EQ(original, xmlTreeIndentString);
    // libxml2's keep-blanks default must read 1 after every save, whatever flags the save used.
    EXPECT_EQ(1, xmlKeepBlanksDefaultValue);
    WriteFileBytes(m_dir.file("r.xml"), Bytes(saved));
    XmlTreeDocument reloaded;
    ASSERT_TRUE(reloaded.LoadFile(m_dir.file("r.xml"), nullptr));
    // The reloaded root's first child must be text, so indentation whitespace survives a reload at
    // every setting.
    EXPECT_EQ(XML_TEXT_NODE, reloaded.GetRoot().GetNodePtr()->children->type);
  }
}

TEST_F(XmlTreeDocumentTest, ShortWritesFailTheSave) {
  const size_t whole = std::string(kGolden).size();
  // Capacities range from nothing to one byte short of the golden output, and each must make
  // SaveStream return -1 instead of a partial count.
  for (size_t capacity : {size_t{0}, size_t{1}, whole / 2, whole - 1}) {
    SCOPED_TRACE(capacity);
    FailingOutputStream out(capacity);
    EXPECT_EQ(-1, Settings().SaveStream(out, "UTF-8", 3, 4));
  }
  // With exactly enough room, the return value is the byte count, and the bytes must equal the
  // golden file.
  FailingOutputStream roomy(whole);
  EXPECT_EQ(static_cast<int>(whole), Settings().SaveStream(roomy, "UTF-8", 3, 4));
  EXPECT_EQ(std::string(kGolden), roomy.Bytes());
}

TEST_F(XmlTreeDocumentTest, FailedSaveLeavesThePreviousFileAsItWas) {
  const std::string path = m_dir.file("settings.xml");
  const std::vector<std::uint8_t> previous = Bytes("<previous/>\n");
  WriteFileBytes(path, previous);

  // A file-size limit makes writes fail as a full disk does, even for root.
  struct rlimit kept;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &kept));
  // SIGXFSZ is ignored so that going over the limit fails the write with an error instead of
  // ending the test process.
  void (*keptHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = kept;
  // 40 bytes is less than the golden output, so the save runs into the limit partway through.
  small.rlim_cur = 40;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  const bool saved = Settings().SaveFile(path, "UTF-8", 3, 4);
  // The limit and the handler are restored before any assertion, so a failing check cannot leave
  // the process limited.
  setrlimit(RLIMIT_FSIZE, &kept);
  std::signal(SIGXFSZ, keptHandler);

  EXPECT_FALSE(saved);
  // The old bytes must survive the failed save untouched.
  EXPECT_EQ(previous, ReadFileBytes(path));
  // An unknown encoding must also fail without changing the existing file.
  EXPECT_FALSE(Settings().SaveFile(path, "no-such-encoding", 3, 4));
  EXPECT_EQ(previous, ReadFileBytes(path));
  // A directory path cannot be saved to. The listing afterwards shows that none of the three
  // failed saves left another file behind.
  EXPECT_FALSE(Settings().SaveFile(m_dir.path(), "UTF-8", 3, 4));
  EXPECT_EQ(std::vector<std::string>{"settings.xml"}, m_dir.entries());  // no temporary file left
}

TEST_F(XmlTreeDocumentTest, ParserMessagesKeepTheirNonAsciiText) {
  // The mismatched tags make the parser report the element's UTF-8 name, and that name must come
  // through undamaged.
  WriteFileBytes(m_dir.file("bad.xml"), Bytes("<caf\xC3\xA9><x></caf\xC3\xA9>"));
  XmlTreeDocument doc;
  wxString errors;
  doc.LoadFile(m_dir.file("bad.xml"), &errors);
  EXPECT_NE(wxString::npos, errors.find(wxString::FromUTF8("caf\xC3\xA9"))) << errors;
}

TEST_F(XmlTreeDocumentTest, LoadingIntoAWrapperFreesTheDocumentItHeld) {
  WriteFileBytes(m_dir.file("small.xml"), Bytes("<r/>"));
  // A first load and destroy come first, so one-time allocations made by a load are already
  // counted in the baseline.
  XmlTreeDocument warmUp;
  warmUp.LoadFile(m_dir.file("small.xml"), nullptr);
  warmUp.DestroyIfUnlinked();
  const size_t baseline = LibxmlHeapProbe::Live();
  XmlTreeDocument doc = Settings();
  // Loading into a wrapper that held the settings tree must release that tree.
  ASSERT_TRUE(doc.LoadFile(m_dir.file("small.xml"), nullptr));
  const size_t withSmall = LibxmlHeapProbe::Live();
  doc.DestroyIfUnlinked();
  EXPECT_EQ(baseline, LibxmlHeapProbe::Live());
  // The small document must cost something, otherwise the baseline comparison above would prove
  // nothing.
  EXPECT_GT(withSmall, baseline);
  XmlTreeDocument fresh;
  fresh.LoadFile(m_dir.file("small.xml"), nullptr);
  // A fresh wrapper loading the same file must use exactly what doc did, so nothing of the
  // replaced settings tree is still live.
  EXPECT_EQ(withSmall, LibxmlHeapProbe::Live());  // nothing of the settings document left
}

TEST_F(XmlTreeDocumentTest, RootCanBeSetReplacedAndReadBack) {
  XmlTreeDocument doc;
  // Create is expected to report false, and IsOk to stay false, while there is no root element;
  // nodes created next still attach to this document.
  EXPECT_FALSE(doc.Create("1.0"));
  EXPECT_FALSE(doc.IsOk());
  EXPECT_TRUE(doc.GetRoot().IsSame(XmlTreeEmptyNode));
  XmlTreeNode first;
  first.CreateUnlinked(1, doc, "first", "", XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  ASSERT_TRUE(doc.SetRoot(first));
  EXPECT_TRUE(doc.GetRoot().IsSame(first));
  first.DestroyIfUnlinked();  // the root is now held by no wrapper
  const size_t withFirst = LibxmlHeapProbe::Live();
  XmlTreeNode second;
  second.CreateUnlinked(1, doc, "second", "", XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  ASSERT_TRUE(doc.SetRoot(second));
  EXPECT_EQ("second", doc.GetRoot().GetName());
  // After the root is replaced, live memory must end equal to the figure with first alone, so the
  // old root was released when the new one went in.
  EXPECT_LE(LibxmlHeapProbe::Live(), withFirst);  // the old root went, the new one came
  EXPECT_EQ(withFirst, LibxmlHeapProbe::Live());
  EXPECT_TRUE(doc.IsOk());
  // A copied wrapper must be the same document under IsSame, while a separately built Settings()
  // document must not.
  XmlTreeDocument alias(doc);
  EXPECT_TRUE(alias.IsSame(doc));
  EXPECT_FALSE(alias.IsSame(Settings()));
}

// The batch file is split into one document per row. Moving rows out of a loaded
// document that declares a namespace used inside them must leave nothing pointing
// into the loaded document once it is gone.
TEST_F(XmlTreeDocumentTest, RowsTakenOutOfALoadedBatchOutliveIt) {
  WriteFileBytes(m_dir.file("batch.xml"),
                 Bytes("<batch_videos_settings xmlns:p=\"urn:p\">"
                       "<video_setting><VIDEO><p:input>one</p:input><input>a</input></VIDEO></video_setting>"
                       "<video_setting><VIDEO><input>b</input></VIDEO></video_setting>"
                       "<video_setting><VIDEO><input>c</input></VIDEO></video_setting>"
                       "</batch_videos_settings>"));
  // moved holds documents that took rows through SetRoot, and copied holds DeepCopy duplicates;
  // both must outlive loaded.
  std::vector<XmlTreeDocument> moved, copied;
  {
    XmlTreeDocument loaded;
    ASSERT_TRUE(loaded.LoadFile(m_dir.file("batch.xml"), nullptr));
    // Always takes the first remaining video_setting. Once SetRoot moves a row out, the next
    // search finds the following row, and the loop ends when none is left.
    XmlTreeNode row = loaded.GetRoot().FindChild("video_setting", "", 0, true, true);
    int rows = 0;
    while (!row.IsSame(XmlTreeEmptyNode)) {
      XmlTreeDocument copy;
      copy.Create("1.0");
      // The copy is made before the move, while the row still sits under the element that declares
      // the p prefix.
      copy.SetRoot(row.DeepCopy(copy));
      copied.push_back(copy);
      XmlTreeDocument own;
      own.Create("1.0");
      ASSERT_TRUE(own.SetRoot(row));  // moves the row out of the loaded document
      moved.push_back(own);
      row = loaded.GetRoot().FindChild("video_setting", "", 0, true, true);
      ++rows;
    }
    // Exactly three iterations show that each move removed its row from loaded.
    EXPECT_EQ(3, rows);
  }
  const char* const inputs[] = {"a", "b", "c"};
  // Both sets are used only after loaded is destroyed, so anything still pointing into it would
  // surface here.
  for (auto* set : {&moved, &copied}) {
    XmlTreeDocument batch;
    XmlTreeNode root = NewRoot(batch, "batch_videos_settings");
    for (size_t i = 0; i < set->size(); ++i) {
      const XmlTreeNode rowRoot = (*set)[i].GetRoot();
      EXPECT_EQ(inputs[i], XmlHelpers::getElementText(rowRoot.FindChild("input", "", 0, true, true)));
      // Each row is copied again into one new batch document, which is then saved and reloaded.
      root.AddChild(rowRoot.DeepCopy(batch));
    }
    const XmlTreeDocument reloaded = SavedAndLoadedCleanly(batch, m_dir.file("out.xml"));
    // The element found must be the first row's prefixed input: its namespace URI and text have to
    // survive the move or copy and the save.
    const XmlTreeNode prefixed = reloaded.GetRoot().FindChild("input", "", 0, false, true);
    EXPECT_EQ("urn:p", prefixed.GetNamespace().GetURI());
    EXPECT_EQ("one", XmlHelpers::getElementText(prefixed));
  }
}

TEST_F(XmlTreeDocumentTest, StyleSheetInstructionComesFirst) {
  const std::string data = "type=\"text/xsl\" href=\"x.xsl\"";
  {
    XmlTreeDocument empty;
    empty.Create("1.0");
    ASSERT_TRUE(empty.AddXslStyleSheet("x.xsl"));
    // The raw document node's first child; type 7 with this name is the processing instruction.
    const XmlTreeNode first(reinterpret_cast<xmlNode*>(empty.GetDocPtr())->children);
    EXPECT_EQ(7, first.GetNodePtr()->type);
    EXPECT_EQ("xml-stylesheet", first.GetName());
    EXPECT_EQ(data, first.GetContent());
    EXPECT_FALSE(empty.IsOk());  // no root element was made
  }
  XmlTreeDocument doc = Settings();
  // With a DOCTYPE present, the instruction still has to come before it.
  doc.UseXhtml1StrictDtd();
  // A quote or "?>" in the href would break the instruction's syntax, so both are refused and
  // nothing is added.
  for (const char* refused : {"a\"b.xsl", "a?>b.xsl"}) EXPECT_FALSE(doc.AddXslStyleSheet(refused));
  ASSERT_TRUE(doc.AddXslStyleSheet("x.xsl"));
  const std::string saved = SavedBytes(doc);
  // Position 0: the declaration, then the instruction, then the DOCTYPE, each on its own line.
  EXPECT_EQ(0u,
            saved.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?xml-stylesheet " + data + "?>\n<!DOCTYPE html"))
      << saved;
  // libxml2's own parser takes the file: instruction, DOCTYPE, root.
  xmlDoc* raw = xmlReadMemory(saved.data(), static_cast<int>(saved.size()), nullptr, nullptr, XML_PARSE_NONET);
  ASSERT_NE(nullptr, raw);
  std::vector<int> types;
  for (xmlNode* n = raw->children; n != nullptr; n = n->next) types.push_back(n->type);
  // 7, 14, 1 are the instruction, the document type and the root element, in that order.
  EXPECT_EQ((std::vector<int>{7, 14, 1}), types);
  // The raw document belongs to this test and must be freed by hand.
  xmlFreeDoc(raw);
}

}  // namespace
