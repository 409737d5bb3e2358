/*
 * Tests StreamProfilesFile, which writes a table of stream profile rows to an XML file, reads it
 * back and picks the file's location from AppPaths. Save is checked byte for byte against the file
 * the program ships and, separately, through libxml2 directly, so an error shared by the program's
 * own writer and reader cannot hide. Load is checked to be lenient about letter case, order, depth
 * and extra nodes, and to leave the caller's rows untouched on every failure; a sentinel table
 * with one filled row makes any change visible. Further tests cover folders in the way, replacing
 * files and the order in which locations are tried.
 */
#include "app/core/StreamProfilesFile.h"

#include "app/core/AppPaths.h"
#include "tests/app/PrintWxString.h"
#include "tests/support/DamagedXml.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Outcome = StreamProfilesFile::Outcome;
using Rows = StreamsTable::Rows;

// FW_SHIPPED_DATA_DIR: the source folder of the files the program ships.
const std::string kShippedProfiles = std::string(FW_SHIPPED_DATA_DIR) + "/default_streams.xml";

// Fills cells from index 0 in the given order, converting from UTF-8 so non-ASCII names survive;
// cells not given keep their default, which is how the nine-row case can list only an encode and a
// name.
streamProfile Row(std::vector<const char*> cells) {
  streamProfile row;
  for (size_t i = 0; i < cells.size(); ++i) row.cells[i] = wxString::FromUTF8(cells[i]);
  return row;
}

// A file as libxml2 itself reads it, sharing nothing with the program's XML layer: the
// root's name and, for each element below the root's STREAMS, its child elements as
// (name, text) in document order.
struct ParsedFile {
  std::string root;
  std::vector<std::vector<std::pair<std::string, std::string>>> streams;
};

// XML_PARSE_NONET keeps libxml2 from fetching anything over the network; on a parse failure the
// test fails and an empty result is returned, so the comparisons that follow fail too.
ParsedFile ParseWithLibxml(const std::string& path) {
  ParsedFile parsed;
  xmlDoc* doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
  if (doc == nullptr) {
    ADD_FAILURE() << "libxml2 cannot parse " << path;
    return parsed;
  }
  // Only element nodes count, so indentation text and comments between elements are skipped.
  auto elements = [](xmlNode* parent) {
    std::vector<xmlNode*> found;
    for (xmlNode* n = parent->children; n != nullptr; n = n->next) {
      if (n->type == XML_ELEMENT_NODE) found.push_back(n);
    }
    return found;
  };
  xmlNode* root = xmlDocGetRootElement(doc);
  parsed.root = reinterpret_cast<const char*>(root->name);
  // Every child of the root must be named STREAMS and every child of those STREAM; a wrong name
  // fails the test but the walk goes on.
  for (xmlNode* streams : elements(root)) {
    EXPECT_STREQ(reinterpret_cast<const char*>(streams->name), "STREAMS");
    for (xmlNode* stream : elements(streams)) {
      EXPECT_STREQ(reinterpret_cast<const char*>(stream->name), "STREAM");
      std::vector<std::pair<std::string, std::string>> cells;
      for (xmlNode* cell : elements(stream)) {
        // xmlNodeGetContent returns a new copy of the element's text, which is copied into the
        // pair and then released with xmlFree.
        xmlChar* text = xmlNodeGetContent(cell);
        cells.emplace_back(reinterpret_cast<const char*>(cell->name), reinterpret_cast<const char*>(text));
        xmlFree(text);
      }
      parsed.streams.push_back(cells);
    }
  }
  xmlFreeDoc(doc);
  return parsed;
}

class StreamProfilesFileTest : public ::testing::Test {
 protected:
  std::string path() const { return m_dir.file("default_streams.xml"); }

  // Rows a failed read must leave as they are.
  static Rows Sentinel() {
    Rows rows;
    rows[4] = Row({"1", "kept", "16", "16", "3", "24", "8"});
    return rows;
  }

  TestTempDir m_dir;
};

TEST_F(StreamProfilesFileTest, SavedFactoryProfilesAreByteForByteTheHandWrittenShippedFile) {
  // The shipped file is the factory profiles written out by hand: LF line ends, four
  // blanks of indent, an empty Encode as <encode/>.
  ASSERT_TRUE(StreamProfilesFile::Save(path(), StreamsTable::factoryStreamProfiles()));
  // Save and Load are both checked against the shipped file, once in each direction.
  EXPECT_EQ(ReadFileBytes(path()), ReadFileBytes(kShippedProfiles));

  Rows read;
  ASSERT_EQ(StreamProfilesFile::Load(wxString::FromUTF8(kShippedProfiles), &read, nullptr), Outcome::kLoaded);
  EXPECT_EQ(read, StreamsTable::factoryStreamProfiles());
}

TEST_F(StreamProfilesFileTest, NamedRowsAreWrittenInRowOrderAndReadBackClosedUp) {
  Rows rows;
  rows[0] = Row({"1", "R&D <1> \"hq\"", "992", "976", "12.5", "2000", "196"});
  rows[3] = Row({"", " ", "", "", "", "", ""});               // a single blank is a name
  rows[5] = Row({"1", "", "320", "240", "25", "256", "40"});  // unnamed: not stored
  rows[7] = Row({"", "Zürich ☃", "32", "32", "3", "24", "8"});
  ASSERT_TRUE(StreamProfilesFile::Save(path(), rows));

  // The independent parse must see three STREAM elements, each with the seven child elements in a
  // fixed order and empty cells written as empty elements.
  const ParsedFile parsed = ParseWithLibxml(path());
  EXPECT_EQ(parsed.root, "video_setting");
  using Cells = std::vector<std::pair<std::string, std::string>>;
  // Rows 0, 3 and 7 in row order; row 5 is absent because its name is empty, while the blank name
  // of row 3 counts.
  const std::vector<Cells> expected{
      {{"encode", "1"},
       {"name", "R&D <1> \"hq\""},
       {"width", "992"},
       {"height", "976"},
       {"fps", "12.5"},
       {"video_br", "2000"},
       {"audio_br", "196"}},
      {{"encode", ""}, {"name", " "}, {"width", ""}, {"height", ""}, {"fps", ""}, {"video_br", ""}, {"audio_br", ""}},
      {{"encode", ""},
       {"name", "Zürich ☃"},
       {"width", "32"},
       {"height", "32"},
       {"fps", "3"},
       {"video_br", "24"},
       {"audio_br", "8"}}};
  EXPECT_EQ(parsed.streams, expected);

  // Loading closes the gaps: the three stored rows land in rows 0, 1 and 2, and the sentinel's row
  // 4 ends up empty.
  Rows read = Sentinel();
  ASSERT_EQ(StreamProfilesFile::Load(path(), &read, nullptr), Outcome::kLoaded);
  Rows closedUp;
  closedUp[0] = rows[0];
  closedUp[1] = rows[3];
  closedUp[2] = rows[7];
  EXPECT_EQ(read, closedUp);
}

// One well-formed but unusual file and the table Load should build from it.
struct LenientCase {
  const char* what;
  const char* file;
  std::vector<std::vector<const char*>> rows;  // the rows read, from row 0; the rest empty
};

// gtest prints a parameter through this overload, so a failing case is named by its description.
void PrintTo(const LenientCase& c, std::ostream* out) { *out << c.what; }

class StreamProfilesFileReadTest : public StreamProfilesFileTest, public ::testing::WithParamInterface<LenientCase> {};

TEST_P(StreamProfilesFileReadTest, ReadsLeniently) {
  const LenientCase& c = GetParam();
  WriteFileText(path(), c.file);
  Rows expected;
  for (size_t i = 0; i < c.rows.size(); ++i) expected[i] = Row(c.rows[i]);
  // Starting from the sentinel checks that a lenient load still replaces the whole table.
  Rows read = Sentinel();
  ASSERT_EQ(StreamProfilesFile::Load(path(), &read, nullptr), Outcome::kLoaded);
  EXPECT_EQ(read, expected);
}

// The second case finds a name nested one level deeper and fills only name and fps; in the
// nine-row case the tenth to twelfth STREAM elements are dropped.
INSTANTIATE_TEST_SUITE_P(
    StreamProfilesFileTest, StreamProfilesFileReadTest,
    ::testing::Values(
        LenientCase{"names in any letter case",
                    "<VIDEO_SETTING><Streams><Stream><ENCODE>1</ENCODE><Name>A</Name><WIDTH>320</WIDTH>"
                    "<Height>240</Height><FPS>25</FPS><Video_BR>256</Video_BR><AUDIO_br>40</AUDIO_br></Stream>"
                    "</Streams></VIDEO_SETTING>",
                    {{"1", "A", "320", "240", "25", "256", "40"}}},
        LenientCase{"missing elements read as empty, found at any depth and in any order",
                    "<video_setting><STREAMS><STREAM><fps>10</fps><x><name>A</name></x></STREAM></STREAMS>"
                    "</video_setting>",
                    {{"", "A", "", "", "10", "", ""}}},
        LenientCase{"text, comments and other elements between take no row; an empty name is skipped",
                    "<video_setting>\r\n <STREAMS>\r\n  <STREAM><name>A</name></STREAM>\r\n  <!-- c -->\r\n"
                    "  <other/>\r\n  <STREAM><name></name><width>16</width></STREAM>\r\n"
                    "  <STREAM><name>B</name></STREAM>\r\n </STREAMS>\r\n</video_setting>\r\n",
                    {{"", "A", "", "", "", "", ""}, {"", "B", "", "", "", "", ""}}},
        LenientCase{"only the first STREAM's siblings are read",
                    "<video_setting><STREAMS><STREAM><name>A</name></STREAM></STREAMS>"
                    "<STREAMS><STREAM><name>B</name></STREAM></STREAMS></video_setting>",
                    {{"", "A", "", "", "", "", ""}}},
        LenientCase{
            "at most nine rows",
            "<video_setting><STREAMS><STREAM><name>1</name></STREAM><STREAM><name>2</name></STREAM>"
            "<STREAM><name>3</name></STREAM><STREAM><name>4</name></STREAM><STREAM><name>5</name></STREAM>"
            "<STREAM><name>6</name></STREAM><STREAM><name>7</name></STREAM><STREAM><name>8</name></STREAM>"
            "<STREAM><name>9</name></STREAM><STREAM><name>10</name></STREAM><STREAM><name>11</name></STREAM>"
            "<STREAM><name>12</name></STREAM></STREAMS></video_setting>",
            {{"", "1"}, {"", "2"}, {"", "3"}, {"", "4"}, {"", "5"}, {"", "6"}, {"", "7"}, {"", "8"}, {"", "9"}}},
        LenientCase{"no STREAM: a file saved from an empty table", "<video_setting><STREAMS/></video_setting>", {}}));

// A file that Load must refuse, and the outcome it must report.
struct FailedReadCase {
  const char* what;
  const char* file;  // null: no file
  Outcome outcome;
};

void PrintTo(const FailedReadCase& c, std::ostream* out) { *out << c.what; }

class StreamProfilesFileFailedReadTest : public StreamProfilesFileTest,
                                         public ::testing::WithParamInterface<FailedReadCase> {};

TEST_P(StreamProfilesFileFailedReadTest, LeavesTheRowsAsTheyWere) {
  const FailedReadCase& c = GetParam();
  if (c.file) WriteFileText(path(), c.file);
  Rows read = Sentinel();
  // errors starts non-empty, so the check below shows Load sets it in every outcome: empty unless
  // the outcome is kCorrupt.
  wxString errors = "sentinel";
  EXPECT_EQ(StreamProfilesFile::Load(path(), &read, &errors), c.outcome);
  EXPECT_EQ(read, Sentinel());
  EXPECT_EQ(errors.empty(), c.outcome != Outcome::kCorrupt) << errors;
}

// The batch file holds a video_setting element with streams but is still refused for its root.
INSTANTIATE_TEST_SUITE_P(StreamProfilesFileTest, StreamProfilesFileFailedReadTest,
                         ::testing::Values(FailedReadCase{"no file", nullptr, Outcome::kMissing},
                                           FailedReadCase{"empty file", "", Outcome::kCorrupt},
                                           FailedReadCase{"not XML", "default streams: Modem, ISDN", Outcome::kCorrupt},
                                           FailedReadCase{
                                               "a batch file",
                                               "<batch_videos_settings><video_setting><STREAMS><STREAM><name>A</name>"
                                               "</STREAM></STREAMS></video_setting></batch_videos_settings>",
                                               Outcome::kWrongRoot}));

TEST_F(StreamProfilesFileTest, AFileTheParserHadToRepairIsRefusedWithItsMessagesAndTheRowsStay) {
  Rows six;
  six[0] = Row({"", "Modem", "240", "192", "10", "40", "12"});
  six[1] = Row({"", "ISDN", "272", "218", "18", "110", "32"});
  six[2] = Row({"1", "ADSL1", "320", "256", "25", "256", "128"});
  six[3] = Row({"", "ADSL2", "400", "320", "25", "450", "48"});
  six[4] = Row({"", "MEGA", "512", "410", "25", "750", "96"});
  six[5] = Row({"1", "HD", "1280", "720", "25", "2000", "196"});
  ASSERT_TRUE(StreamProfilesFile::Save(path(), six));
  const std::string intact = ReadFileText(path());
  Rows read;
  wxString errors = "sentinel";
  // A clean load of the six saved rows also clears the error text.
  ASSERT_EQ(StreamProfilesFile::Load(path(), &read, &errors), Outcome::kLoaded);
  EXPECT_EQ(read, six);
  EXPECT_EQ(errors, "");

  // Cut inside the third row's audio bit rate, a repair keeps two whole rows and a third
  // whose audio bit rate is "1".
  for (const DamagedXml& damaged : DamagedCopies(intact, "<audio_br>1")) {
    // Labels each failure with the kind of damage; errors keeps the previous copy's text, so only
    // non-emptiness is checked.
    SCOPED_TRACE(damaged.what);
    WriteFileText(path(), damaged.bytes);
    read = Sentinel();
    // Each damaged copy is one a repairing parser could still turn into part of the table; Load
    // must call it corrupt, report messages and leave the sentinel as it was.
    EXPECT_EQ(StreamProfilesFile::Load(path(), &read, &errors), Outcome::kCorrupt);
    EXPECT_FALSE(errors.empty());
    EXPECT_EQ(read, Sentinel());
  }
}

TEST_F(StreamProfilesFileTest, AFolderInPlaceOfTheFileIsMissingAndCannotBeSavedOver) {
  // A folder where the file should be counts as no file on load, and Save fails without removing
  // it.
  fs::create_directory(path());
  Rows read = Sentinel();
  EXPECT_EQ(StreamProfilesFile::Load(path(), &read, nullptr), Outcome::kMissing);
  EXPECT_FALSE(StreamProfilesFile::Save(path(), StreamsTable::factoryStreamProfiles()));
  EXPECT_TRUE(fs::is_directory(path()));
}

TEST_F(StreamProfilesFileTest, SaveReplacesAnEarlierFileWholeAndLeavesNoTemporaryFileBehind) {
  // The old file is far longer than the new one, so the equal byte comparison shows none of its
  // bytes remain; listing the folder shows no temporary file is left.
  WriteFileText(path(), std::string(20000, 'x'));
  ASSERT_TRUE(StreamProfilesFile::Save(path(), StreamsTable::factoryStreamProfiles()));
  EXPECT_EQ(ReadFileBytes(path()), ReadFileBytes(kShippedProfiles));
  EXPECT_EQ(m_dir.entries(), std::vector<std::string>{"default_streams.xml"});
}

TEST_F(StreamProfilesFileTest, SaveMakesMissingFoldersAndFailsWhereAFileStandsInTheWay) {
  // The three folders below the temporary one do not exist yet, and Save creates them.
  const std::string deep = m_dir.path() + "/share/Brightmoor Works/Framewell Professional3/default_streams.xml";
  ASSERT_TRUE(StreamProfilesFile::Save(wxString::FromUTF8(deep), StreamsTable::factoryStreamProfiles()));
  EXPECT_EQ(ReadFileBytes(deep), ReadFileBytes(kShippedProfiles));

  WriteFileText(m_dir.file("plain"), "not a folder");
  // A regular file named plain sits where a folder is needed, either directly or with a further
  // missing folder below it, and Save fails in both cases.
  EXPECT_FALSE(
      StreamProfilesFile::Save(m_dir.file("plain") + "/default_streams.xml", StreamsTable::factoryStreamProfiles()));
  EXPECT_FALSE(StreamProfilesFile::Save(m_dir.file("plain") + "/sub/default_streams.xml",
                                        StreamsTable::factoryStreamProfiles()));
}

// One arrangement of folders and files, and the locations expected for reading and for saving.
struct LocationCase {
  bool programWritable;
  std::set<std::string> present;  // of "program", "user", "shared"
  const char* loadFrom;
  const char* saveTo;
};

void PrintTo(const LocationCase& c, std::ostream* out) {
  *out << (c.programWritable ? "writable" : "no") << " program folder, files:";
  for (const std::string& folder : c.present) *out << " " << folder;
  *out << "; reads " << c.loadFrom << ", saves " << c.saveTo;
}

class StreamProfilesFileLocationTest : public StreamProfilesFileTest,
                                       public ::testing::WithParamInterface<LocationCase> {};

TEST_P(StreamProfilesFileLocationTest, ReadsTheSavedCopyFirstThenTheUsersThenTheShippedOne) {
  const LocationCase& c = GetParam();
  // A program folder that does not exist is not writable, even for root.
  const std::string program = m_dir.path() + (c.programWritable ? "/bin" : "/no-such-bin");
  const std::string folders[] = {program, m_dir.path() + "/user", m_dir.path() + "/shared"};
  const char* const names[] = {"program", "user", "shared"};
  // The program folder is created only when it should be writable; the others are created only
  // when they hold a file.
  if (c.programWritable) fs::create_directory(program);
  for (int i = 0; i < 3; ++i) {
    if (!c.present.count(names[i])) continue;
    fs::create_directories(folders[i]);
    WriteFileText(folders[i] + "/default_streams.xml", "<video_setting/>");
  }
  // AppPaths takes the program folder, then the shared one, then the user's, which is why
  // folders[2] comes before folders[1].
  const AppPaths paths(program, folders[2], folders[1]);
  // Maps a case's folder name to the full file path there; an unknown name gives an empty path.
  auto folderOf = [&](const char* name) {
    for (int i = 0; i < 3; ++i) {
      if (std::string(name) == names[i]) return wxString::FromUTF8(folders[i] + "/default_streams.xml");
    }
    return wxString();
  };
  EXPECT_EQ(StreamProfilesFile::LoadPath(paths), folderOf(c.loadFrom));
  EXPECT_EQ(StreamProfilesFile::SavePath(paths), folderOf(c.saveTo));
}

// Reading prefers the program folder's file, then the user's, then the shared one, and with no
// file present uses the save location; saving goes to the program folder when it is writable and
// to the user folder otherwise, whatever files exist.
INSTANTIATE_TEST_SUITE_P(StreamProfilesFileTest, StreamProfilesFileLocationTest,
                         ::testing::Values(LocationCase{true, {"program", "user", "shared"}, "program", "program"},
                                           LocationCase{true, {"user", "shared"}, "user", "program"},
                                           LocationCase{true, {"shared"}, "shared", "program"},
                                           LocationCase{true, {}, "program", "program"},
                                           LocationCase{false, {"user", "shared"}, "user", "user"},
                                           LocationCase{false, {"shared"}, "shared", "user"},
                                           LocationCase{false, {}, "user", "user"}));

}  // namespace
