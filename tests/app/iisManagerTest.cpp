// The web-server extension dialog on its own, in its real modal loop.
#include "app/gui/iisManager.h"

#include "app/core/AppLinks.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include <functional>
#include <tuple>
#include <vector>

namespace {

class iisManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_frame = new wxFrame(nullptr, wxID_ANY, "owner");
    m_box = new wxCheckBox(m_frame, 10087, "Manage IIS");
  }
  void TearDown() override {
    m_frame->Destroy();
    FlushPendingDeletions();
  }

  iisManager* Open(bool boxTicked) {
    m_box->SetValue(boxTicked);
    return new iisManager(m_browser, m_frame, 10085, "IIS Manager", wxDefaultPosition, wxSize(650, 100),
                          wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, m_box, "fwf");
  }

  // Shows `dialog` modally, runs `act` inside its loop and gives ShowModal's code.
  static int ShowAndDo(iisManager* dialog, const std::function<void(wxDialog&)>& act) {
    int code = -1;
    RunInModalLoop([dialog](wxDialog* d) { return d == dialog; }, act, [&] { code = dialog->ShowModal(); });
    return code;
  }

  RecordingWebBrowser m_browser;
  wxFrame* m_frame = nullptr;
  wxCheckBox* m_box = nullptr;
};

}  // namespace

TEST_F(iisManagerTest, ShowsTheExplanationOrTheQuestionByTheBoxsNewState) {
  for (bool ticked : {true, false}) {
    SCOPED_TRACE(ticked);
    iisManager* dialog = Open(ticked);
    EXPECT_EQ(dialog->GetId(), 10085);
    EXPECT_EQ(dialog->GetTitle(), "IIS Manager");
    EXPECT_EQ(dialog->GetName(), "dialog");
    auto* message = dynamic_cast<wxStaticText*>(dialog->FindWindow(10002));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetLabel(),
              ticked ? "The web server IIS 6 for security reason, block all files with unknown extension and it "
                       "doesn't serve the video file; \nas conseguence the Applet player show the File Not Found "
                       "error message.\nTo fix the issue, the video name will be modified from myvideo.fwf to "
                       "myvideo.jpg \nand as conseguence will be changed the VideoPath parameter value in the "
                       "applet code. \nDo you want to continue?"
                     : "\nAre you sure your web server isn't IIS 6? \n\n(The web server IIS 6 for security reason, "
                       "block all files with unknown extension.\nIf you are not sure of your web server verify "
                       "it.)\n");
    const std::tuple<int, const char*, const char*, bool> buttons[] = {
        {10000, "Ok", "change file extension", true},
        {10004, "Cancel", "cancel and exit", true},
        {10001, "Check", "check if your web server is IIS", false}};
    for (const auto& [id, label, tip, shown] : buttons) {
      auto* button = dynamic_cast<wxButton*>(dialog->FindWindow(id));
      ASSERT_NE(button, nullptr) << id;
      EXPECT_EQ(button->GetLabel(), label);
      EXPECT_EQ(button->GetToolTipText(), tip);
      EXPECT_EQ(button->IsShown(), shown);
    }
    EXPECT_EQ(dialog->GetDefaultItem(), dialog->FindWindow(10001));
    EXPECT_EQ(dialog->getExtension(), "") << "nothing is chosen before Ok or Cancel";
    EXPECT_EQ(dialog->getResult(), ticked);
    dialog->Destroy();
  }
}

TEST_F(iisManagerTest, OkConfirmsTheNewStateCancelAndTheCloseBoxTurnItBack) {
  enum class Action { kOk, kCancel, kCloseBox };
  struct Case {
    bool opened;
    Action action;
    int code;
    bool result;
    const char* extension;
  };
  const Case cases[] = {
      {true, Action::kOk, 1, true, "jpg"},        {true, Action::kCancel, 0, false, "fwf"},
      {true, Action::kCloseBox, 0, false, "fwf"}, {false, Action::kOk, 1, false, "fwf"},
      {false, Action::kCancel, 0, true, "jpg"},   {false, Action::kCloseBox, 0, true, "jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "opened " << c.opened << ", action " << static_cast<int>(c.action));
    iisManager* dialog = Open(c.opened);
    const int code = ShowAndDo(dialog, [&](wxDialog& shown) {
      if (c.action == Action::kOk) PressButton(shown, 10000);
      if (c.action == Action::kCancel) PressButton(shown, 10004);
      if (c.action == Action::kCloseBox) shown.Close();
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(dialog->getResult(), c.result);
    EXPECT_EQ(dialog->getExtension(), c.extension);
    dialog->Destroy();
  }
}

TEST_F(iisManagerTest, CheckOpensTheServerCheckPageAndTheDialogStays) {
  iisManager* dialog = Open(true);
  const int code = ShowAndDo(dialog, [&](wxDialog& shown) {
    EXPECT_FALSE(SaveScreenshot(&shown, "iisManager").empty());
    PressButton(shown, 10001);
    EXPECT_TRUE(shown.IsModal());
    PressButton(shown, 10000);
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(m_browser.opened, std::vector<wxString>{AppLinks::getServerCheckUrl()});
  dialog->Destroy();
}

TEST_F(iisManagerTest, TheClassFactoryMakesAnEmptyDialogThatCreateMakesWhole) {
  const wxClassInfo* info = wxClassInfo::FindClass("iisManager");
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->IsKindOf(wxCLASSINFO(wxDialog)));
  auto* dialog = dynamic_cast<iisManager*>(wxCreateDynamicObject("iisManager"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->FindWindow(iisManager::kIdMessage), nullptr) << "no window yet";
  EXPECT_EQ(dialog->getExtension(), "");

  m_box->SetValue(true);
  ASSERT_TRUE(dialog->Create(m_frame, 10085, "IIS Manager", wxDefaultPosition, wxSize(650, 100),
                             wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, m_box, "fwf"));
  auto* message = dynamic_cast<wxStaticText*>(dialog->FindWindow(iisManager::kIdMessage));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->GetLabel(), iisManager::kExplanation);
  const int code = ShowAndDo(dialog, [&](wxDialog& shown) {
    PressButton(shown, iisManager::kIdCheck);
    EXPECT_TRUE(shown.IsModal());
    PressButton(shown, iisManager::kIdOk);
  });
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(dialog->getResult());
  EXPECT_EQ(dialog->getExtension(), "jpg");
  EXPECT_TRUE(m_browser.opened.empty()) << "made without a browser, Check opens none";
  dialog->Destroy();
}
