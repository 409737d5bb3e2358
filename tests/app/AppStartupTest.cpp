/*
 * Runs the whole start-up sequence against the window test services and checks what it leaves
 * behind. That covers the app's vendor and name, engine registration before any window, the main
 * frame and its notebook page, the image handlers, the temporary-files folder, the clean-up of
 * files a killed run left, and the daily update question. The scripted prompts fail on any message
 * box they were not told to expect, so each test expects the update question before calling Run.
 * TearDown destroys every top-level window and flushes the deletions, so the next test starts with
 * no windows.
 */
#include "app/gui/AppStartup.h"

#include "app/gui/mainFrame.h"
#include "engine/streams/TemporaryFiles.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/support/TestFiles.h"

#include "tests/app/PrintWxString.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/weakref.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class AppStartupTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Destroy on a top-level window only schedules its deletion, so the pending deletions are
    // flushed before the windows are counted.
    for (wxWindow* window : wxTopLevelWindows) window->Destroy();
    FlushPendingDeletions();
    EXPECT_EQ(wxTopLevelWindows.GetCount(), 0u);
  }

  // The daily update question, answered `yes`.
  void ExpectUpdateQuestion(bool yes) {
    m_test.prompts
        .Expect(UserPrompts::Kind::kQuestion, "Framewell update manager",
                "Do you want to check if there is an update available ?")
        .Answer(yes);
  }

  WindowTestServices m_test;
};

}  // namespace

TEST_F(AppStartupTest, StartsTheEngineFirstAndShowsTheMainWindowOnItsVideoPage) {
  ExpectUpdateQuestion(false);
  // A weak reference is used so that the checks below see a null frame if start-up destroyed it
  // instead of returning a live one.
  wxWeakRef<wxWindow> frame = AppStartup::Run(m_test.services);
  ASSERT_TRUE(frame);
  auto* main = static_cast<mainFrame*>(frame.get());

  EXPECT_EQ(wxTheApp->GetVendorName(), "Brightmoor Works");
  EXPECT_EQ(wxTheApp->GetAppName(), "Framewell Professional3");
  EXPECT_EQ(m_test.engine.registered, 1);
  EXPECT_EQ(m_test.engine.windowsAtRegistration, 0) << "engine support comes before any window";
  EXPECT_EQ(wxTopLevelWindows.GetCount(), 1u);
  EXPECT_TRUE(main->IsShown());
  EXPECT_FALSE(main->IsIconized());
  EXPECT_EQ(main->GetId(), 10000);
  EXPECT_EQ(main->GetTitle(), ".");
  EXPECT_EQ(main->GetWindowStyleFlag() & mainFrame::kStyle, mainFrame::kStyle);
  auto* notebook = dynamic_cast<wxNotebook*>(main->FindWindow(mainFrame::kIdNotebook));
  ASSERT_NE(notebook, nullptr);
  EXPECT_EQ(notebook->GetSelection(), 1);
  EXPECT_EQ(main->tempDir(), m_test.folders.home()) << "the directory the configuration holds";
}

TEST_F(AppStartupTest, RegistersTheFourImageHandlersOnceEvenWhenRunTwice) {
  ExpectUpdateQuestion(false);
  AppStartup::Run(m_test.services);
  const size_t handlers = wxImage::GetHandlers().GetCount();
  for (wxBitmapType type : {wxBITMAP_TYPE_XPM, wxBITMAP_TYPE_PNG, wxBITMAP_TYPE_JPEG, wxBITMAP_TYPE_GIF}) {
    EXPECT_NE(wxImage::FindHandler(type), nullptr) << type;
  }
  // A second Run builds a second main window, but the count of image handlers must not grow.
  AppStartup::Run(m_test.services);
  EXPECT_EQ(wxImage::GetHandlers().GetCount(), handlers);
  EXPECT_EQ(wxTopLevelWindows.GetCount(), 2u);
}

TEST_F(AppStartupTest, StoredTemporaryFilesDirectoryIsTheOneTheWindowUses) {
  ASSERT_TRUE(m_test.config.SetTmpDir("/var/tmp/framewell"));
  ExpectUpdateQuestion(false);
  auto* main = AppStartup::Run(m_test.services);
  EXPECT_EQ(main->tempDir(), "/var/tmp/framewell");
}

TEST_F(AppStartupTest, FilesAKilledRunLeftUnfinishedGoAtStartUnlessARunningCopyHoldsThem) {
  const std::string tmp = m_test.folders.home();  // the configured temporary-files folder
  const std::string out = tmp + "/videos";
  std::filesystem::create_directories(out);
  WriteFileText(tmp + "/fwtmp-AbC123", "content of a killed run");
  WriteFileText(tmp + "/notes.txt", "the user's");
  WriteFileText(out + "/.clip.fwf.fwtmp-Q9q9Q9", "media file of a killed run");
  WriteFileText(out + "/clip.fwf", "the previous video");
  WriteFileText(tmp + "/fwtmp-Held12", "content of a running copy");
  // An exclusive flock on this file stands for a running copy holding it. Start-up must leave it
  // in place while it deletes the unlocked fwtmp- file and the file named in the journal.
  const int held = ::open((tmp + "/fwtmp-Held12").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const std::string journal = std::string(m_test.services.paths.userDataDir().fn_str()) + "/unfinished-files";
  std::filesystem::create_directories(std::filesystem::path(journal).parent_path());
  // The journal names the hidden media file by its full path, one path per line. notes.txt and
  // clip.fwf are neither listed nor carry the fwtmp- marker, so they must survive.
  WriteFileText(journal, out + "/.clip.fwf.fwtmp-Q9q9Q9\n");

  ExpectUpdateQuestion(false);
  ASSERT_NE(AppStartup::Run(m_test.services), nullptr);
  EXPECT_FALSE(FileExists(tmp + "/fwtmp-AbC123"));
  EXPECT_FALSE(FileExists(out + "/.clip.fwf.fwtmp-Q9q9Q9"));
  EXPECT_TRUE(FileExists(tmp + "/fwtmp-Held12"));
  EXPECT_EQ(ReadFileText(tmp + "/notes.txt"), "the user's");
  EXPECT_EQ(ReadFileText(out + "/clip.fwf"), "the previous video");
  EXPECT_EQ(TemporaryFiles::journalPath(), journal);
  ::close(held);
  // Run set the journal path globally, as the check above shows; resetting it keeps later tests
  // from writing to this test's journal.
  TemporaryFiles::setJournalPath("");
}

TEST_F(AppStartupTest, TheUpdateQuestionComesAtTheFirstStartOfADayWhateverTheAnswer) {
  ExpectUpdateQuestion(false);
  AppStartup::Run(m_test.services);
  m_test.prompts.VerifyAllShown();
  // The stored day is compared with the real clock, in year-month-day form.
  EXPECT_EQ(m_test.config.LastUpdateCheck(), wxDateTime::Now().Format("%Y-%m-%d"));
  // The next start the same day asks nothing (the script fails any box it did not expect).
  EXPECT_NE(AppStartup::Run(m_test.services), nullptr);
}

TEST_F(AppStartupTest, YesStartsTheUpdaterFromTheProgramFolderAndTheWindowIsNeverShown) {
  WriteStandInUpdater(m_test.programFolder.path());
  const wxString cwd = wxGetCwd();
  ExpectUpdateQuestion(true);
  // Answering yes makes Run return no window. The frame it built is closed, which the engine's
  // unregistration count confirms below.
  EXPECT_EQ(AppStartup::Run(m_test.services), nullptr);
  m_test.prompts.VerifyAllShown();
  EXPECT_EQ(WaitForStandInUpdater(m_test.programFolder.path()),
            (std::vector<std::string>{std::filesystem::canonical(m_test.programFolder.path()).string(), "--savelog",
                                      "--restart", "--xrc=webupdatedlg.xrc", "--res=wxWebUpdateDlg",
                                      "--xml=webupdate_pro.xml"}));
  EXPECT_EQ(wxGetCwd(), cwd) << "the program's own current directory stays";
  EXPECT_EQ(m_test.engine.unregistered, 1) << "the window was closed";
  FlushPendingDeletions();
  EXPECT_EQ(wxTopLevelWindows.GetCount(), 0u);
}
