#include "app/AppStartup.h"

#include "app/mainFrame.h"
#include "tests/app/GuiTestSupport.h"

#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/weakref.h>

namespace {

class AppStartupTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (wxWindow* window : wxTopLevelWindows) window->Destroy();
    FlushPendingDeletions();
    EXPECT_EQ(wxTopLevelWindows.GetCount(), 0u);
  }

  WindowTestServices m_test;
};

}  // namespace

TEST_F(AppStartupTest, StartsTheEngineFirstAndShowsTheMainWindowOnItsVideoPage) {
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
  auto* main = AppStartup::Run(m_test.services);
  EXPECT_EQ(main->tempDir(), "/var/tmp/framewell");
}
