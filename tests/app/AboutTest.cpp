/*
 * Drives the About box the way the user meets it: a real main window opens it through its About
 * command inside a genuine modal loop, and each test checks its texts, layout and the way it ends.
 * SetUp and TearDown surround every test with the main window and a check that no top-level window
 * outlives it; OpenAboutAndThen checks that the box is destroyed once, by its opener.
 */
#include "app/gui/About.h"

#include "app/core/AboutTexts.h"
#include "app/core/AppIdentity.h"
#include "app/gui/mainFrame.h"
#include "tests/app/GuiTestSupport.h"

#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <functional>
#include <string>

namespace {

class AboutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_frame = new mainFrame(m_test.services, nullptr, mainFrame::kIdFrame, ".", wxDefaultPosition, wxSize(904, 710),
                            mainFrame::kStyle);
    m_frame->Show();
  }

  void TearDown() override {
    // The weak reference is null when the window is already gone, so it is destroyed at most once;
    // pending deletions then run so that the window count is final.
    if (m_frame) m_frame->Destroy();
    FlushPendingDeletions();
    EXPECT_EQ(wxTopLevelWindows.GetCount(), 0u);
  }

  // Opens the About box through the frame's "About" command in its real modal loop and
  // runs `whileOpen` inside that loop with the box. A watchdog ends a loop that would
  // otherwise never end, and fails the test.
  void OpenAboutAndThen(const std::function<void(About&)>& whileOpen) {
    wxDialog* seen = RunInModalLoop([](wxDialog* dialog) { return dynamic_cast<About*>(dialog) != nullptr; },
                                    [&](wxDialog& dialog) { whileOpen(static_cast<About&>(dialog)); },
                                    [&] {
                                      wxCommandEvent about(wxEVT_MENU, mainFrame::kIdAbout);
                                      m_frame->ProcessWindowEvent(about);
                                    });
    // Without an About box seen, the checks below would mean nothing, so the helper stops here.
    ASSERT_NE(seen, nullptr) << "the About command opened no About box";
    // The opener destroyed the box once; the toolkit deletes it at idle time.
    EXPECT_TRUE(wxPendingDelete.Member(seen));
    FlushPendingDeletions();
    EXPECT_EQ(wxTopLevelWindows.GetCount(), 1u) << "only the main window is left";
  }

  WindowTestServices m_test;
  wxWeakRef<wxWindow> m_frame;
};

wxString TextOf(About& about, int id) {
  auto* text = dynamic_cast<wxStaticText*>(about.FindWindow(id));
  return text ? text->GetLabel() : wxString("<missing>");
}

}  // namespace

TEST_F(AboutTest, AboutCommandShowsTheBoxWithItsTextsAndOkEndsIt) {
  OpenAboutAndThen([](About& about) {
    EXPECT_EQ(about.GetId(), 10022);
    EXPECT_EQ(about.GetTitle(), "About Framewell");
    EXPECT_EQ(about.GetName(), "dialog");
    EXPECT_TRUE(about.HasFlag(wxRESIZE_BORDER));
    EXPECT_TRUE(about.HasExtraStyle(wxWS_EX_BLOCK_EVENTS));
    EXPECT_GE(about.GetSize().x, 420);
    EXPECT_GE(about.GetSize().y, 450);
    EXPECT_EQ(TextOf(about, About::kIdVersion), AboutTexts::VersionText());
    EXPECT_EQ(TextOf(about, About::kIdBuild), AboutTexts::BuildText());
    EXPECT_EQ(TextOf(about, About::kIdDate), AboutTexts::DateText());
    EXPECT_EQ(TextOf(about, About::kIdNotice), AboutTexts::NoticeText());
    EXPECT_EQ(TextOf(about, About::kIdComponents), AboutTexts::ComponentText());
    // Every static text is walked: none may still show the placeholder ".", and the one showing
    // the product title must be 10-point bold.
    bool titleFound = false;
    for (wxWindow* child : about.GetChildren()) {
      if (auto* text = dynamic_cast<wxStaticText*>(child)) {
        EXPECT_NE(text->GetLabel(), ".") << "a text kept its placeholder";
        if (text->GetLabel() == AppIdentity::kProductTitle) {
          titleFound = true;
          EXPECT_EQ(text->GetFont().GetPointSize(), 10);
          EXPECT_EQ(text->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
        }
      }
    }
    EXPECT_TRUE(titleFound) << "the product title is shown";
    auto* logo = dynamic_cast<wxStaticBitmap*>(about.FindWindow(About::kIdLogo));
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->GetBitmap().GetWidth(), 200);
    EXPECT_EQ(logo->GetBitmap().GetHeight(), 147);

    // The screenshot is taken only once the box is really on screen, so it shows the drawn box.
    YieldUntil([&] { return about.IsShownOnScreen(); });
    EXPECT_FALSE(SaveScreenshot(&about, "About").empty());

    auto* ok = dynamic_cast<wxButton*>(about.FindWindow(About::kIdOk));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetLabel(), "Ok");
    // The click goes to the button itself, with it as the event object, the way a real click
    // arrives, and must end the modal loop before the callback returns.
    wxCommandEvent click(wxEVT_BUTTON, About::kIdOk);
    click.SetEventObject(ok);
    ok->ProcessWindowEvent(click);
    EXPECT_FALSE(about.IsModal()) << "Ok ends the modal loop";
  });
}

TEST_F(AboutTest, CloseRequestEndsTheModalLoopAndTheOpenerDestroysTheBoxOnce) {
  OpenAboutAndThen([](About& about) {
    // A non-forced close request, as from the close box, must be accepted and end the loop without
    // the box scheduling its own deletion; the opener's later Destroy is the only one.
    EXPECT_TRUE(about.Close(false));
    EXPECT_FALSE(about.IsModal());
    EXPECT_FALSE(wxPendingDelete.Member(&about)) << "only the opener destroys the box";
  });
}

TEST_F(AboutTest, EscapeDoesWhatTheCloseBoxDoes) {
  const auto isAbout = [](wxDialog* dialog) { return dynamic_cast<About*>(dialog) != nullptr; };
  const auto open = [&] {
    wxCommandEvent about(wxEVT_MENU, mainFrame::kIdAbout);
    m_frame->ProcessWindowEvent(about);
  };
  // Each dismissal opens the box afresh; the close box gives wxID_OK, and Escape must give the
  // same return code.
  const int byCloseBox = DismissModal(Dismissal::kCloseBox, isAbout, open);
  EXPECT_EQ(byCloseBox, wxID_OK);
  EXPECT_EQ(DismissModal(Dismissal::kEscapeKey, isAbout, open), byCloseBox);
  EXPECT_EQ(wxTopLevelWindows.GetCount(), 1u) << "only the main window is left";
}

TEST_F(AboutTest, LookupsAnswerAsEveryWindowDoes) {
  auto* about = new About(m_frame, 10022, "About Framewell", wxDefaultPosition, wxSize(420, 450),
                          wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
  EXPECT_TRUE(About::showsToolTips());
  // Both lookups give invalid images for these names.
  EXPECT_FALSE(about->bitmapByName("logo").IsOk());
  EXPECT_FALSE(about->iconByName("framewell_ico").IsOk());
  // Created by its class name too.
  wxObject* byName = wxCreateDynamicObject("About");
  EXPECT_NE(dynamic_cast<About*>(byName), nullptr);
  delete byName;
  about->Destroy();
}
