// The HTML page around a finished media file: its bytes against the page as the player
// expects it, written out here by hand, and the page and the player's files on disk.
#include "app/core/HtmlPageWriter.h"

#include "tests/app/ExpectedHtmlPage.h"
#include "tests/app/PrintWxString.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The page of clip.fwf, 320 x 240, streams "ADSL1" and "MEGA".
std::string ClipPage(bool toolbar) {
  // The player's box is the encoded size plus a fixed margin: 320 + 2 = 322 wide, and 240 + 18 =
  // 258 high without the toolbar or 240 + 27 = 267 with it. The audio-only case below keeps the
  // same margins (512 + 2 by 0 + 18).
  return ExpectedVideoPage("clip.fwf", "ADSL1, MEGA", 322, toolbar ? 267 : 258, toolbar);
}

// Each test gets its own temporary folder. "program" plays the program's data folder that holds
// the player's files, and "site" is the folder beside the media file where the page and the copies
// go.
class HtmlPageWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both player files get short, known contents, so a later read can tell a fresh copy from an
    // older file that a test planted in "site".
    fs::create_directories(m_dir.file("program"));
    fs::create_directories(m_dir.file("site"));
    WriteFileText(m_dir.file("program/framewell.jar"), "the player's archive");
    WriteFileText(m_dir.file("program/framewell_tb1.jpg"), "the toolbar skin");
  }

  // clip.fwf in the site folder: 320 x 240, "ADSL1" and "MEGA" ticked, "Modem" not.
  HtmlPageWriter::Page Clip(bool toolbar) {
    // Rows 1 and 3 stay default. A row is ticked by a "1" in its first cell, so row 0, with an
    // empty first cell, is left out of the page's "Stream:" line. That line lists only "ADSL1,
    // MEGA", in table order, joined by ", ".
    HtmlPageWriter::Page page;
    page.mediaPath = m_dir.file("site/clip.fwf");
    // Cells in order: ticked flag, name, width, height, frame rate, video kbit/s, audio kbit/s.
    page.streams[0] = streamProfile{{"", "Modem", "240", "192", "10", "40", "12"}};
    page.streams[2] = streamProfile{{"1", "ADSL1", "320", "256", "25", "256", "40"}};
    page.streams[4] = streamProfile{{"1", "MEGA", "512", "410", "25", "750", "96"}};
    page.encodedWidth = 320;
    page.encodedHeight = 240;
    page.graphicToolbar = toolbar;
    return page;
  }
  // write takes the data folder as a wxString.
  wxString Program() { return m_dir.file("program"); }

  TestTempDir m_dir;
};

}  // namespace

// The comparison is of raw bytes in a std::string, so character encoding, entity escaping and line
// ends all count, not only the visible text.
TEST_F(HtmlPageWriterTest, PageIsThePlayersPageByteForByteWithAndWithoutTheToolbar) {
  EXPECT_EQ(HtmlPageWriter::pageBytes(Clip(true)), ClipPage(true));
  EXPECT_EQ(HtmlPageWriter::pageBytes(Clip(false)), ClipPage(false));
}

TEST_F(HtmlPageWriterTest, PageFollowsTheJob) {
  struct Case {
    const char* what;
    std::function<void(HtmlPageWriter::Page&)> change;
    std::vector<std::pair<std::string, std::string>> replaced;  // in the page without toolbar
  };
  // In each case one change is applied to the job, and the page without the toolbar is edited by
  // substitution. Each `from` replaces its first occurrence only. The web-server case shows that
  // only the media file's name, never its folder, reaches the page.
  const Case cases[] = {
      {"an audio-only job: the last row's width and no height",
       [](HtmlPageWriter::Page& p) {
         // Audio-only pages carry the audio program's name in their title, heading and footer, and
         // "Audio:" instead of "Video:". The box is 512 + 2 wide and 0 + 18 high.
         p.audioOnly = true;
         p.encodedWidth = 512;
         p.encodedHeight = 0;
       },
       {{"<title>Framewell</title>", "<title>Tonewright</title>"},
        {"<h3>Framewell</h3>", "<h3>Tonewright</h3>"},
        {"width=\"322\" height=\"258\"", "width=\"514\" height=\"18\""},
        {"<p>Video: clip.fwf", "<p>Audio: clip.fwf"},
        {"<p>Framewell, a", "<p>Tonewright, a"}}},
      {"the web-server extension",
       [](HtmlPageWriter::Page& p) { p.mediaPath = "/srv/www/clip.jpg"; },
       {{"value=\"clip.fwf\"", "value=\"clip.jpg\""}, {"Video: clip.fwf", "Video: clip.jpg"}}},
      {"names with markup and characters beyond ISO-8859-1",
       [](HtmlPageWriter::Page& p) {
         // Markup characters in a row name become entities. Characters inside ISO-8859-1 are
         // expected as single bytes of that charset, and the one beyond it as a decimal numeric
         // reference. Only the "Stream:" line changes, because only the ticked rows' names appear
         // on the page.
         p.streams[2].cells[streamProfile::kName] = "R&D <1>";
         p.streams[4].cells[streamProfile::kName] = wxString::FromUTF8("\"Caf\xC3\xA9\" \xE6\x9D\xB1");
       },
       {{"Stream: ADSL1, MEGA", "Stream: R&amp;D &lt;1&gt;, &quot;Caf\xE9&quot; &#26481;"}}},
      {"no ticked row",
       [](HtmlPageWriter::Page& p) { p.streams = StreamsTable::Rows(); },
       {{"Stream: ADSL1, MEGA</p>", "Stream: </p>"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh page, so changes from earlier cases do not pile up.
    HtmlPageWriter::Page page = Clip(false);
    c.change(page);
    std::string expected = ClipPage(false);
    for (const auto& [from, to] : c.replaced) {
      const size_t at = expected.find(from);
      // Without this stop, a fragment missing from the page would leave `expected` unchanged, and
      // the case would test nothing.
      ASSERT_NE(at, std::string::npos) << from;
      expected.replace(at, from.size(), to);
    }
    EXPECT_EQ(HtmlPageWriter::pageBytes(page), expected);
  }
}

TEST_F(HtmlPageWriterTest, PageIsNamedAfterTheMediaFilesNameOnly) {
  // Only the last extension of the file name becomes "htm". A dot in a folder name ("/o.d/clip")
  // is not an extension, so there ".htm" is appended.
  EXPECT_EQ(HtmlPageWriter::pagePath("/o/clip.fwf"), "/o/clip.htm");
  EXPECT_EQ(HtmlPageWriter::pagePath("/o/clip.jpg"), "/o/clip.htm");
  EXPECT_EQ(HtmlPageWriter::pagePath("/o.d/clip"), "/o.d/clip.htm");
  EXPECT_EQ(HtmlPageWriter::pagePath("/o/my.clip.fwf"), "/o/my.clip.htm");
}

// Older copies of the page and the archive in "site" are overwritten, and a fully successful write
// reports an empty problem.
TEST_F(HtmlPageWriterTest, WritesThePageAndCopiesThePlayersFilesOverOlderOnes) {
  WriteFileText(m_dir.file("site/clip.htm"), "an older page");
  WriteFileText(m_dir.file("site/framewell.jar"), "an older archive");
  const HtmlPageWriter::Result result = HtmlPageWriter::write(Clip(true), Program());
  EXPECT_TRUE(result.written);
  EXPECT_EQ(result.problem, "");
  EXPECT_EQ(result.pagePath, m_dir.file("site/clip.htm"));
  EXPECT_EQ(ReadFileText(m_dir.file("site/clip.htm")), ClipPage(true));
  EXPECT_EQ(ReadFileText(m_dir.file("site/framewell.jar")), "the player's archive");
  EXPECT_EQ(ReadFileText(m_dir.file("site/framewell_tb1.jpg")), "the toolbar skin");

  // Without the toolbar the skin image is neither needed nor copied.
  fs::remove(m_dir.file("site/framewell_tb1.jpg"));
  // The skin is removed from both places, so a page without the toolbar gives nothing to copy and
  // the test can check that no skin appears.
  fs::remove(m_dir.file("program/framewell_tb1.jpg"));
  EXPECT_TRUE(HtmlPageWriter::write(Clip(false), Program()).written);
  EXPECT_EQ(ReadFileText(m_dir.file("site/clip.htm")), ClipPage(false));
  EXPECT_FALSE(FileExists(m_dir.file("site/framewell_tb1.jpg")));
}

TEST_F(HtmlPageWriterTest, WithoutThePlayersFilesThePageIsWrittenAndTheMissingFilesAreNamed) {
  // The player may already be on the web server: the page is written all the same.
  fs::remove(m_dir.file("program/framewell_tb1.jpg"));
  // Only the skin is missing, so the archive is still copied. The page is written, and the problem
  // names the page once and then lists each missing file on its own line with its reason.
  HtmlPageWriter::Result result = HtmlPageWriter::write(Clip(true), Program());
  EXPECT_TRUE(result.written);
  EXPECT_EQ(ReadFileText(m_dir.file("site/clip.htm")), ClipPage(true));
  EXPECT_EQ(ReadFileText(m_dir.file("site/framewell.jar")), "the player's archive") << "what is there is copied";
  const std::string notInData = ": it is not in the program's data folder " + m_dir.file("program");
  EXPECT_EQ(result.problem, "The player's files were not copied beside the HTML page " + m_dir.file("site/clip.htm") +
                                ":\nframewell_tb1.jpg" + notInData);

  fs::remove(m_dir.file("program/framewell.jar"));
  // With both files missing, they are listed archive first, then skin, and nothing is left beside
  // the page.
  fs::remove(m_dir.file("site/framewell.jar"));
  result = HtmlPageWriter::write(Clip(true), Program());
  EXPECT_TRUE(result.written);
  EXPECT_EQ(result.problem, "The player's files were not copied beside the HTML page " + m_dir.file("site/clip.htm") +
                                ":\nframewell.jar" + notInData + "\nframewell_tb1.jpg" + notInData);
  EXPECT_FALSE(FileExists(m_dir.file("site/framewell.jar")));

  // An empty data folder gives a different reason. Only the archive is listed because this page
  // has no toolbar and needs no skin.
  result = HtmlPageWriter::write(Clip(false), "");
  EXPECT_TRUE(result.written) << "no data folder";
  EXPECT_EQ(result.problem, "The player's files were not copied beside the HTML page " + m_dir.file("site/clip.htm") +
                                ":\nframewell.jar: the program's data folder is not known");
}

TEST_F(HtmlPageWriterTest, ARunsReportTellsEachMissingPlayerFileOnceForAllItsPages) {
  // Three pages lack the archive, one of them also its toolbar skin; one page has all.
  fs::remove(m_dir.file("program/framewell.jar"));
  fs::remove(m_dir.file("program/framewell_tb1.jpg"));
  const std::string notInData = ": it is not in the program's data folder " + m_dir.file("program");
  std::vector<HtmlPageWriter::Result> results;
  // Only "b" has the toolbar and so needs the skin. The archive is put back just before "d", so
  // "d" has everything. Pages "a" and "c" share the same missing list and are merged as "2 HTML
  // pages". "b", whose list differs, gets its own paragraph with its page path, after a blank
  // line.
  for (const std::string name : {"a", "b", "c", "d"}) {
    HtmlPageWriter::Page page = Clip(name == "b");
    page.mediaPath = m_dir.file("site/" + name + ".fwf");
    if (name == "d") WriteFileText(m_dir.file("program/framewell.jar"), "the player's archive");
    results.push_back(HtmlPageWriter::write(page, Program()));
  }
  EXPECT_EQ(HtmlPageWriter::report(results),
            "The player's files were not copied beside 2 HTML pages:\nframewell.jar" + notInData +
                "\n\nThe player's files were not copied beside the HTML page " + m_dir.file("site/b.htm") +
                ":\nframewell.jar" + notInData + "\nframewell_tb1.jpg" + notInData);
  // One page alone is told as its own result tells it; pages in place add nothing.
  EXPECT_EQ(HtmlPageWriter::report({results[0], results[3]}), results[0].problem);
  EXPECT_EQ(HtmlPageWriter::report({results[3]}), "");
  EXPECT_EQ(HtmlPageWriter::report({}), "");

  // Pages that could not be written are listed together.
  WriteFileText(m_dir.file("blocked"), "a file, not a folder");
  // Two pages that could not be written share one heading listing their paths. Their common copy
  // failure, which names only the folder, is then merged as for 2 pages.
  HtmlPageWriter::Page blocked = Clip(false);
  blocked.mediaPath = m_dir.file("blocked/x.fwf");
  const HtmlPageWriter::Result x = HtmlPageWriter::write(blocked, Program());
  blocked.mediaPath = m_dir.file("blocked/y.fwf");
  const HtmlPageWriter::Result y = HtmlPageWriter::write(blocked, Program());
  EXPECT_EQ(HtmlPageWriter::report({x, y}), "The HTML pages could not be written:\n" + m_dir.file("blocked/x.htm") +
                                                "\n" + m_dir.file("blocked/y.htm") +
                                                "\n\nThe player's files were not copied beside 2 HTML pages:"
                                                "\nframewell.jar: it could not be written in " +
                                                m_dir.file("blocked"));
}

TEST_F(HtmlPageWriterTest, APageOrCopyThatCannotBeWrittenIsReportedAndLeavesTheOlderFilesAsTheyWere) {
  // The media file's "folder" is a regular file: nothing can be written in it.
  WriteFileText(m_dir.file("blocked"), "a file, not a folder");
  HtmlPageWriter::Page page = Clip(false);
  page.mediaPath = m_dir.file("blocked/clip.fwf");
  // A regular file stands where the folder should be, so both the page and the archive copy fail.
  // The problem has two paragraphs, page first. Only the archive is named because this page has no
  // toolbar.
  HtmlPageWriter::Result result = HtmlPageWriter::write(page, Program());
  EXPECT_FALSE(result.written);
  EXPECT_EQ(result.problem, "The HTML page could not be written:\n" + m_dir.file("blocked/clip.htm") +
                                "\n\nThe player's files were not copied beside the HTML page " +
                                m_dir.file("blocked/clip.htm") + ":\nframewell.jar: it could not be written in " +
                                m_dir.file("blocked"));

  // The page goes in, but a folder stands where the archive is to be copied.
  fs::create_directory(m_dir.file("site/framewell.jar"));
  // A folder in place of the archive target blocks only the copy. The page is still written, and
  // the reason names the "site" folder, not the file.
  result = HtmlPageWriter::write(Clip(false), Program());
  EXPECT_TRUE(result.written);
  EXPECT_EQ(result.problem, "The player's files were not copied beside the HTML page " + m_dir.file("site/clip.htm") +
                                ":\nframewell.jar: it could not be written in " + m_dir.file("site"));
  fs::remove(m_dir.file("site/framewell.jar"));

  // An archive that fails while it is read: the older copy beside the page stays whole,
  // and no temporary file is left.
  WriteFileText(m_dir.file("site/framewell.jar"), "an older archive");
  fs::remove(m_dir.file("program/framewell.jar"));
  // On Linux, /proc/self/mem opens but fails when read from its start, so the copy fails while
  // reading the source. The test expects the older archive to stay intact.
  fs::create_symlink("/proc/self/mem", m_dir.file("program/framewell.jar"));
  result = HtmlPageWriter::write(Clip(false), Program());
  EXPECT_EQ(result.problem, "The player's files were not copied beside the HTML page " + m_dir.file("site/clip.htm") +
                                ":\nframewell.jar: it could not be read from the program's data folder");
  EXPECT_EQ(ReadFileText(m_dir.file("site/framewell.jar")), "an older archive");
  // The listing must be exactly these two names, so any partial or temporary file left in "site"
  // fails the test.
  EXPECT_EQ(DirectoryEntries(m_dir.file("site")), (std::vector<std::string>{"clip.htm", "framewell.jar"}));
}

TEST_F(HtmlPageWriterTest, AMediaFileInTheDataFolderItselfLeavesThePlayersFilesWhole) {
  HtmlPageWriter::Page page = Clip(true);
  page.mediaPath = m_dir.file("program/clip.fwf");
  // Here the copy's source and target are the same files. The test expects them to keep their
  // contents rather than be emptied, while the page is still written beside them.
  EXPECT_TRUE(HtmlPageWriter::write(page, Program()).written);
  EXPECT_EQ(ReadFileText(m_dir.file("program/framewell.jar")), "the player's archive");
  EXPECT_EQ(ReadFileText(m_dir.file("program/framewell_tb1.jpg")), "the toolbar skin");
  EXPECT_EQ(ReadFileText(m_dir.file("program/clip.htm")), ClipPage(true));
}
