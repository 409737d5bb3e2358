// The temporary-files directory: the question at the main window's creation when none
// is stored, and the dialog that chooses one, on a real display.
#include "app/gui/tmpFileRootDialog.h"

#include "app/gui/mainFrame.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using Kind = UserPrompts::Kind;
// Both strings are compared verbatim, spelling included, against what the prompt receives.
const char kQuestion[] =
    "Your temporary files directory is not defined. Do you want to set it? (if no you mantain default direcotry) ";
const char kQuestionCaption[] = "Framewell temporary files direcotry manager";

class tmpFileRootDialogTest : public ::testing::Test {
 protected:
  // Destroy only queues top-level windows for deletion, so the flush is what actually deletes them
  // before the count is checked. Any prompt that was expected but never shown also fails the test
  // here.
  void TearDown() override {
    for (wxWindow* window : wxTopLevelWindows) window->Destroy();
    FlushPendingDeletions();
    EXPECT_EQ(wxTopLevelWindows.GetCount(), 0u) << "a window outlived its test";
    m_test.prompts.VerifyAllShown();
  }

  // m_frame is a weak reference, so it becomes null once the frame is destroyed. Building the
  // frame while no temporary directory is stored can show the question, and possibly the dialog,
  // from inside the constructor.
  mainFrame* NewWindow() {
    m_frame = new mainFrame(m_test.services, nullptr, mainFrame::kIdFrame, ".", wxDefaultPosition, wxSize(904, 710),
                            mainFrame::kStyle);
    return static_cast<mainFrame*>(m_frame.get());
  }

  // Runs `open`, which must open the dialog modally, and `whileOpen` inside its loop.
  void WithDialog(const std::function<void()>& open, const std::function<void(tmpFileRootDialog&)>& whileOpen) {
    // The predicate picks the tmpFileRootDialog out of any modal dialog. whileOpen runs inside
    // that dialog's loop and open is the action that starts it. The result is the dialog that was
    // seen, or null if none appeared.
    wxDialog* seen = RunInModalLoop([](wxDialog* d) { return dynamic_cast<tmpFileRootDialog*>(d) != nullptr; },
                                    [&](wxDialog& d) { whileOpen(static_cast<tmpFileRootDialog&>(d)); }, open);
    ASSERT_NE(seen, nullptr) << "no temporary-files dialog was opened";
    // The opener is expected to Destroy the dialog, which puts it on wxPendingDelete. Flushing
    // afterwards stops it from outliving the test.
    EXPECT_TRUE(wxPendingDelete.Member(seen)) << "the opener destroys the dialog";
    FlushPendingDeletions();
  }
  void OpenFromMenu() {
    // The menu command is sent straight to the frame, just as a menu selection would deliver it.
    wxCommandEvent command(wxEVT_MENU, mainFrame::kIdSelectTempPath);
    m_frame->ProcessWindowEvent(command);
  }

  // Returns null if the dialog has no control with that id, which the first dialog test asserts
  // before using it.
  static wxTextCtrl* Text(tmpFileRootDialog& d) {
    return dynamic_cast<wxTextCtrl*>(d.FindWindow(tmpFileRootDialog::kIdDirectory));
  }
  // A failed ASSERT here returns only from Press; the test that called it carries on.
  static void Press(tmpFileRootDialog& d, int id) {
    auto* button = dynamic_cast<wxButton*>(d.FindWindow(id));
    ASSERT_NE(button, nullptr) << id;
    // Setting the button as the event object makes the click look like a real one to the handlers,
    // and the command event can propagate up to the dialog.
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
  }

  // Bundles the services the frame is given with the config, folders and scripted prompts the
  // tests check.
  WindowTestServices m_test;
  wxWeakRef<wxWindow> m_frame;
};

}  // namespace

// No dialog opens because the answer is no, so the frame is built directly without WithDialog. The
// home folder is both used and stored.
TEST_F(tmpFileRootDialogTest, AFirstStartAsksAndNoStoresTheHomeFolder) {
  ASSERT_TRUE(m_test.config.SetTmpDir(""));
  m_test.prompts.Expect(Kind::kQuestion, kQuestionCaption, kQuestion).Answer(false);
  mainFrame* frame = NewWindow();
  m_test.prompts.VerifyAllShown();
  EXPECT_EQ(frame->tempDir(), m_test.folders.home());
  EXPECT_EQ(m_test.config.TmpDir(), m_test.folders.home());
}

// The dialog opens inside the frame's constructor, which is why building the frame is the opener
// here.
TEST_F(tmpFileRootDialogTest, YesOpensTheDialogOnTheHomeFolderAndOkStoresIt) {
  ASSERT_TRUE(m_test.config.SetTmpDir(""));
  m_test.prompts.Expect(Kind::kQuestion, kQuestionCaption, kQuestion).Answer(true);
  m_test.prompts.Expect(Kind::kPlain, "Message", "temporary files directory saved");
  mainFrame* frame = nullptr;
  WithDialog([&] { frame = NewWindow(); },
             [&](tmpFileRootDialog& d) {
               EXPECT_EQ(d.GetId(), 10085);
               EXPECT_EQ(d.GetTitle(), "Temporary files directory");
               EXPECT_EQ(d.GetName(), "dialog");
               EXPECT_TRUE(d.HasFlag(wxRESIZE_BORDER));
               ASSERT_NE(Text(d), nullptr);
               EXPECT_EQ(Text(d)->GetValue(), m_test.folders.home()) << "nothing stored: the home folder";
               EXPECT_EQ(Text(d)->GetToolTipText(), "insert the directory where storage temporary files");
               const std::pair<int, const char*> buttons[] = {{tmpFileRootDialog::kIdBrowse, "Browse"},
                                                              {tmpFileRootDialog::kIdOk, "Ok"},
                                                              {tmpFileRootDialog::kIdCancel, "Cancel"}};
               for (const auto& [id, label] : buttons) EXPECT_EQ(d.FindWindow(id)->GetLabel(), label);
               Press(d, tmpFileRootDialog::kIdOk);
               // Ok ends the modal loop and returns kIdOk as the code, after the "saved" message
               // has been shown.
               EXPECT_FALSE(d.IsModal());
               EXPECT_EQ(d.GetReturnCode(), tmpFileRootDialog::kIdOk);
             });
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->tempDir(), m_test.folders.home());
  EXPECT_EQ(m_test.config.TmpDir(), m_test.folders.home());
}

// The dialog is left without storing anything, so the question is asked again. The second answer
// is no, so no second dialog follows and the home folder stays in use.
TEST_F(tmpFileRootDialogTest, LeavingTheDialogWithoutStoringAsksAgain) {
  ASSERT_TRUE(m_test.config.SetTmpDir(""));
  m_test.prompts.Expect(Kind::kQuestion, kQuestionCaption, kQuestion).Answer(true);
  m_test.prompts.Expect(Kind::kQuestion, kQuestionCaption, kQuestion).Answer(false);
  mainFrame* frame = nullptr;
  WithDialog([&] { frame = NewWindow(); },
             [&](tmpFileRootDialog& d) {
               // The close box leaves as Cancel does.
               d.Close();
               EXPECT_FALSE(d.IsModal());
               EXPECT_EQ(d.GetReturnCode(), tmpFileRootDialog::kIdCancel);
             });
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->tempDir(), m_test.folders.home());
}

// The home folder is what the fixture's config holds to begin with. The scripted chooser returns
// chosen, and Browse writes it into the text field.
TEST_F(tmpFileRootDialogTest, TheMenuShowsTheStoredFolderAndOkRefusesAFolderThatDoesNotExist) {
  mainFrame* frame = NewWindow();
  const std::string chosen = m_test.folders.home() + "/chosen";
  std::filesystem::create_directory(chosen);
  m_test.prompts.Expect(Kind::kChooseDirectory, "", "Select Directory for temporary files").Choose(chosen);
  m_test.prompts.Expect(Kind::kPlain, "Message", "Directory does not exist or is not writable");
  m_test.prompts.Expect(Kind::kPlain, "Message", "temporary files directory saved");
  WithDialog([&] { OpenFromMenu(); },
             [&](tmpFileRootDialog& d) {
               EXPECT_EQ(Text(d)->GetValue(), m_test.folders.home());
               Press(d, tmpFileRootDialog::kIdBrowse);
               EXPECT_EQ(Text(d)->GetValue(), chosen);
               // A subfolder that does not exist brings up the error message, and the dialog stays
               // modal with nothing stored.
               Text(d)->SetValue(chosen + "/missing");
               Press(d, tmpFileRootDialog::kIdOk);
               EXPECT_TRUE(d.IsModal()) << "a folder that is not there is refused and the dialog stays";
               EXPECT_EQ(m_test.config.TmpDir(), m_test.folders.home());
               Text(d)->SetValue(chosen);
               Press(d, tmpFileRootDialog::kIdOk);
               EXPECT_FALSE(d.IsModal());
             });
  EXPECT_EQ(frame->tempDir(), chosen);
  EXPECT_EQ(m_test.config.TmpDir(), chosen);
}

// Browsing changes only the text field, so Cancel leaves the frame and the config on the home
// folder.
TEST_F(tmpFileRootDialogTest, CancelStoresNothingEvenAfterBrowsing) {
  mainFrame* frame = NewWindow();
  m_test.prompts.Expect(Kind::kChooseDirectory, "", "Select Directory for temporary files").Choose("/");
  WithDialog([&] { OpenFromMenu(); },
             [&](tmpFileRootDialog& d) {
               Press(d, tmpFileRootDialog::kIdBrowse);
               EXPECT_EQ(Text(d)->GetValue(), "/");
               Press(d, tmpFileRootDialog::kIdCancel);
               EXPECT_EQ(d.GetReturnCode(), tmpFileRootDialog::kIdCancel);
             });
  EXPECT_EQ(frame->tempDir(), m_test.folders.home());
  EXPECT_EQ(m_test.config.TmpDir(), m_test.folders.home());
}

TEST_F(tmpFileRootDialogTest, AConfigurationThatCannotBeWrittenIsReportedAndChangesNothing) {
  mainFrame* frame = NewWindow();
  const std::string chosen = m_test.folders.home() + "/chosen";
  std::filesystem::create_directory(chosen);
  // A folder where the user's configuration file should be: nothing can be stored.
  const std::string file = m_test.config.userFile().utf8_string();
  // Replacing the user file with a directory makes every save fail.
  std::filesystem::remove(file);
  std::filesystem::create_directories(file);
  m_test.prompts.Expect(Kind::kPlain, "Message", "Unable to save directory!!");
  WithDialog([&] { OpenFromMenu(); },
             [&](tmpFileRootDialog& d) {
               Text(d)->SetValue(chosen);
               Press(d, tmpFileRootDialog::kIdOk);
               // The dialog still closes after the failure has been reported.
               EXPECT_FALSE(d.IsModal());
             });
  // This checks that the failure message was shown before the frame's directory is examined.
  m_test.prompts.VerifyAllShown();
  EXPECT_EQ(frame->tempDir(), m_test.folders.home()) << "the directory in use stays";
}
