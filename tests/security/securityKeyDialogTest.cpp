/*
 * Exercises the secret phrase dialog the way a user drives it: buttons are pressed by sending
 * button events, the phrase field is typed into, and a snapshot of the controls (DialogState) is
 * compared after each step. Every prompt the dialog must show is scripted in advance with its
 * answer, and the script is checked both after key steps and at teardown. The stored phrase is
 * read back from the test configuration's user file. Some tests open the dialog from the main
 * window instead, so it runs modally, and end it by the close box, Escape or the Close button.
 */
#include "security/gui/securityKeyDialog.h"

#include "app/gui/WxUserPrompts.h"
#include "app/gui/mainFrame.h"
#include "security/SecretPhrase.h"
#include "tests/app/GuiTestSupport.h"

#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <filesystem>
#include <string>

namespace {

using Kind = UserPrompts::Kind;

// The exact texts the dialog's prompts must carry; the script compares them as given.
const char kEditQuestion[] = "Do you really want edit the Secret Phrase ?";
const char kSaveQuestion[] = "Do you really want save the Secret Phrase ?";
const char kAllowedChars[] =
    "Unable to save phrase. You have to use only:\n"
    "ABCDEFGHILMNOPQRSTUVZXYKW\n"
    "abcdefghilmnopqrstuvzxykw\n"
    "1234567890\n";
// Used by both the constructor and Create, so both ways of building the dialog make the same
// window.
const long kDialogStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER;

// What the controls show: the field's text and states, and which buttons are enabled.
struct DialogState {
  wxString text;
  bool fieldEnabled;
  bool fieldEditable;
  bool saveEnabled;
  bool editEnabled;
};

// Compares every field, so EXPECT_EQ on two snapshots checks text, field states and both buttons
// at once.
bool operator==(const DialogState& a, const DialogState& b) {
  return a.text == b.text && a.fieldEnabled == b.fieldEnabled && a.fieldEditable == b.fieldEditable &&
         a.saveEnabled == b.saveEnabled && a.editEnabled == b.editEnabled;
}

// Found by gtest through argument-dependent lookup, so a failed comparison prints readable states
// instead of raw bytes.
void PrintTo(const DialogState& s, std::ostream* out) {
  *out << "{text \"" << s.text.utf8_string() << "\", field " << (s.fieldEnabled ? "enabled" : "disabled") << " "
       << (s.fieldEditable ? "editable" : "read-only") << ", Save " << (s.saveEnabled ? "enabled" : "disabled")
       << ", Edit " << (s.editEnabled ? "enabled" : "disabled") << "}";
}

// The script's answers, checked as always; but a plain box is then shown for real, as the
// program's own prompts show it, and answered with Return on the keyboard.
class RealPlainBoxes : public ScriptedPrompts {
 public:
  // The script records the call and checks it was expected before the real box appears;
  // AnswerMessageBox then presses Return once the box is up and reports what happened.
  void ShowPlain(const wxString& text, wxWindow* owner) override {
    ScriptedPrompts::ShowPlain(text, owner);
    shown = AnswerMessageBox(WXK_RETURN, [&] { WxUserPrompts().ShowPlain(text, owner); });
  }

  // Overwritten by each ShowPlain, so it describes only the most recent box.
  ShownMessageBox shown;  // the last one
};

class securityKeyDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(); }

  void Open() {
    // The same identifier and title are expected of the dialog the main window opens in the menu
    // test.
    m_dialog = new securityKeyDialog(m_test.prompts, m_test.config, nullptr, 10000, "Secret Phrase", wxDefaultPosition,
                                     wxSize(400, 300), kDialogStyle);
    m_dialog->Show();
  }

  void Close() {
    // Destroy only queues the deletion, and flushing the queue performs it; the weak reference is
    // then null, so TearDown does not destroy the dialog a second time.
    m_dialog->Destroy();
    FlushPendingDeletions();
  }

  void TearDown() override {
    // m_dialog is null after Close, or when the dialog's opener has already destroyed it.
    if (m_dialog) m_dialog->Destroy();
    FlushPendingDeletions();
    // Any window left open here means a test or the dialog leaked a top-level window.
    EXPECT_EQ(wxTopLevelWindows.GetCount(), 0u) << "a window outlived its test";
    // Fails if a prompt that was expected was never shown.
    m_test.prompts.VerifyAllShown();
  }

  // Valid only while a dialog is open, because the weak reference is null otherwise.
  securityKeyDialog& dialog() { return *static_cast<securityKeyDialog*>(m_dialog.get()); }

  template <class T>
  T* Find(int id) {
    // FindWindow searches the dialog's descendants by identifier, and dynamic_cast gives null when
    // the control is missing or of another type.
    T* typed = dynamic_cast<T*>(m_dialog->FindWindow(id));
    EXPECT_TRUE(typed) << "no control of the expected type with identifier " << id;
    return typed;
  }

  wxTextCtrl* field() { return Find<wxTextCtrl>(securityKeyDialog::kIdPhrase); }

  void Press(int id) {
    wxButton* button = Find<wxButton>(id);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    // Sent to the button, the event travels up to the dialog's handler as a real click would, and
    // it is handled before this returns, so prompts scripted beforehand answer it.
    button->ProcessWindowEvent(click);
  }

  // The user replaces the field's text by typing. A text put in by the program does not
  // count as the user's change, so the control is told what typing would tell it.
  void Type(const wxString& text) {
    field()->SelectAll();
    field()->WriteText(text);
    // Without this mark, Save would treat the text as unchanged and refuse it, as it does with a
    // freshly loaded phrase.
    field()->MarkDirty();
  }

  DialogState State() {
    // Argument order follows the order of DialogState's fields.
    return DialogState{field()->GetValue(), field()->IsEnabled(), field()->IsEditable(),
                       Find<wxButton>(securityKeyDialog::kIdSave)->IsEnabled(),
                       Find<wxButton>(securityKeyDialog::kIdEdit)->IsEnabled()};
  }

  // Edit answered Yes, with the stored phrase (if any) loaded into the field.
  void EditYes(bool phraseStored) {
    m_test.prompts.Expect(Kind::kQuestion, "Question", kEditQuestion).Answer(true);
    // With no phrase stored, a plain "empty" message follows the Yes.
    if (!phraseStored) m_test.prompts.Expect(Kind::kPlain, "Message", "Secret phrase is empty!");
    Press(securityKeyDialog::kIdEdit);
    // Checking here makes a missing prompt fail at this step rather than at teardown.
    m_test.prompts.VerifyAllShown();
  }

  std::string storedText() {
    const std::string file(m_test.config.userFile().fn_str());
    // A distinct marker lets one comparison tell a missing file apart from an empty one.
    return std::filesystem::exists(file) ? ReadFileText(file) : std::string("<no file>");
  }

  void StorePhrase(const char* phrase) {
    ASSERT_TRUE(storeSecretPhrase(m_test.config, SecretBytes(std::string_view(phrase))));
  }

  WindowTestServices m_test;
  // Becomes null when the dialog is destroyed, whether by Close, by its opener or by TearDown.
  wxWeakRef<wxDialog> m_dialog;
};

}  // namespace

TEST_F(securityKeyDialogTest, OpensWithAnEmptyLockedFieldAndOnlySaveDisabled) {
  EXPECT_EQ(dialog().GetClassInfo()->GetClassName(), wxString("securityKeyDialog"));
  EXPECT_EQ(dialog().GetName(), "dialog");
  EXPECT_TRUE(dialog().HasExtraStyle(wxWS_EX_BLOCK_EVENTS));
  // At opening the field is disabled but still editable, Save is disabled and Edit is enabled.
  EXPECT_EQ(State(), (DialogState{"", false, true, false, true}));
  EXPECT_TRUE(field()->IsMultiLine());
  EXPECT_FALSE(field()->IsModified());
  EXPECT_TRUE(Find<wxButton>(securityKeyDialog::kIdLoad)->IsEnabled());
  EXPECT_TRUE(Find<wxButton>(securityKeyDialog::kIdClose)->IsEnabled());
  EXPECT_EQ(dialog().GetDefaultItem(), Find<wxButton>(securityKeyDialog::kIdClose));

  const std::pair<int, const char*> labels[] = {{securityKeyDialog::kIdLoad, "Load"},
                                                {securityKeyDialog::kIdEdit, "Edit"},
                                                {securityKeyDialog::kIdSave, "Save"},
                                                {securityKeyDialog::kIdClose, "Close"}};
  for (const auto& [id, label] : labels) EXPECT_EQ(Find<wxButton>(id)->GetLabel(), label);

  // Wrapping turns blanks into line ends; compare with every line end as a blank.
  const auto flat = [](wxString text) {
    text.Replace("\n", " ");
    return text;
  };
  const wxString explanation = flat(
      "The Framewell Security Package is based on phrase specified in the following text area.\n\n"
      "Every video encoded in Security Mode will use this phrase and it will be verified against the Framewell "
      "Security File created for a website using the same phrase.\n\n"
      "If you lose, change or forget this phrase you have to re-create a new Framewell Security File and all video "
      "encoded before will not match the new Security File.\n");
  // Both flags must become true across all the static texts; a label still reading "." means a
  // text was never filled in.
  bool explained = false, named = false;
  for (wxWindow* child : dialog().GetChildren()) {
    if (auto* text = dynamic_cast<wxStaticText*>(child)) {
      const wxString label = text->GetLabel();
      explained |= flat(label) == explanation;
      named |= label == "Secret Phrase";
      EXPECT_NE(label, ".") << "a text kept its placeholder";
    }
  }
  EXPECT_TRUE(explained) << "the explanation is shown";
  EXPECT_TRUE(named);

  EXPECT_TRUE(securityKeyDialog::showsToolTips());
  // The bitmap is found only by this relative path, so the check depends on the working directory
  // the tests run from.
  const wxBitmap image = securityKeyDialog::bitmapByName("../frameWellCommon/attenzione.xpm");
  ASSERT_TRUE(image.IsOk());
  EXPECT_EQ(image.GetSize(), wxSize(30, 30));
  EXPECT_FALSE(securityKeyDialog::bitmapByName("attenzione.xpm").IsOk());
  EXPECT_FALSE(securityKeyDialog::iconByName("framewell_ico").IsOk());

  // A screenshot is taken only after the window manager has actually put the dialog on screen.
  YieldUntil([&] { return dialog().IsShownOnScreen(); });
  EXPECT_FALSE(SaveScreenshot(m_dialog, "securityKeyDialog").empty());
}

TEST_F(securityKeyDialogTest, EditWithNothingStoredSaysSoAndStillOpensTheFieldForAFirstPhrase) {
  EditYes(false);
  // After a Yes, the field and Save are enabled, Edit is disabled, and the field takes the focus.
  EXPECT_EQ(State(), (DialogState{"", true, true, true, false}));
  EXPECT_EQ(wxWindow::FindFocus(), field());
}

TEST_F(securityKeyDialogTest, EditAnsweredNoOnlyDisablesSave) {
  m_test.prompts.Expect(Kind::kQuestion, "Question", kEditQuestion).Answer(false);
  Press(securityKeyDialog::kIdEdit);
  // A No leaves every control as it was at opening.
  EXPECT_EQ(State(), (DialogState{"", false, true, false, true}));
}

TEST_F(securityKeyDialogTest, EditLoadsTheStoredPhraseUnmodifiedSoSavingItAsksForAChange) {
  StorePhrase("abc defJ");
  EditYes(true);
  EXPECT_EQ(State(), (DialogState{"abc defJ", true, true, true, false}));
  EXPECT_FALSE(field()->IsModified());

  // The loaded text is unmodified, so Save refuses at once without asking the save question; only
  // this message is scripted.
  m_test.prompts.Expect(Kind::kPlain, "Message", "Before Save modify the key");
  Press(securityKeyDialog::kIdSave);
  EXPECT_EQ(State(), (DialogState{"abc defJ", true, true, true, false}));
}

TEST_F(securityKeyDialogTest, SaveWrittenStoresTheScrambledPhraseAndLocksTheField) {
  EditYes(false);
  Type("abc defJ");  // a blank and "J" pass, though the refusal message names neither
  ASSERT_TRUE(field()->IsModified());
  m_test.prompts.Expect(Kind::kQuestion, "Question", kSaveQuestion).Answer(true);
  m_test.prompts.Expect(Kind::kPlain, "Message", "Phrase has been saved");
  Press(securityKeyDialog::kIdSave);
  m_test.prompts.VerifyAllShown();

  // The phrase is stored scrambled, as one ID entry in the General group.
  EXPECT_EQ(storedText(), "[General]\nID=300c526f720b176d\n");
  // After a save, the field is disabled and read-only, Save is disabled and Edit is enabled again.
  EXPECT_EQ(State(), (DialogState{"abc defJ", false, false, false, true}));

  // Load into the locked field: filled, Save stays disabled, nothing asked.
  Type("");
  Press(securityKeyDialog::kIdLoad);
  EXPECT_EQ(State(), (DialogState{"abc defJ", false, false, false, true}));
}

TEST_F(securityKeyDialogTest, SaveRefusalsLeaveTheStoreAndTheControlsAsTheyWere) {
  struct Case {
    wxString typed;
    const char* message;
    bool editEnabledAfter;
  };
  const Case cases[] = {
      {"abcdefg(", kAllowedChars, false},
      {"abc\tdefgh", kAllowedChars, false},
      {"abcdefg", "Secret key must be at least 8 character", true},
      {wxString::FromUTF8("\xC3\xA9\xC3\xA9\xC3\xA9"
                          "a"),
       "Secret key must be at least 8 character", true},
      {wxString(kMaxPhraseBytes + 1, 'x'), "Secret key must be at most 1024 characters", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EditYes(false);
    Type(c.typed);
    m_test.prompts.Expect(Kind::kQuestion, "Question", kSaveQuestion).Answer(true);
    m_test.prompts.Expect(Kind::kPlain, "Message", c.message);
    Press(securityKeyDialog::kIdSave);
    m_test.prompts.VerifyAllShown();
    // Each refusal keeps the typed text and leaves the field and Save enabled; only the length
    // refusals re-enable Edit.
    EXPECT_EQ(State(), (DialogState{c.typed, true, true, true, c.editEnabledAfter}));
    EXPECT_EQ(storedText(), "<no file>");
    // A fresh dialog for the next case.
    Close();
    // The dialog opened for the last case is destroyed by TearDown.
    Open();
  }
}

// Four two-byte characters make 8 bytes, so a phrase of only 4 characters passes the minimum,
// which shows the length is counted in bytes.
TEST_F(securityKeyDialogTest, SaveOfEightAccentedBytesIsStored) {
  EditYes(false);
  Type(wxString::FromUTF8("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"));
  m_test.prompts.Expect(Kind::kQuestion, "Question", kSaveQuestion).Answer(true);
  m_test.prompts.Expect(Kind::kPlain, "Message", "Phrase has been saved");
  Press(securityKeyDialog::kIdSave);
  EXPECT_EQ(storedText(), "[General]\nID=5dc3f4005dc3f400\n");
}

TEST_F(securityKeyDialogTest, SaveAnsweredNoWritesAndShowsNothing) {
  EditYes(false);
  Type("abcdefgh");
  m_test.prompts.Expect(Kind::kQuestion, "Question", kSaveQuestion).Answer(false);
  Press(securityKeyDialog::kIdSave);
  // A No to the save question writes nothing and shows no message afterwards.
  EXPECT_EQ(storedText(), "<no file>");
  EXPECT_EQ(State(), (DialogState{"abcdefgh", true, true, true, false}));
}

TEST_F(securityKeyDialogTest, SaveThatCannotReachTheDiskSaysSoAndKeepsTheOldPhrase) {
  StorePhrase("old phrase");
  EditYes(true);
  Type("new phrase");
  // The configuration folder's place is taken by a regular file.
  const std::filesystem::path folder =
      std::filesystem::path(std::string(m_test.config.userFile().fn_str())).parent_path();
  // The real folder is kept aside so it can be put back, and the regular file at its path makes
  // the write fail.
  std::filesystem::rename(folder, folder.string() + ".away");
  WriteFileText(folder.string(), "not a folder");

  m_test.prompts.Expect(Kind::kQuestion, "Question", kSaveQuestion).Answer(true);
  m_test.prompts.Expect(Kind::kPlain, "Message", "Unable to save phrase!!");
  Press(securityKeyDialog::kIdSave);
  // A failed save leaves all four of these controls disabled: field, editing, Save and Edit.
  EXPECT_EQ(State(), (DialogState{"new phrase", false, false, false, false}));

  std::filesystem::remove(folder);
  // The folder is restored before reading, so the read shows the failed write did not replace the
  // old phrase.
  std::filesystem::rename(folder.string() + ".away", folder);
  const std::optional<SecretBytes> stored = readSecretPhrase(m_test.config);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->view(), "old phrase");
}

TEST_F(securityKeyDialogTest, LoadOfACorruptStoredValueSaysThePhraseIsEmptyAndKeepsTheField) {
  // The entries are one hex digit short (15), contain a pair that is not hex, and are two digits
  // short (14).
  const char* corrupt[] = {"ID=5569370a536f350", "ID=zz69370a536f3508", "ID=5569370a536f35"};
  for (const char* entry : corrupt) {
    SCOPED_TRACE(entry);
    const std::string file(m_test.config.userFile().fn_str());
    // The folder may not exist yet, because no phrase has been stored in this test.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    WriteFileText(file, std::string("[General]\n") + entry + "\n");
    // ChangeValue sets the text without marking it modified, so the check below sees only whether
    // Load replaced it.
    field()->ChangeValue("typed before");
    m_test.prompts.Expect(Kind::kPlain, "Message", "Secret phrase is empty!");
    Press(securityKeyDialog::kIdLoad);
    m_test.prompts.VerifyAllShown();
    EXPECT_EQ(field()->GetValue(), "typed before");
  }
}

TEST_F(securityKeyDialogTest, EscapeDoesWhatTheCloseBoxDoesAndStoresNothing) {
  // The fixture's dialog is closed because the main window's menu opens a modal dialog of its own.
  Close();  // the main window opens its own
  wxWeakRef<wxWindow> frame = new mainFrame(m_test.services, nullptr, mainFrame::kIdFrame, ".", wxDefaultPosition,
                                            wxSize(904, 710), mainFrame::kStyle);
  frame->Show();
  const auto isPhraseDialog = [](wxDialog* d) { return dynamic_cast<securityKeyDialog*>(d) != nullptr; };
  const auto open = [&] {
    wxCommandEvent command(wxEVT_MENU, mainFrame::kIdSecretPhrase);
    frame->ProcessWindowEvent(command);
  };
  // DismissModal runs open, finds the modal dialog by the predicate, dismisses it in the given way
  // and returns its return code.
  const int byCloseBox = DismissModal(Dismissal::kCloseBox, isPhraseDialog, open);
  EXPECT_EQ(byCloseBox, wxID_CANCEL);
  EXPECT_EQ(DismissModal(Dismissal::kEscapeKey, isPhraseDialog, open), byCloseBox);
  EXPECT_EQ(wxTopLevelWindows.GetCount(), 1u) << "only the main window is left";
  // Nothing was saved, so the configuration still holds no phrase.
  EXPECT_FALSE(readSecretPhrase(m_test.config)) << "nothing is stored";
  frame->Destroy();
}

TEST_F(securityKeyDialogTest, EscapeAfterASaveDoesWhatTheCloseBoxDoes) {
  Close();  // the main window opens its own
  // The script's questions, but "Phrase has been saved" is the toolkit's own box, answered
  // with Return: as on a desktop, it takes the keyboard from the dialog and the window
  // manager hands it back only after the box has gone.
  RealPlainBoxes prompts;
  // The services reuse the fixture's configuration and other services, with prompts that show
  // plain boxes for real.
  AppServices services{prompts, m_test.config, m_test.engine, m_test.paths, m_test.browser, false};
  wxWeakRef<wxWindow> frame = new mainFrame(services, nullptr, mainFrame::kIdFrame, ".", wxDefaultPosition,
                                            wxSize(904, 710), mainFrame::kStyle);
  frame->Show();
  StorePhrase("abcdefgh");  // so that Edit shows no box
  int endedWith = 0;
  const auto saveThenEscape = [&](wxDialog& shown) {
    // Pointing m_dialog at the modal dialog makes Find, Press, Type and State act on it; the weak
    // reference clears itself when the opener destroys the dialog.
    m_dialog = &shown;
    YieldUntil([&] { return shown.IsShownOnScreen(); });
    prompts.Expect(Kind::kQuestion, "Question", kEditQuestion).Answer(true);
    Press(securityKeyDialog::kIdEdit);
    Type("a new phrase");
    prompts.Expect(Kind::kQuestion, "Question", kSaveQuestion).Answer(true);
    prompts.Expect(Kind::kPlain, "Message", "Phrase has been saved");
    // Clicked as a user does: the button takes the focus, then reports the click.
    Find<wxButton>(securityKeyDialog::kIdSave)->SetFocus();
    Press(securityKeyDialog::kIdSave);
    prompts.VerifyAllShown();
    EXPECT_TRUE(prompts.shown.tookKeyboard) << "the box took the keyboard from the dialog";
    ASSERT_EQ(State(), (DialogState{"a new phrase", false, false, false, true}));
    EXPECT_EQ(wxWindow::FindFocus(), Find<wxButton>(securityKeyDialog::kIdClose))
        << "the focus is not left on a disabled control, which takes no key";
    // PressKey sends Escape to the dialog and waits until its modal loop has ended.
    PressKey(shown, WXK_ESCAPE, 0, [&] { return !shown.IsModal(); });
    EXPECT_FALSE(shown.IsModal()) << "Escape ends the modal loop";
    endedWith = shown.GetReturnCode();
  };
  const auto isPhraseDialog = [](wxDialog* d) { return dynamic_cast<securityKeyDialog*>(d) != nullptr; };
  const auto open = [&] {
    wxCommandEvent command(wxEVT_MENU, mainFrame::kIdSecretPhrase);
    frame->ProcessWindowEvent(command);
  };
  wxDialog* seen = RunInModalLoop(isPhraseDialog, saveThenEscape, open);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(endedWith, wxID_CANCEL) << "as the close box ends it";
  // The opener ends the dialog with Destroy, which queues it in wxPendingDelete until the queue is
  // flushed.
  EXPECT_TRUE(wxPendingDelete.Member(seen)) << "the opener destroys the dialog";
  FlushPendingDeletions();
  EXPECT_EQ(wxTopLevelWindows.GetCount(), 1u) << "only the main window is left";
  frame->Destroy();
  FlushPendingDeletions();  // the window goes before the services it was given
  const std::optional<SecretBytes> stored = readSecretPhrase(m_test.config);
  ASSERT_TRUE(stored);
  // The phrase saved during the modal run stays stored after Escape.
  EXPECT_EQ(stored->view(), "a new phrase");
}

TEST_F(securityKeyDialogTest, TheClassFactoryMakesAnEmptyDialogThatItsServicesAndCreateMakeWhole) {
  Close();
  const wxClassInfo* info = wxClassInfo::FindClass("securityKeyDialog");
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->IsKindOf(wxCLASSINFO(wxDialog)));
  // wxCreateDynamicObject uses the default constructor, so the dialog has no prompts or
  // configuration yet.
  auto* made = dynamic_cast<securityKeyDialog*>(wxCreateDynamicObject("securityKeyDialog"));
  ASSERT_NE(made, nullptr);
  m_dialog = made;  // destroyed with the fixture
  // Create fails while no services are set, and no child controls are made.
  EXPECT_FALSE(made->Create(nullptr, 10000, "Secret Phrase", wxDefaultPosition, wxSize(400, 300), kDialogStyle))
      << "no window without the prompts and the configuration";
  EXPECT_EQ(made->FindWindow(securityKeyDialog::kIdPhrase), nullptr);

  // With the services set, the same Create call succeeds.
  made->setServices(m_test.prompts, m_test.config);
  ASSERT_TRUE(made->Create(nullptr, 10000, "Secret Phrase", wxDefaultPosition, wxSize(400, 300), kDialogStyle));
  made->Show();
  // Whole: Edit asks through the prompts given and loads the phrase from the configuration given.
  StorePhrase("abcdefgh");
  EditYes(true);
  EXPECT_EQ(State(), (DialogState{"abcdefgh", true, true, true, false}));
}

TEST_F(securityKeyDialogTest, SecretPhraseMenuAndToolOpenTheDialogOverTheWindowAndCloseEndsIt) {
  Close();  // the main window opens its own

  wxWeakRef<wxWindow> frame = new mainFrame(m_test.services, nullptr, mainFrame::kIdFrame, ".", wxDefaultPosition,
                                            wxSize(904, 710), mainFrame::kStyle);
  frame->Show();
  // The menu item and the toolbar tool each open the dialog and are checked in turn.
  for (int id : {mainFrame::kIdSecretPhrase, mainFrame::kIdToolSecretPhrase}) {
    SCOPED_TRACE(id);
    // CloseModalWith presses Close once the matching dialog is modal, checks it against the
    // description given (including the main window as parent), and returns the dialog's return
    // code.
    const int closedWith = CloseModalWith(
        securityKeyDialog::kIdClose, [](wxDialog* d) { return dynamic_cast<securityKeyDialog*>(d) != nullptr; },
        {10000, "Secret Phrase", frame.get(), true},
        [&] {
          wxCommandEvent command(wxEVT_MENU, id);
          frame->ProcessWindowEvent(command);
        });
    // Close ends the modal loop with its own identifier as the return code.
    EXPECT_EQ(closedWith, securityKeyDialog::kIdClose);
    EXPECT_EQ(wxTopLevelWindows.GetCount(), 1u) << "only the main window is left";
  }
  frame->Destroy();
}
