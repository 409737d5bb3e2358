#include "app/AppStartup.h"

#include "app/mainFrame.h"
#include "tests/app/GuiTestSupport.h"

#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>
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
    for (wxWindow* window : wxTopLevelWindows) window->Destroy();
    FlushPendingDeletions();
    EXPECT_EQ(wxTopLevelWindows.GetCount(), 0u);
  }

  // The daily update question, answered `yes`.
  void ExpectUpdateQuestion(bool yes) {
    m_test.prompts.Expect(UserPrompts::Kind::kQuestion, "Framewell update manager",
                          "Do you want to check if there is an update available ?")
        .Answer(yes);
  }

  WindowTestServices m_test;
};

}  // namespace

TEST_F(AppStartupTest, StartsTheEngineFirstAndShowsTheMainWindowOnItsVideoPage) {
  ExpectUpdateQuestion(false);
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

TEST_F(AppStartupTest, TheUpdateQuestionComesAtTheFirstStartOfADayWhateverTheAnswer) {
  ExpectUpdateQuestion(false);
  AppStartup::Run(m_test.services);
  m_test.prompts.VerifyAllShown();
  EXPECT_EQ(m_test.config.LastUpdateCheck(), wxDateTime::Now().Format("%Y-%m-%d"));
  // The next start the same day asks nothing (the script fails any box it did not expect).
  EXPECT_NE(AppStartup::Run(m_test.services), nullptr);
}

TEST_F(AppStartupTest, YesStartsTheUpdaterFromTheProgramFolderAndTheWindowIsNeverShown) {
  WriteStandInUpdater(m_test.programFolder.path());
  const wxString cwd = wxGetCwd();
  ExpectUpdateQuestion(true);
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
