/*
 * Checks VideoSettingsFile: writing a settings XML file, reading one back, and the helpers that
 * turn loaded values into what the window shows. The output of save is compared byte for byte with
 * kFullFile and also read back through libxml2 directly, apart from XmlTreeDocument. ReadText
 * writes hand-made XML to a temporary file, loads it with XmlTreeDocument, checks it counts as a
 * settings document and passes its root to read. The fixture holds a TestTempDir whose clip.xml is
 * the file most tests save to.
 */
#include "app/core/VideoSettingsFile.h"

#include "tests/app/PrintWxString.h"
#include "tests/app/VideoSettingsSamples.h"
#include "tests/support/TestFiles.h"
#include "xml/XmlTreeDocument.h"
#include "xml/XmlTreeNode.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The file written for FullVideoSettings(), by hand: LF line ends, four blanks of
// indent, the elements in their fixed order with their misspelt names, an empty text as
// an empty element.
const char kFullFile[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<video_setting>\n"
    "    <VIDEO>\n"
    "        <input>/in/R&amp;D &lt;one&gt; clip.avi</input>\n"
    "        <output>/out/Z\xc3\xbcrich.fwf</output>\n"
    "        <start>3</start>\n"
    "        <end>12</end>\n"
    "        <crop_top>8</crop_top>\n"
    "        <crop_right>16</crop_right>\n"
    "        <crop_bottom>4</crop_bottom>\n"
    "        <crop_left>2</crop_left>\n"
    "    </VIDEO>\n"
    "    <FEATURES>\n"
    "        <deInterlace>true</deInterlace>\n"
    "        <encodeAudioOnly>false</encodeAudioOnly>\n"
    "        <aspectRatio>false</aspectRatio>\n"
    "        <mantain_souce_dimension>true</mantain_souce_dimension>\n"
    "        <generate_HTML>false</generate_HTML>\n"
    "        <show_video>true</show_video>\n"
    "        <generate_toolbar>true</generate_toolbar>\n"
    "        <secure_video>true</secure_video>\n"
    "        <menage_iis>false</menage_iis>\n"
    "        <audio_gain>-36</audio_gain>\n"
    "        <video_expire>05-03-2009</video_expire>\n"
    "    </FEATURES>\n"
    "    <STREAMS>\n"
    "        <STREAM>\n"
    "            <encode>1</encode>\n"
    "            <name>Web</name>\n"
    "            <width>320</width>\n"
    "            <height>240</height>\n"
    "            <fps>25</fps>\n"
    "            <video_br>256</video_br>\n"
    "            <audio_br>40</audio_br>\n"
    "        </STREAM>\n"
    "        <STREAM>\n"
    "            <encode/>\n"
    "            <name> </name>\n"
    "            <width/>\n"
    "            <height/>\n"
    "            <fps>12.5</fps>\n"
    "            <video_br/>\n"
    "            <audio_br>196</audio_br>\n"
    "        </STREAM>\n"
    "    </STREAMS>\n"
    "</video_setting>\n";

// (path of element names from the root, text) of every element holding text, in document
// order, as libxml2 itself reads the file.
std::vector<std::pair<std::string, std::string>> LeavesWithLibxml(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> leaves;
  // XML_PARSE_NONET keeps libxml2 from fetching anything over the network while parsing.
  xmlDoc* doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
  if (doc == nullptr) {
    ADD_FAILURE() << "libxml2 cannot parse " << path;
    return leaves;
  }
  // A local struct with a static function gives a recursive walk, which a lambda could not do by
  // calling itself.
  struct Walk {
    // Appends the node's name to the prefix, so the input element under VIDEO becomes
    // "/video_setting/VIDEO/input".
    static void Visit(xmlNode* node, const std::string& prefix, decltype(leaves)& out) {
      const std::string here = prefix + "/" + reinterpret_cast<const char*>(node->name);
      // Only element children count; text and whitespace nodes between elements do not make a node
      // a container.
      bool hasElement = false;
      for (xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        hasElement = true;
        Visit(c, here, out);
      }
      // A node with no element children is a leaf, even an empty one such as <width/>, so every
      // written element is counted.
      if (!hasElement) {
        // The node's text comes back with entities resolved, so "&amp;" in the file reads as "&".
        xmlChar* text = xmlNodeGetContent(node);
        out.emplace_back(here, reinterpret_cast<const char*>(text));
        // The content is allocated by libxml2 and is released with its xmlFree once copied into a
        // std::string.
        xmlFree(text);
      }
    }
  };
  Walk::Visit(xmlDocGetRootElement(doc), "", leaves);
  // Freed only after the walk, since the names and texts are copied into leaves before this point.
  xmlFreeDoc(doc);
  return leaves;
}

// Each call overwrites the same in.xml, so one test can read several texts in turn.
VideoSettings ReadText(const std::string& text, const TestTempDir& dir) {
  WriteFileText(dir.file("in.xml"), text);
  XmlTreeDocument document;
  // EXPECT rather than ASSERT, since ASSERT macros need a function returning void and this one
  // returns the settings.
  EXPECT_TRUE(document.LoadFile(dir.file("in.xml"), nullptr));
  EXPECT_TRUE(VideoSettingsFile::isSettingsDocument(document));
  return VideoSettingsFile::read(document.GetRoot());
}

class VideoSettingsFileTest : public ::testing::Test {
 protected:
  // clip.xml in the test's temporary folder, the file the save tests write and read back.
  std::string path() const { return m_dir.file("clip.xml"); }
  TestTempDir m_dir;
};

}  // namespace

TEST_F(VideoSettingsFileTest, SavedSettingsAreByteForByteTheHandWrittenFile) {
  ASSERT_TRUE(VideoSettingsFile::save(path(), FullVideoSettings()));
  EXPECT_EQ(ReadFileText(path()), kFullFile);
  const auto leaves = LeavesWithLibxml(path());
  // 8 leaves in VIDEO, 11 in FEATURES and 7 in each of the two STREAM elements.
  ASSERT_EQ(leaves.size(), 8u + 11u + 14u);
  // The escaped text in the file reads back as the original path.
  EXPECT_EQ(leaves[0],
            std::make_pair(std::string("/video_setting/VIDEO/input"), std::string("/in/R&D <one> clip.avi")));
  // Indices 8 to 18 are the FEATURES leaves, so 18 is the last of them.
  EXPECT_EQ(leaves[18], std::make_pair(std::string("/video_setting/FEATURES/video_expire"), std::string("05-03-2009")));
  // Indices 0 to 18 cover VIDEO and FEATURES and 19 is the first stream's encode, so 20 is its
  // name.
  EXPECT_EQ(leaves[20], std::make_pair(std::string("/video_setting/STREAMS/STREAM/name"), std::string("Web")));
}

TEST_F(VideoSettingsFileTest, EveryValueComesBackAndTheStreamRowsCloseUp) {
  // The full settings and the defaults both go through save and read.
  for (VideoSettings written : {FullVideoSettings(), VideoSettings()}) {
    // A zero gain becomes 36, the top of the range parseAudioGain keeps, so the defaults are saved
    // with a nonzero gain; the full settings keep -36.
    written.audioGain = written.audioGain == 0 ? 36 : written.audioGain;
    ASSERT_TRUE(VideoSettingsFile::save(path(), written));
    XmlTreeDocument document;
    ASSERT_TRUE(document.LoadFile(path(), nullptr));
    const VideoSettings read = VideoSettingsFile::read(document.GetRoot());
    VideoSettings expected = written;
    // Rows close up on reading: the named rows written come first, in their order, and every row
    // after them is as a default Rows holds it.
    expected.streams = StreamsTable::Rows();
    int next = 0;
    for (const streamProfile& row : written.streams) {
      if (row.isNamed()) expected.streams[next++] = row;
    }
    EXPECT_EQ(read, expected);
    // For the full settings the file's first stream is written row 2, so it returns as row 0.
    EXPECT_EQ(read.streams[0].cells[streamProfile::kName], written.streams[2].cells[streamProfile::kName]);
  }
}

TEST_F(VideoSettingsFileTest, AnExpiryThatIsNotEnabledIsWrittenAsFalse) {
  VideoSettings s = FullVideoSettings();
  s.expireEnabled = false;
  ASSERT_TRUE(VideoSettingsFile::save(path(), s));
  // An expiry that is not enabled writes the text false in place of a date.
  EXPECT_NE(ReadFileText(path()).find("<video_expire>false</video_expire>"), std::string::npos);
}

TEST_F(VideoSettingsFileTest, AFileIsReadWhereverItsElementsStandAndInAnyLetterCase) {
  // Elements are matched by name in any letter case and wherever they stand: input inside
  // FEATURES, output two levels down under x and y; "TRUE" and "True" both read as true.
  const VideoSettings read = ReadText(
      "<VIDEO_SETTING><FEATURES><Input>/a.avi</Input><DEINTERLACE>TRUE</DEINTERLACE>"
      "<Secure_Video>True</Secure_Video><VIDEO_EXPIRE>31-12-2030</VIDEO_EXPIRE></FEATURES>"
      "<x><y><OUTPUT>/b.fwf</OUTPUT></y></x></VIDEO_SETTING>",
      m_dir);
  EXPECT_EQ(read.input, "/a.avi");
  EXPECT_EQ(read.output, "/b.fwf");
  EXPECT_TRUE(read.deinterlace);
  EXPECT_TRUE(read.secureVideo);
  ASSERT_TRUE(read.expireEnabled);
  // The date is read day first, so 31-12-2030 is the thirty-first of December.
  EXPECT_TRUE(read.expireDate.IsSameDate(wxDateTime(31, wxDateTime::Dec, 2030)));
  // Missing elements: empty texts and false.
  EXPECT_EQ(read.start, "");
  EXPECT_FALSE(read.keepAspect);
  EXPECT_FALSE(read.generateHtml);
  EXPECT_EQ(read.audioGain, 0);
  EXPECT_EQ(read.streams, StreamsTable::Rows());
}

struct ExpiryCase {
  const char* element;  // null: no element
  std::optional<wxDateTime> date;
};

// Only day-month-year with dashes, a four-digit year and a real calendar date enables the expiry.
// Anything before or after it, other separators, a two-digit year, 31 February and 29 February
// 2011 leave it off, while single-digit days and months and 29 February 2012 are accepted.
TEST_F(VideoSettingsFileTest, OnlyARealDateSwitchesTheExpiryOn) {
  const ExpiryCase cases[] = {
      {nullptr, std::nullopt},
      {"false", std::nullopt},
      {"FALSE", std::nullopt},
      {"", std::nullopt},
      {"never", std::nullopt},
      {"31-02-2009", std::nullopt},
      {"29-02-2011", std::nullopt},
      {"5-3-09", std::nullopt},
      {"05-03-2009x", std::nullopt},
      {" 05-03-2009", std::nullopt},
      {"05/03/2009", std::nullopt},
      {"05-03-2009", wxDateTime(5, wxDateTime::Mar, 2009)},
      {"5-3-2009", wxDateTime(5, wxDateTime::Mar, 2009)},
      {"29-02-2012", wxDateTime(29, wxDateTime::Feb, 2012)},
  };
  for (const ExpiryCase& c : cases) {
    SCOPED_TRACE(c.element ? c.element : "(missing)");
    // A null element leaves FEATURES empty, testing an expiry that is missing altogether.
    const std::string element = c.element ? std::string("<video_expire>") + c.element + "</video_expire>" : "";
    const VideoSettings read = ReadText("<video_setting><FEATURES>" + element + "</FEATURES></video_setting>", m_dir);
    EXPECT_EQ(read.expireEnabled, c.date.has_value());
    // The date is compared only when both sides enable the expiry, so one wrong flag gives a
    // single failure.
    if (c.date && read.expireEnabled) {
      EXPECT_TRUE(read.expireDate.IsSameDate(*c.date));
    }
  }
}

TEST_F(VideoSettingsFileTest, TheGainIsReadAsANumberAndKeptInItsRange) {
  // Leading blanks and a sign are taken, reading stops at the first non-digit, text with no digits
  // gives 0, and the result is kept within -36 to 36, numbers too big for an int included.
  const std::pair<const char*, int> cases[] = {{"-12", -12},
                                               {"  +7", 7},
                                               {"12abc", 12},
                                               {"abc", 0},
                                               {"", 0},
                                               {"-", 0},
                                               {"999", 36},
                                               {"-37", -36},
                                               {"99999999999999999999999", 36},
                                               {"-99999999999999999999999", -36},
                                               {"36", 36},
                                               {"-36", -36}};
  for (const auto& [text, gain] : cases) EXPECT_EQ(VideoSettingsFile::parseAudioGain(text), gain) << text;
}

TEST_F(VideoSettingsFileTest, StreamRowsAreTheNamedStreamsFromTheFirstOnAtMostNine) {
  std::string streams;
  // Twelve named streams, "1" to "12".
  for (int i = 1; i <= 12; ++i) streams += "<STREAM><name>" + std::to_string(i) + "</name></STREAM>\n";
  const VideoSettings twelve = ReadText("<video_setting><STREAMS>" + streams + "</STREAMS></video_setting>", m_dir);
  // Only the first nine come back, in file order, named "1" to "9".
  for (int row = 0; row < 9; ++row) EXPECT_EQ(twelve.streams[row].cells[streamProfile::kName], std::to_string(row + 1));
  const VideoSettings unnamed = ReadText(
      "<video_setting><STREAMS><STREAM><name/><width>16</width></STREAM><STREAM><name>B</name></STREAM>"
      "</STREAMS></video_setting>",
      m_dir);
  // The stream with an empty name is dropped although it has a width, so B moves up to row 0 and
  // row 1 stays unnamed.
  EXPECT_EQ(unnamed.streams[0].cells[streamProfile::kName], "B");
  EXPECT_FALSE(unnamed.streams[1].isNamed());
}

TEST_F(VideoSettingsFileTest, ALoadedFileMeansItsExtensionItsSecuredExpiryAndItsSizeOptions) {
  struct Case {
    const char* output;
    bool iis;
    const char* expected;
  };
  // The output's last extension becomes .jpg when IIS is managed and .fwf otherwise; a name
  // without one gets it added, a dot in a folder name or at the start of a file name is no
  // extension, and an empty output stays empty.
  const Case outputs[] = {{"/web/clip.avi", true, "/web/clip.jpg"},
                          {"/web/clip.jpg", false, "/web/clip.fwf"},
                          {"/home/j.doe/clip", false, "/home/j.doe/clip.fwf"},
                          {"/home/j.doe/.hidden", true, "/home/j.doe/.hidden.jpg"},
                          {"", true, ""}};
  for (const Case& c : outputs) {
    VideoSettings s;
    s.output = c.output;
    s.manageIIS = c.iis;
    VideoSettingsFile::normalizeLoaded(s);
    EXPECT_EQ(s.output, c.expected) << c.output;
  }
  VideoSettings unsecured = FullVideoSettings();
  unsecured.secureVideo = false;
  VideoSettingsFile::normalizeLoaded(unsecured);
  // Loading keeps an expiry only on a secured video, even when the file enables one.
  EXPECT_FALSE(unsecured.expireEnabled) << "an expiry counts only on a secured video";
  VideoSettings secured = FullVideoSettings();
  VideoSettingsFile::normalizeLoaded(secured);
  EXPECT_TRUE(secured.expireEnabled);

  struct Options {
    bool audioOnly, aspect, source;
    bool aspectTicked, aspectEnabled, sourceTicked, sourceEnabled;
    std::vector<int> locked;
  };
  // Aspect ratio alone locks Height and disables the source box; neither tick leaves both boxes
  // enabled and nothing locked; source dimension locks Width and Height and wins when both are
  // ticked, unticking aspect ratio; audio only unticks and disables both and locks Height, frame
  // rate and video bitrate.
  const Options options[] = {
      {false, true, false, true, true, false, false, {streamProfile::kHeight}},
      {false, false, false, false, true, false, true, {}},
      {false, false, true, false, false, true, true, {streamProfile::kWidth, streamProfile::kHeight}},
      {false, true, true, false, false, true, true, {streamProfile::kWidth, streamProfile::kHeight}},
      {true,
       true,
       true,
       false,
       false,
       false,
       false,
       {streamProfile::kHeight, streamProfile::kFrameRate, streamProfile::kVideoBitrate}},
  };
  for (const Options& o : options) {
    // Names the case by three 0/1 digits, for example 010 for aspect ratio alone.
    SCOPED_TRACE(testing::Message() << o.audioOnly << o.aspect << o.source);
    const StreamsInterlocks::State state = VideoSettingsFile::interlockState(o.audioOnly, o.aspect, o.source);
    EXPECT_EQ(state.aspectRatioTicked, o.aspectTicked);
    EXPECT_EQ(state.aspectRatioEnabled, o.aspectEnabled);
    EXPECT_EQ(state.sourceDimensionTicked, o.sourceTicked);
    EXPECT_EQ(state.sourceDimensionEnabled, o.sourceEnabled);
    EXPECT_EQ(state.videoOptionsEnabled, !o.audioOnly);
    // Collects the locked column numbers in ascending order to compare with the expected list.
    std::vector<int> locked;
    for (int column = 0; column < streamProfile::kColumnCount; ++column) {
      if (state.locked[column]) locked.push_back(column);
    }
    EXPECT_EQ(locked, o.locked);
  }
}

TEST_F(VideoSettingsFileTest, SaveNamesComeFromTheLastFileOrTheOutputAndGetTheXmlExtension) {
  // A file saved before is kept as the name, whatever the output.
  EXPECT_EQ(VideoSettingsFile::defaultSaveName("/s/last.xml", "/o/clip.fwf"), "/s/last.xml");
  // Without one, the name is the output's file name without its folder and with its extension
  // swapped for .xml; a dot in the folder name is ignored.
  EXPECT_EQ(VideoSettingsFile::defaultSaveName("", "/o.d/clip.fwf"), "clip.xml");
  EXPECT_EQ(VideoSettingsFile::defaultSaveName("", "/o/clip"), "clip.xml");
  // No earlier file and no output give no name.
  EXPECT_EQ(VideoSettingsFile::defaultSaveName("", ""), "");
  // withXmlExtension adds .xml only when the name has no extension of its own; a leading dot, as
  // in .hidden, does not count as one.
  EXPECT_EQ(VideoSettingsFile::withXmlExtension("/s.d/batch"), "/s.d/batch.xml");
  EXPECT_EQ(VideoSettingsFile::withXmlExtension("/s/batch.xml"), "/s/batch.xml");
  EXPECT_EQ(VideoSettingsFile::withXmlExtension("/s/batch.txt"), "/s/batch.txt");
  EXPECT_EQ(VideoSettingsFile::withXmlExtension("/s/.hidden"), "/s/.hidden.xml");
}

TEST_F(VideoSettingsFileTest, ASaveThatCannotBeWrittenSaysSo) {
  WriteFileText(m_dir.file("file"), "a file, not a folder");
  // A file standing where the folder should be makes the save fail and return false.
  EXPECT_FALSE(VideoSettingsFile::save(m_dir.file("file/clip.xml"), FullVideoSettings()));
  // A folder in the way of the file's name: the new file cannot replace it.
  std::filesystem::create_directory(m_dir.file("taken.xml"));
  EXPECT_FALSE(VideoSettingsFile::save(m_dir.file("taken.xml"), FullVideoSettings()));
  // The failed save leaves the directory in place.
  EXPECT_TRUE(std::filesystem::is_directory(m_dir.file("taken.xml")));
}
