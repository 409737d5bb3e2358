/*
 * Checks that WxUserPrompts turns each prompt call into a wx modal dialog with the right text,
 * caption, buttons, icon and default. Most tests wrap the call in wxTEST_DIALOG, which passes the
 * dialog to one of the expectation classes below instead of waiting for a user. That class checks
 * the dialog and returns a scripted button ID, and the test then checks what the call returned for
 * it. One test shows real boxes through AnswerMessageBox and reads their title bars. The last test
 * covers a box that no expectation was set up for.
 */
#include "app/gui/WxUserPrompts.h"

#include "tests/app/GuiTestSupport.h"
#include "tests/app/PrintWxString.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <functional>
#include <string>

namespace {

// Checks the message box the toolkit was asked to show, then answers it.
class ExpectMessageBox : public wxExpectModalBase<wxMessageDialog, ExpectMessageBox> {
 public:
  // `answer` is the button ID handed back as though the user pressed it; `style` is compared only
  // within the mask used in OnInvoked.
  ExpectMessageBox(wxString text, wxString caption, long style, int answer)
      : m_text(std::move(text)), m_caption(std::move(caption)), m_style(style), m_answer(answer) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    EXPECT_EQ(dialog->GetMessage(), m_text);
    EXPECT_EQ(dialog->GetCaption(), m_caption);
    const long style = dialog->GetMessageDialogStyle();
    // Only these bits are compared, so other style bits the dialog carries don't fail the test.
    // wxCENTRE is inside the mask, so the questions in the Yes/No test, which expect no wxCENTRE,
    // fail if AskYesNo sets it.
    const long kChecked = wxOK | wxYES_NO | wxCANCEL | wxNO_DEFAULT | wxYES_DEFAULT | wxICON_MASK | wxCENTRE;
    // On failure the whole style prints in hex, showing which bits fell inside or outside the
    // mask.
    EXPECT_EQ(style & kChecked, m_style) << std::hex << style;
    return m_answer;
  }

 private:
  wxString m_text;
  wxString m_caption;
  long m_style;
  int m_answer;
};

// Checks the message, the window name "filedlg" and the wildcard that the test's FileChoice sets,
// then answers with the scripted button ID.
class ExpectFileChooser : public wxExpectModalBase<wxFileDialog, ExpectFileChooser> {
 public:
  ExpectFileChooser(long mode, int answer) : m_mode(mode), m_answer(answer) {}

 protected:
  int OnInvoked(wxFileDialog* dialog) const override {
    EXPECT_EQ(dialog->GetMessage(), "Choose your source file name ");
    EXPECT_EQ(dialog->GetName(), "filedlg");
    EXPECT_EQ(dialog->GetWildcard(), "avi files (*.avi)|*.avi");
    // Only the open, save and overwrite-prompt bits are compared, so a plain save chooser fails if
    // it carries wxFD_OVERWRITE_PROMPT.
    EXPECT_EQ(dialog->GetWindowStyle() & (wxFD_OPEN | wxFD_SAVE | wxFD_OVERWRITE_PROMPT), m_mode);
    return m_answer;
  }

 private:
  long m_mode;
  int m_answer;
};

// Always cancels, so only the message can be checked; the caller's path is expected to come back
// empty.
class ExpectFolderChooser : public wxExpectModalBase<wxDirDialog, ExpectFolderChooser> {
 protected:
  int OnInvoked(wxDirDialog* dialog) const override {
    EXPECT_EQ(dialog->GetMessage(), "Select Directory for temporary files");
    return wxID_CANCEL;
  }
};

}  // namespace

// Each Show call returns once its expectation answers wxID_OK. ShowPlain takes no caption, and the
// expectation requires "Message" as the caption with wxICON_NONE.
TEST(WxUserPromptsTest, EachMessageKindHasItsButtonsIconAndCaption) {
  WxUserPrompts prompts;
  wxTEST_DIALOG(prompts.ShowError("Input file not found", "Framewell Professional Edition v.3", nullptr),
                ExpectMessageBox("Input file not found", "Framewell Professional Edition v.3",
                                 wxOK | wxICON_ERROR | wxCENTRE, wxID_OK));
  wxTEST_DIALOG(prompts.ShowWarning("Pay attention to XML file name.", "Framewell Professional Edition v.3", nullptr),
                ExpectMessageBox("Pay attention to XML file name.", "Framewell Professional Edition v.3",
                                 wxOK | wxICON_EXCLAMATION | wxCENTRE, wxID_OK));
  wxTEST_DIALOG(prompts.ShowInfo("Encoding Canceled", "Framewell Professional Edition v.3", nullptr),
                ExpectMessageBox("Encoding Canceled", "Framewell Professional Edition v.3",
                                 wxOK | wxICON_INFORMATION | wxCENTRE, wxID_OK));
  wxTEST_DIALOG(prompts.ShowPlain("Start Time  only integer value", nullptr),
                ExpectMessageBox("Start Time  only integer value", "Message", wxOK | wxICON_NONE | wxCENTRE, wxID_OK));
}

TEST(WxUserPromptsTest, EachShownBoxHasItsCaptionInItsTitleBar) {
  // The boxes themselves, on the screen: their title bars as the window manager draws them.
  WxUserPrompts prompts;
  // One kind of box: a trace label, the call that opens it, and the title its window must show.
  struct Case {
    const char* kind;
    std::function<void()> show;
    const char* title;
  };
  const Case cases[] = {
      {"Plain", [&] { prompts.ShowPlain("Secret phrase is empty!", nullptr); }, "Message"},
      {"Error", [&] { prompts.ShowError("Input file not found", "Error", nullptr); }, "Error"},
      {"Warning", [&] { prompts.ShowWarning("Pay attention to XML file name.", "Framewell", nullptr); }, "Framewell"},
      {"Information", [&] { prompts.ShowInfo("Encoding Canceled", "Framewell Professional Edition v.3", nullptr); },
       "Framewell Professional Edition v.3"},
      {"Question", [&] { prompts.AskYesNo("Do you really want save the Secret Phrase ?", "Question", false, nullptr); },
       "Question"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The Return key answers the real box opened by `show`. The result tells whether the box took
    // the keyboard and what title its window had.
    const ShownMessageBox shown = AnswerMessageBox(WXK_RETURN, c.show, std::string(c.kind) + "MessageBox");
    EXPECT_TRUE(shown.tookKeyboard);
    EXPECT_EQ(shown.title, wxString(c.title));
  }
}

TEST(WxUserPromptsTest, QuestionsHaveTheAskedDefaultAndAnswerYesOnlyForYes) {
  WxUserPrompts prompts;
  // Starts true so the first check proves AskYesNo really wrote false.
  bool answer = true;
  wxTEST_DIALOG(answer = prompts.AskYesNo("Start encoding ?", "Framewell Professional Edition v.3", false, nullptr),
                ExpectMessageBox("Start encoding ?", "Framewell Professional Edition v.3",
                                 wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxID_NO));
  EXPECT_FALSE(answer);
  wxTEST_DIALOG(
      answer = prompts.AskYesNo("Start Batch encoding ?", "Framewell", true, nullptr),
      ExpectMessageBox("Start Batch encoding ?", "Framewell", wxYES_NO | wxYES_DEFAULT | wxICON_QUESTION, wxID_YES));
  EXPECT_TRUE(answer);
  // wxID_CANCEL is how a closed box answers, not a Yes/No button; any answer but wxID_YES must
  // give false.
  wxTEST_DIALOG(
      answer = prompts.AskYesNo("Cancel check ?", "Framewell", false, nullptr),
      ExpectMessageBox("Cancel check ?", "Framewell", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxID_CANCEL));
  EXPECT_FALSE(answer) << "closing the box is not Yes";
}

// A FileChoice whose mode is never set must open an Open chooser, and every cancel must return "".
TEST(WxUserPromptsTest, FileChoosersAreNamedFiledlgAndAskAboutOverwritingOnlyWhenTold) {
  WxUserPrompts prompts;
  UserPrompts::FileChoice choice;
  choice.message = "Choose your source file name ";
  choice.wildcard = "avi files (*.avi)|*.avi";
  // Starts as "unchanged" so an empty result proves ChooseFile assigned it.
  wxString path = "unchanged";
  wxTEST_DIALOG(path = prompts.ChooseFile(choice, nullptr), ExpectFileChooser(wxFD_OPEN, wxID_CANCEL));
  EXPECT_EQ(path, "") << "cancelled";

  // A save chooser without confirmOverwrite must carry wxFD_SAVE alone.
  choice.mode = UserPrompts::FileChoice::Mode::kSave;
  wxTEST_DIALOG(path = prompts.ChooseFile(choice, nullptr), ExpectFileChooser(wxFD_SAVE, wxID_CANCEL));
  EXPECT_EQ(path, "");

  // Unless the caller asks a save chooser to confirm.
  choice.confirmOverwrite = true;
  wxTEST_DIALOG(path = prompts.ChooseFile(choice, nullptr),
                ExpectFileChooser(wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxID_CANCEL));
  EXPECT_EQ(path, "");
}

// Only the message is checked; the "/tmp" start folder is passed but not inspected.
TEST(WxUserPromptsTest, FolderChooserShowsItsMessageAndCancelGivesNothing) {
  WxUserPrompts prompts;
  wxString path = "unchanged";
  wxTEST_DIALOG(path = prompts.ChooseDirectory("Select Directory for temporary files", "/tmp", nullptr),
                ExpectFolderChooser());
  EXPECT_EQ(path, "");
}

TEST(WxUserPromptsTest, ABoxNoTestExpectedFailsTheTestInsteadOfBlockingIt) {
  // The process-wide guard of the window tests answers it with Cancel.
  EXPECT_NONFATAL_FAILURE(WxUserPrompts().ShowPlain("nobody expects this", nullptr),
                          "unexpected modal message box \"nobody expects this\"");
  // The default here is Yes, so getting false proves the Cancel answer was not taken as the
  // default.
  bool answer = true;
  EXPECT_NONFATAL_FAILURE(answer = WxUserPrompts().AskYesNo("Start encoding ?", "Framewell", true, nullptr),
                          "unexpected modal");
  EXPECT_FALSE(answer);
}
