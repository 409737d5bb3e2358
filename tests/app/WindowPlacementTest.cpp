// Where the windows open on the screen, as the window manager shows them, title bars
// included. ctest runs these also on their own, each screen size in a process of its
// own: the first window a process shows is placed by another path of the toolkit.
#include "app/gui/AppStartup.h"
#include "app/gui/WxUserPrompts.h"
#include "app/gui/mainFrame.h"
#include "app/gui/tmpFileRootDialog.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/app/PrintWxString.h"
#include "tests/support/TestFiles.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <string>

namespace {

using Kind = UserPrompts::Kind;

std::string Text(const wxRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

class WindowPlacementTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (wxWindow* window : wxTopLevelWindows) window->Destroy();
    FlushPendingDeletions();
    m_test.prompts.VerifyAllShown();
  }

  // The program started as a user starts it, its update question answered No.
  mainFrame* StartProgram() {
    m_test.prompts
        .Expect(Kind::kQuestion, "Framewell update manager", "Do you want to check if there is an update available ?")
        .Answer(false);
    return AppStartup::Run(m_test.services);
  }

  // The frame the window manager shows for the window titled `title`, once it has stayed
  // where it is for a moment; empty when none is shown within ten seconds.
  static wxRect SettledFrame(const wxString& title) {
    wxRect last;
    int still = 0;
    YieldUntil(
        [&] {
          const wxRect now = ManagedFrame(title);
          still = !now.IsEmpty() && now == last ? still + 1 : 0;
          last = now;
          return still >= 15;
        },
        10);
    return still >= 15 ? last : wxRect();
  }

  // "1024x768": the screen's size, for the names of the pictures.
  static std::string ScreenName() {
    const wxSize size = wxDisplay(0u).GetGeometry().GetSize();
    return std::to_string(size.x) + "x" + std::to_string(size.y);
  }

  static void ExpectCentredOn(const wxRect& window, const wxRect& area, int slack) {
    EXPECT_LE(std::abs((window.x - area.x) - (area.GetRight() - window.GetRight())), slack)
        << "window " << Text(window) << " on " << Text(area);
    EXPECT_LE(std::abs((window.y - area.y) - (area.GetBottom() - window.GetBottom())), slack)
        << "window " << Text(window) << " on " << Text(area);
  }

  WindowTestServices m_test;
};

// Every control inside `parent` that is shown, found depth first.
void ShownControls(wxWindow* parent, std::vector<wxWindow*>& controls) {
  for (wxWindow* child : parent->GetChildren()) {
    if (!child->IsShown()) continue;
    controls.push_back(child);
    ShownControls(child, controls);
  }
}

}  // namespace

TEST_F(WindowPlacementTest, TheMainWindowOpensCentredWithItsTitleBarAndEveryControlOnTheScreen) {
  wxWeakRef<wxWindow> started = StartProgram();
  ASSERT_TRUE(started);
  auto* frame = static_cast<mainFrame*>(started.get());
  const wxRect screen = wxDisplay(0u).GetClientArea();
  const wxRect outer = SettledFrame(".");
  ASSERT_FALSE(outer.IsEmpty()) << "the window manager shows the main window";

  EXPECT_TRUE(screen.Contains(outer)) << "window " << Text(outer) << " on " << Text(screen);
  ExpectCentredOn(outer, screen, 1);
  EXPECT_GE(outer.width, std::min(904, screen.width));
  EXPECT_GE(outer.height, std::min(710, screen.height));
  EXPECT_EQ(frame->GetMinSize(), frame->GetMaxSize()) << "never resized";

  // The pages scroll only where the screen is too small for them.
  auto* pages = dynamic_cast<wxScrolledWindow*>(frame->FindWindow(mainFrame::kIdMainPanel));
  ASSERT_NE(pages, nullptr);
  const bool roomy = screen.width >= 1280 && screen.height >= 1024;
  if (roomy) {
    EXPECT_EQ(pages->GetVirtualSize(), pages->GetClientSize()) << "nothing to scroll";
  }

  // The menus, the toolbar and the status bar are on the screen; every control of both
  // pages is, once the pages are scrolled to it.
  for (wxWindow* bar : std::initializer_list<wxWindow*>{frame->GetToolBar(), frame->GetStatusBar()}) {
    EXPECT_TRUE(screen.Contains(bar->GetScreenRect())) << bar->GetName() << " " << Text(bar->GetScreenRect());
  }
  auto* notebook = dynamic_cast<wxNotebook*>(frame->FindWindow(mainFrame::kIdNotebook));
  ASSERT_NE(notebook, nullptr);
  int unit = 0;
  pages->GetScrollPixelsPerUnit(nullptr, &unit);
  for (const int page : {0, 1}) {
    notebook->SetSelection(page);
    YieldUntil([] { return false; }, 0.2);
    std::vector<wxWindow*> controls;
    ShownControls(notebook->GetPage(static_cast<size_t>(page)), controls);
    ASSERT_GT(controls.size(), 10u);
    for (wxWindow* control : controls) {
      // A group box's rectangle reaches a little past the frame it draws.
      if (!control->IsShownOnScreen() || dynamic_cast<wxStaticBox*>(control)) continue;
      const wxPoint inPages = pages->CalcUnscrolledPosition(pages->ScreenToClient(control->GetScreenPosition()));
      pages->Scroll(0, unit > 0 ? inPages.y / unit : 0);
      const wxRect seen(pages->ClientToScreen(wxPoint(0, 0)), pages->GetClientSize());
      EXPECT_TRUE(seen.Contains(control->GetScreenRect()) && screen.Contains(control->GetScreenRect()))
          << "page " << page << ": " << control->GetClassInfo()->GetClassName() << " " << control->GetId() << " at "
          << Text(control->GetScreenRect()) << ", the pages show " << Text(seen);
    }
    pages->Scroll(0, 0);
    EXPECT_FALSE(SaveScreenArea(screen.x, screen.y, screen.width, screen.height,
                                "WindowPlacement-MainWindow-Page" + std::to_string(page) + "-" + ScreenName())
                     .empty());
  }
}

TEST_F(WindowPlacementTest, TheTemporaryFilesDialogOpensOverTheMainWindowAtStartUpAndFromItsMenu) {
  // No directory stored anywhere: the start-up asks for one.
  WriteFileText(m_test.systemConfigFile, "[General]\n");
  const wxString title = "Temporary files directory";
  const auto isTheDialog = [&](wxDialog* dialog) { return dynamic_cast<tmpFileRootDialog*>(dialog) != nullptr; };
  wxRect atStartUp;
  const auto cancelIt = [&](wxRect* where) {
    return [&, where](wxDialog& dialog) {
      *where = SettledFrame(title);
      EXPECT_FALSE(SaveScreenArea(0, 0, wxDisplay(0u).GetGeometry().width, wxDisplay(0u).GetGeometry().height,
                                  "WindowPlacement-TemporaryFilesDialog-" + ScreenName())
                       .empty());
      PressButton(dialog, tmpFileRootDialog::kIdCancel);
    };
  };
  const wxString question =
      "Your temporary files directory is not defined. Do you want to set it? (if no you "
      "mantain default direcotry) ";
  const wxString questionTitle = "Framewell temporary files direcotry manager";
  m_test.prompts.Expect(Kind::kQuestion, questionTitle, question).Answer(true);
  m_test.prompts.Expect(Kind::kQuestion, questionTitle, question).Answer(false);
  mainFrame* frame = nullptr;
  RunInModalLoop(isTheDialog, cancelIt(&atStartUp), [&] { frame = StartProgram(); });
  ASSERT_NE(frame, nullptr);
  const wxRect main = SettledFrame(".");
  ASSERT_FALSE(atStartUp.IsEmpty()) << "the window manager showed the dialog";
  EXPECT_TRUE(main.Contains(atStartUp)) << "dialog " << Text(atStartUp) << " over the window " << Text(main);
  // Centred on where the window was to be, before its title bar's height was known.
  ExpectCentredOn(atStartUp, main, 30);

  // From the menu, over the window as it stands.
  wxRect fromMenu;
  RunInModalLoop(isTheDialog, cancelIt(&fromMenu), [&] {
    wxCommandEvent event(wxEVT_MENU, mainFrame::kIdSelectTempPath);
    frame->ProcessWindowEvent(event);
  });
  EXPECT_TRUE(main.Contains(fromMenu)) << "dialog " << Text(fromMenu) << " over the window " << Text(main);
  ExpectCentredOn(fromMenu, main, 8);
}

TEST_F(WindowPlacementTest, TheFileChooserFitsTheScreenOverTheMainWindow) {
  mainFrame* frame = StartProgram();
  ASSERT_NE(frame, nullptr);
  const wxRect main = SettledFrame(".");
  const wxRect screen = wxDisplay(0u).GetClientArea();
  UserPrompts::FileChoice choice;
  choice.mode = UserPrompts::FileChoice::Mode::kOpen;
  choice.message = "Choose your source file name ";
  choice.directory = m_test.folders.home();
  // The chooser opens at the size it had when it was last closed, which GTK keeps in
  // the user's settings: here that of a larger screen.
  GSettings* settings = g_settings_new("org.gtk.Settings.FileChooser");
  g_settings_set(settings, "window-size", "(ii)", 1096, 822);
  g_object_unref(settings);
  wxRect chooser;
  WxUserPrompts prompts;
  // The toolkit's chooser is no top-level window of the toolkit's own list: it is taken
  // as it enters its loop, and looked at once it is in it.
  wxFileDialog* shown = nullptr;
  AllowModalLoop allow([&](wxDialog* dialog) {
    shown = dynamic_cast<wxFileDialog*>(dialog);
    return shown != nullptr;
  });
  wxTimer poll;
  wxStopWatch watch;
  poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (shown && shown->IsModal()) {
      poll.Stop();
      chooser = SettledFrame(choice.message);
      EXPECT_FALSE(
          SaveScreenArea(screen.x, screen.y, screen.width, screen.height, "WindowPlacement-FileChooser-" + ScreenName())
              .empty());
      shown->EndModal(wxID_CANCEL);
      return;
    }
    if (watch.Time() > 20000) {
      poll.Stop();
      ADD_FAILURE() << "no file chooser in its loop";
    }
  });
  poll.Start(50);
  EXPECT_EQ(prompts.ChooseFile(choice, frame), "");
  poll.Stop();
  ASSERT_FALSE(chooser.IsEmpty()) << "the window manager showed the chooser";
  EXPECT_TRUE(screen.Contains(chooser)) << "chooser " << Text(chooser) << " on " << Text(screen);
  EXPECT_TRUE(main.Contains(wxPoint(chooser.x + chooser.width / 2, chooser.y + chooser.height / 2)))
      << "chooser " << Text(chooser) << " over the window " << Text(main);
}
