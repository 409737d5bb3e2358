/*
 * Checks that BatchSettingsFile::save writes a list of per-video settings documents as one XML
 * file, and that load turns such a file back into rows of document plus input path. The written
 * file is also parsed with libxml2 to confirm its root, its row element names and its inputs, and
 * the saved bytes are compared with each row saved on its own. Loading is tried on odd layouts,
 * such as mixed-case names, comments, and wrapped or nested rows. It is also tried on unreadable
 * or foreign files, where an outcome is returned and the caller's rows are left as they were.
 */
#include "app/core/BatchSettingsFile.h"

#include "app/core/VideoSettingsFile.h"
#include "tests/app/LibxmlFind.h"
#include "tests/app/PrintWxString.h"
#include "tests/support/TestFiles.h"
#include "xml/XmlTreeNode.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>
#include <vector>

namespace {

using Outcome = BatchSettingsFile::Outcome;

// Builds one settings document with the given input, a fixed output and the first stream's name
// cell set, so rows differ in both input and stream.
XmlTreeDocument RowFor(const char* input, const char* streamName) {
  VideoSettings s;
  s.input = input;
  s.output = "/out/x.fwf";
  s.streams[0].cells[streamProfile::kName] = streamName;
  return VideoSettingsFile::createDocument(s);
}

// The bytes one document saves as, for comparing trees by what they write.
std::string Saved(const XmlTreeDocument& document, const TestTempDir& dir) {
  // Writes to the same one.xml on every call, so only the latest document's bytes are read back.
  EXPECT_TRUE(document.SaveFile(dir.file("one.xml"), "UTF-8", 3, 4));
  return ReadFileText(dir.file("one.xml"));
}

// The root's name and, per element child of the root, its name and the text of its first
// `input` descendant, as libxml2 itself reads the file.
struct ParsedBatch {
  std::string root;
  std::vector<std::string> rows;
  std::vector<std::string> inputs;
};

ParsedBatch ParseWithLibxml(const std::string& path) {
  ParsedBatch parsed;
  // XML_PARSE_NONET stops libxml2 from fetching anything over the network while parsing.
  xmlDoc* doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
  if (doc == nullptr) {
    ADD_FAILURE() << "libxml2 cannot parse " << path;
    return parsed;
  }
  xmlNode* root = xmlDocGetRootElement(doc);
  parsed.root = reinterpret_cast<const char*>(root->name);
  for (xmlNode* row = root->children; row != nullptr; row = row->next) {
    if (row->type != XML_ELEMENT_NODE) continue;
    parsed.rows.push_back(reinterpret_cast<const char*>(row->name));
    xmlNode* input = FindLibxmlElement(row, "input");
    xmlChar* text = input ? xmlNodeGetContent(input) : nullptr;
    parsed.inputs.push_back(text ? reinterpret_cast<const char*>(text) : "<none>");
    // xmlNodeGetContent returns newly allocated text, so it is freed after being copied into the
    // vector.
    xmlFree(text);
  }
  xmlFreeDoc(doc);
  return parsed;
}

class BatchSettingsFileTest : public ::testing::Test {
 protected:
  std::string path() const { return m_dir.file("batch.xml"); }
  TestTempDir m_dir;
  // Kept apart from m_dir, so saving single rows never touches the batch file's folder.
  TestTempDir m_scratch;
};

}  // namespace

TEST_F(BatchSettingsFileTest, RowsAreSavedInOrderAndLoadBackAsEqualDocumentsWithTheirPaths) {
  // The "&" in the second input checks that the text is escaped on save and restored on load.
  std::vector<XmlTreeDocument> rows = {RowFor("/in/a.avi", "A"), RowFor("/in/b & c.avi", "B"),
                                       RowFor("/in/d.mp4", "D")};
  std::vector<std::string> before;
  for (const XmlTreeDocument& row : rows) before.push_back(Saved(row, m_scratch));
  ASSERT_TRUE(BatchSettingsFile::save(path(), rows));

  const ParsedBatch parsed = ParseWithLibxml(path());
  EXPECT_EQ(parsed.root, "batch_videos_settings");
  EXPECT_EQ(parsed.rows, std::vector<std::string>(3, "video_setting"));
  EXPECT_EQ(parsed.inputs, (std::vector<std::string>{"/in/a.avi", "/in/b & c.avi", "/in/d.mp4"}));
  // The expected start shows an XML declaration naming UTF-8 and four spaces of indentation for
  // each level.
  const std::string start =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<batch_videos_settings>\n    <video_setting>\n"
      "        <VIDEO>\n            <input>/in/a.avi</input>\n";
  EXPECT_EQ(ReadFileText(path()).substr(0, start.size()), start);

  std::vector<BatchSettingsFile::Row> loaded;
  wxString errors;
  ASSERT_EQ(BatchSettingsFile::load(path(), &loaded, &errors), Outcome::kLoaded);
  ASSERT_EQ(loaded.size(), 3u);
  std::vector<XmlTreeDocument> again;
  for (size_t i = 0; i < loaded.size(); ++i) {
    // Rows are compared by the settings read from each document, not by tree identity.
    EXPECT_EQ(VideoSettingsFile::read(loaded[i].document.GetRoot()), VideoSettingsFile::read(rows[i].GetRoot()))
        << "row " << i;
    // Saving the batch must not change the row documents passed in.
    EXPECT_EQ(Saved(rows[i], m_scratch), before[i]) << "saving left row " << i << " as it was";
    again.push_back(loaded[i].document);
  }
  // Loaded and saved again, the file is the same, byte for byte.
  const std::string first = ReadFileText(path());
  ASSERT_TRUE(BatchSettingsFile::save(path(), again));
  EXPECT_EQ(ReadFileText(path()), first);
  EXPECT_EQ(loaded[1].input, "/in/b & c.avi");
}

TEST_F(BatchSettingsFileTest, EverySaveWritesExactlyTheRowsThereAreThen) {
  std::vector<XmlTreeDocument> rows = {RowFor("/in/a.avi", "A"), RowFor("/in/b.avi", "B")};
  ASSERT_TRUE(BatchSettingsFile::save(path(), rows));
  ASSERT_TRUE(BatchSettingsFile::save(path(), rows));
  EXPECT_EQ(ParseWithLibxml(path()).inputs, (std::vector<std::string>{"/in/a.avi", "/in/b.avi"}));
  rows.pop_back();
  ASSERT_TRUE(BatchSettingsFile::save(path(), rows));
  EXPECT_EQ(ParseWithLibxml(path()).inputs, (std::vector<std::string>{"/in/a.avi"}));

  ASSERT_TRUE(BatchSettingsFile::save(path(), {}));
  EXPECT_EQ(ReadFileText(path()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<batch_videos_settings/>\n");
  // Starts with two rows, to show that a successful load replaces the vector's contents and does
  // not append to them.
  std::vector<BatchSettingsFile::Row> loaded(2);
  wxString errors;
  ASSERT_EQ(BatchSettingsFile::load(path(), &loaded, &errors), Outcome::kLoaded);
  EXPECT_TRUE(loaded.empty());
}

TEST_F(BatchSettingsFileTest, EveryRowKeepsItsPlaceWhereverItStandsAndWhateverItsInput) {
  // Mixed-case root and row names, a comment, an empty input, a row wrapped in <group>, and a row
  // that contains another row, which should give four rows in all.
  WriteFileText(path(),
                "<BATCH_VIDEOS_SETTINGS>\n"
                "  <Video_Setting><VIDEO><input>/a.avi</input></VIDEO></Video_Setting>\n"
                "  <!-- a comment -->\n"
                "  <video_setting><VIDEO><input></input></VIDEO></video_setting>\n"
                "  <group><video_setting><VIDEO><output>/o.fwf</output></VIDEO></video_setting></group>\n"
                "  <video_setting><input>/d.avi</input><video_setting><input>/inner.avi</input></video_setting>"
                "</video_setting>\n"
                "</BATCH_VIDEOS_SETTINGS>\n");
  std::vector<BatchSettingsFile::Row> loaded;
  wxString errors;
  ASSERT_EQ(BatchSettingsFile::load(path(), &loaded, &errors), Outcome::kLoaded);
  std::vector<wxString> inputs;
  for (const BatchSettingsFile::Row& row : loaded) {
    inputs.push_back(row.input);
    EXPECT_TRUE(VideoSettingsFile::isSettingsDocument(row.document));
  }
  // A row without a path is a row all the same; one inside another goes with it.
  EXPECT_EQ(inputs, (std::vector<wxString>{"/a.avi", "", "", "/d.avi"}));
  // The wrapped third row keeps its output even though it has no input.
  EXPECT_EQ(VideoSettingsFile::read(loaded[2].document.GetRoot()).output, "/o.fwf");
}

TEST_F(BatchSettingsFileTest, AFileThatCannotBeReadOrIsOfAnotherKindGivesNoRows) {
  struct Case {
    const char* what;
    const char* text;  // null: no file
    Outcome outcome;
  };
  // Only a readable file with the wrong root gives kWrongRoot; missing, empty, non-XML and
  // truncated files all give kUnreadable.
  const Case cases[] = {{"no file", nullptr, Outcome::kUnreadable},
                        {"empty", "", Outcome::kUnreadable},
                        {"not XML", "just text", Outcome::kUnreadable},
                        {"cut short", "<batch_videos_settings><video_setting><VIDEO><input>/a", Outcome::kUnreadable},
                        {"a single-video file", "<video_setting><VIDEO/></video_setting>", Outcome::kWrongRoot}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the previous case's file, so each case starts from its own text or from no file at
    // all.
    std::remove(path().c_str());
    if (c.text) WriteFileText(path(), c.text);
    // A row put in beforehand must survive every failed load untouched.
    std::vector<BatchSettingsFile::Row> loaded(1);
    loaded[0].input = "kept";
    wxString errors;
    EXPECT_EQ(BatchSettingsFile::load(path(), &loaded, &errors), c.outcome);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].input, "kept");
  }
}
