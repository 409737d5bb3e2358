/*
 * Drives the security file manager dialog through its own controls and a scripted prompt double,
 * so no real message box or file chooser appears. The fixture builds and shows a fresh dialog
 * before each test. On teardown it checks that every queued prompt was shown and that no top-level
 * window is left. Edits and clicks are made by setting control values and sending the events a
 * user's action would raise; the tests then compare button states, grid rows and the files written
 * to a per-test temporary folder. Each prompt must be queued with Expect, in the order the dialog
 * shows it, before the action that shows it.
 */
#include "security/gui/securityDialog.h"

#include "app/gui/mainFrame.h"
#include "security/SecretPhrase.h"
#include "security/SecurityProjectFile.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/security/SecurityFileSamples.h"
#include "tests/support/DamagedXml.h"

#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/weakref.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Kind = UserPrompts::Kind;
using securitySamples::Crlf;
using securitySamples::kDashes;

// Shared by the fixture and the class-factory test so both dialogs are created with the same
// resizable frame and close box.
const long kDialogStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER;

// The scripted prompts, remembering what each file chooser was asked for.
class RecordingPrompts : public ScriptedPrompts {
 public:
  wxString ChooseFile(const FileChoice& choice, wxWindow* owner) override {
    // Kept in order and never cleared, so entries from before a Reopen stay in the list and a test
    // indexes them by position from its start.
    choices.push_back(choice);
    return ScriptedPrompts::ChooseFile(choice, owner);
  }
  std::vector<FileChoice> choices;
};

// Enabled state of the three saving buttons, compared as one value so a failure shows all three
// together.
struct ButtonStates {
  bool saveXml;
  bool securityFile;
  bool authFile;
  bool operator==(const ButtonStates& o) const {
    return saveXml == o.saveXml && securityFile == o.securityFile && authFile == o.authFile;
  }
};

// Lets gtest print the states by name on a failed comparison instead of as raw bytes.
void PrintTo(const ButtonStates& s, std::ostream* out) {
  *out << "{Save XML " << s.saveXml << ", Generate Security File " << s.securityFile << ", Generate Auth File Only "
       << s.authFile << "}";
}

class securityDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(); }

  void Open() {
    m_dialog = new securityDialog(m_prompts, m_test.config, nullptr, 10002, "Security File Manager", wxDefaultPosition,
                                  wxSize(400, 300), kDialogStyle);
    m_dialog->Show();
  }

  void Reopen() {
    // Destroy only schedules deletion; flushing deletes the old dialog before Open builds the
    // next, so FindWindow by identifier cannot reach a control of the old one.
    m_dialog->Destroy();
    FlushPendingDeletions();
    Open();
  }

  void TearDown() override {
    // The weak reference is null when a test has already destroyed the dialog itself, as the
    // main-frame tests do, so it is not destroyed twice.
    if (m_dialog) m_dialog->Destroy();
    FlushPendingDeletions();
    // Counted only after the flush, because windows scheduled for deletion still appear in the
    // list until then.
    EXPECT_EQ(wxTopLevelWindows.GetCount(), 0u) << "a window outlived its test";
    // Any queued prompt the dialog never showed fails the test here.
    m_prompts.VerifyAllShown();
  }

  // Relies on the weak reference holding the securityDialog made by Open; it is null once a test
  // has destroyed the dialog.
  securityDialog& dialog() { return *static_cast<securityDialog*>(m_dialog.get()); }

  template <class T>
  T* Find(int id) {
    // The cast yields null when the identifier belongs to a control of another type. EXPECT is
    // used because gtest's ASSERT macros can only appear in a function returning void; the failure
    // is reported and null is returned.
    T* typed = dynamic_cast<T*>(m_dialog->FindWindow(id));
    EXPECT_TRUE(typed) << "no control of the expected type with identifier " << id;
    return typed;
  }

  wxGrid* codebase() { return Find<wxGrid>(securityDialog::kIdCodebaseGrid); }
  wxGrid* documentBase() { return Find<wxGrid>(securityDialog::kIdDocumentBaseGrid); }
  wxComboBox* mode() { return Find<wxComboBox>(securityDialog::kIdDocumentBaseMode); }
  wxCheckBox* expireCheck() { return Find<wxCheckBox>(securityDialog::kIdExpireCheck); }
  wxDatePickerCtrl* picker() { return Find<wxDatePickerCtrl>(securityDialog::kIdExpireDate); }

  void Press(int id) {
    wxButton* button = Find<wxButton>(id);
    // The event carries the button's identifier and object as a real click would.
    // ProcessWindowEvent runs the handlers at once, so their effects are complete when Press
    // returns, and the button's enabled state is not consulted.
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
  }

  // The user types a cell's text and leaves the cell.
  void Type(wxGrid* grid, int row, int column, const wxString& text) {
    // SetCellValue alone raises no event, so the changed-cell event the grid sends when an edit is
    // committed is sent by hand to reach the dialog's handler.
    grid->SetCellValue(row, column, text);
    wxGridEvent changed(grid->GetId(), wxEVT_GRID_CELL_CHANGED, grid, row, column);
    grid->ProcessWindowEvent(changed);
    // Prompts queued for an edit must have been shown by the time it is committed, so each Expect
    // applies to that one edit only.
    m_prompts.VerifyAllShown();
  }

  void Tick(bool ticked) {
    // SetValue raises no event; the click event carries the ticked state in its integer, where a
    // handler reads it.
    expireCheck()->SetValue(ticked);
    wxCommandEvent click(wxEVT_CHECKBOX, securityDialog::kIdExpireCheck);
    click.SetEventObject(expireCheck());
    click.SetInt(ticked ? 1 : 0);
    expireCheck()->ProcessWindowEvent(click);
  }

  ButtonStates Buttons() {
    return ButtonStates{Find<wxButton>(securityDialog::kIdSaveXml)->IsEnabled(),
                        Find<wxButton>(securityDialog::kIdGenerateSecurityFile)->IsEnabled(),
                        Find<wxButton>(securityDialog::kIdGenerateAuthFile)->IsEnabled()};
  }

  // Reads the host and expiry columns of every row, empty rows included, so a comparison also
  // checks the row count.
  std::vector<SecurityHostRow> Rows(wxGrid* grid) {
    std::vector<SecurityHostRow> rows;
    for (int row = 0; row < grid->GetNumberRows(); ++row)
      rows.push_back({grid->GetCellValue(row, 0), grid->GetCellValue(row, 1)});
    return rows;
  }

  void StorePhrase(const char* phrase) {
    // Stores the phrase in the configuration the dialog reads; ASSERT here ends only this helper,
    // not the calling test.
    ASSERT_TRUE(storeSecretPhrase(m_test.config, SecretBytes(std::string_view(phrase))));
  }

  // Names resolve inside the per-test temporary folder and are converted from UTF-8 for the prompt
  // double.
  wxString Path(const std::string& name) const { return wxString::FromUTF8(m_files.file(name).c_str()); }
  std::string Read(const std::string& name) const {
    // The marker lets a comparison show a missing file as readable text rather than failing in the
    // read.
    return FileExists(m_files.file(name)) ? ReadFileText(m_files.file(name)) : std::string("<no file>");
  }

  void ExpectChooser(const char* message, const wxString& path) {
    m_prompts.Expect(Kind::kChooseFile, "", message).Choose(path);
  }

  WindowTestServices m_test;
  RecordingPrompts m_prompts;
  TestTempDir m_files;
  // Weak, so it becomes null by itself when the dialog is deleted.
  wxWeakRef<wxDialog> m_dialog;
};

}  // namespace

TEST_F(securityDialogTest, OpensWithEmptyGridsNoExpiryTheFirstChoiceAndItsSavingButtonsDisabled) {
  EXPECT_EQ(dialog().GetClassInfo()->GetClassName(), wxString("securityDialog"));
  EXPECT_TRUE(dialog().GetClassInfo()->IsKindOf(wxCLASSINFO(wxDialog)));
  EXPECT_EQ(dialog().GetName(), "dialog");
  // With this extra style, command events from the dialog's controls do not travel past the dialog
  // to its parent.
  EXPECT_TRUE(dialog().HasExtraStyle(wxWS_EX_BLOCK_EVENTS));

  auto* notebook = Find<wxNotebook>(securityDialog::kIdNotebook);
  ASSERT_EQ(notebook->GetPageCount(), 3u);
  // The expected page order, identifiers and tab titles, index by index.
  const std::pair<int, const char*> pages[] = {{securityDialog::kIdGeneralPage, "General"},
                                               {securityDialog::kIdCodebasePage, "Admitted delivering host"},
                                               {securityDialog::kIdDocumentBasePage, "Admitted external link"}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(notebook->GetPage(i)->GetId(), pages[i].first);
    EXPECT_EQ(notebook->GetPageText(i), pages[i].second);
  }

  for (wxGrid* grid : {codebase(), documentBase()}) {
    EXPECT_EQ(grid->GetNumberRows(), 20);
    EXPECT_EQ(grid->GetNumberCols(), 2);
    EXPECT_EQ(grid->GetColLabelValue(0), "WebSite");
    EXPECT_EQ(grid->GetColLabelValue(1), "Expire Date");
    // 490 and 80 wide, or as much wider for the dates as the theme's label font needs,
    // taken from the host names.
    EXPECT_EQ(grid->GetColSize(0) + grid->GetColSize(1), 570);
    EXPECT_GE(grid->GetColSize(1), 80);
    wxClientDC dc(grid);
    dc.SetFont(grid->GetLabelFont());
    // The 8-pixel margin is added to the measured width of the date column's label.
    EXPECT_GT(grid->GetColSize(1), dc.GetTextExtent("Expire Date").x + 8) << "the label has a margin";
    EXPECT_FALSE(grid->CanDragColSize(0));
    EXPECT_FALSE(grid->CanDragRowSize(0));
    // Every row of both grids starts with empty host and date cells.
    for (const SecurityHostRow& row : Rows(grid)) EXPECT_EQ(row, (SecurityHostRow{"", ""}));
  }
  EXPECT_EQ(mode()->GetCount(), 2u);
  EXPECT_EQ(mode()->GetString(0), "Same Security File");
  EXPECT_EQ(mode()->GetString(1), "Another File");
  EXPECT_EQ(mode()->GetSelection(), 0);
  // At least 125 wide, or the combo box's own best width if that is larger.
  EXPECT_GE(mode()->GetSize().x, std::max(125, mode()->GetBestSize().x)) << "its choice is shown whole";
  EXPECT_TRUE(mode()->HasFlag(wxCB_READONLY));
  EXPECT_FALSE(expireCheck()->IsChecked());
  EXPECT_FALSE(picker()->IsEnabled());
  EXPECT_EQ(Buttons(), (ButtonStates{false, false, false}));
  for (int id : {securityDialog::kIdLoadXml, securityDialog::kIdClose, securityDialog::kIdCodebaseAddRow,
                 securityDialog::kIdDocumentBaseAddRow}) {
    EXPECT_TRUE(Find<wxButton>(id)->IsEnabled()) << id;
  }

  Tick(true);
  EXPECT_TRUE(picker()->IsEnabled());
  Tick(false);
  EXPECT_FALSE(picker()->IsEnabled());

  // A screenshot needs the window really on screen, so events are processed until it is.
  YieldUntil([&] { return dialog().IsShownOnScreen(); });
  EXPECT_FALSE(SaveScreenshot(m_dialog, "securityDialog-General").empty());
  // The second screenshot shows the first grid page, index 1.
  notebook->SetSelection(1);
  EXPECT_FALSE(SaveScreenshot(m_dialog, "securityDialog").empty());
}

TEST_F(securityDialogTest, CellEditsEnableTheButtonsThatFollowFromBothGridsOfThisDialogOnly) {
  Type(codebase(), 0, 0, "www.example.com");
  // A code-base host alone enables saving the project and the security file, but not the auth
  // file.
  EXPECT_EQ(Buttons(), (ButtonStates{true, true, false}));
  // The auth-file button needs a document-base host as well.
  Type(documentBase(), 0, 0, "blog.example.org");
  EXPECT_EQ(Buttons(), (ButtonStates{true, true, true}));

  // A new dialog starts from nothing: the edits above belong to the one that is gone.
  Reopen();
  Type(documentBase(), 0, 0, "blog.example.org");
  // After Reopen the earlier host is gone: the document-base host alone enables only the auth-file
  // button.
  EXPECT_EQ(Buttons(), (ButtonStates{false, false, true}));
  Type(codebase(), 0, 0, "www.example.com");
  EXPECT_EQ(Buttons(), (ButtonStates{true, true, true}));
}

TEST_F(securityDialogTest, TypedDatesThatDoNotReadAreNamedButKept) {
  // One typed cell: which grid, which column, the text, and the message expected, or null when
  // none is.
  struct Case {
    bool codebaseGrid;
    int column;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {true, 1, "1/1/99", "Year format is: yyyy"},
      {true, 1, "31/02/2010", "Invalid date in admitted host list.\n Date format is: dd/mm/yyyy"},
      {true, 1, "2010-02-01", "Invalid date in admitted host list.\n Date format is: dd/mm/yyyy"},
      {false, 1, "2010-02-01", "Invalid date in admitted external link list. \n Date format is: dd/mm/yyyy"},
      {false, 1, "1/1/0999", "Year format is: yyyy"},
      {true, 1, "05/03/2010", nullptr},
      {true, 1, "", nullptr},
      {true, 0, "31/02/2010", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Queued before the edit, since Type verifies that it was shown.
    if (c.message) m_prompts.Expect(Kind::kPlain, "Message", c.message);
    wxGrid* grid = c.codebaseGrid ? codebase() : documentBase();
    // Every case writes row 3, each over the one before, so no case depends on another's text.
    Type(grid, 3, c.column, c.text);
    // The text stays in the cell even when it is refused.
    EXPECT_EQ(grid->GetCellValue(3, c.column), c.text);
  }
}

TEST_F(securityDialogTest, GeneratesTheSecurityFileThenTheAuthFileForAnotherFileChosenByPosition) {
  StorePhrase("abcdefgh");
  Type(codebase(), 0, 0, "www.example.com");
  Type(documentBase(), 2, 0, "blog.example.org");
  // However the choices read in the user's language, the second one means an auth file.
  mode()->SetString(0, "Meme fichier");
  mode()->SetString(1, "Autre fichier");
  mode()->SetSelection(1);

  // Both choosers are queued before one press, which writes the security file and then the auth
  // file.
  ExpectChooser("Save SECURITY file as...", Path("security"));
  ExpectChooser("Save AUTH file as...", Path("auth"));
  Press(securityDialog::kIdGenerateSecurityFile);
  m_prompts.VerifyAllShown();

  // The chooser returned a name without an extension, so ".txt" was added to it.
  EXPECT_EQ(Read("security.txt"), Crlf(securitySamples::OneHostExternal()))
      << "the extension is added to a name without one";
  EXPECT_EQ(Read("auth.txt"), Crlf({"", "#------------ Document base list -----------", "$document-base-list", "",
                                    "blog.example.org", "", kDashes}));
  ASSERT_EQ(m_prompts.choices.size(), 2u);
  // Both requests are saves with the default file names, no starting folder and the text-file
  // wildcard.
  for (const auto& [choice, name] :
       {std::pair{m_prompts.choices[0], "security.txt"}, {m_prompts.choices[1], "auth.txt"}}) {
    EXPECT_EQ(choice.mode, UserPrompts::FileChoice::Mode::kSave);
    EXPECT_EQ(choice.fileName, name);
    EXPECT_EQ(choice.directory, "");
    EXPECT_EQ(choice.wildcard, "TXT files|*.txt|All files|*.*");
  }
}

TEST_F(securityDialogTest, SameSecurityFileAttachesTheListAndWritesTheExpiryOfTheWholeFile) {
  StorePhrase("abcdefgh");
  Type(codebase(), 0, 0, "www.example.com");
  Type(codebase(), 1, 0, "cdn.example.com");
  Type(codebase(), 1, 1, "05/03/2010");
  // Each add-row button appends one row to its own grid, here from 20 to 21.
  Press(securityDialog::kIdCodebaseAddRow);
  EXPECT_EQ(codebase()->GetNumberRows(), 21);
  Press(securityDialog::kIdDocumentBaseAddRow);
  ASSERT_EQ(documentBase()->GetNumberRows(), 21);
  // Row index 20 is the one just appended.
  Type(documentBase(), 20, 0, "blog.example.org");  // in the row just added
  Tick(true);
  picker()->SetValue(wxDateTime(31, wxDateTime::Dec, 2011));
  // The picked date reads back as dd/mm/yyyy, here 31 December 2011 as "31/12/2011".
  EXPECT_EQ(dialog().getExpireDateText(), "31/12/2011");

  // One chooser only: with the first choice left selected, the document-base list goes inside the
  // security file and no auth file is asked for.
  ExpectChooser("Save SECURITY file as...", Path("site.security"));
  Press(securityDialog::kIdGenerateSecurityFile);
  m_prompts.VerifyAllShown();

  EXPECT_EQ(Read("site.security"), Crlf(securitySamples::AttachedWithDates()));
}

TEST_F(securityDialogTest, GeneratingRefusesWhatWouldGiveAWrongFileAndWritesNothing) {
  struct Case {
    const char* name;
    // Puts the form into the state the case refuses.
    std::function<void()> setUp;
    std::vector<std::pair<Kind, std::string>> boxes;  // with the file chooser when it is reached
  };
  const std::string host = "Host with a line break, a tab or another control character in ";
  const Case cases[] = {
      {"no code-base host",
       [&] { Type(documentBase(), 0, 0, "blog.example.org"); },
       {{Kind::kPlain, "Before Save insert at least a documentbase and a codebase"}}},
      {"a date without a host that does not read",
       [&] {
         Type(codebase(), 0, 0, "www.example.com");
         // Set without the changed-cell event, so no prompt comes at edit time; the date is
         // checked when the file is generated, here in a row with no host.
         codebase()->SetCellValue(4, 1, "31/02/2010");
       },
       {{Kind::kPlain, "Invalid date  codebase. Date format is: dd/mm/yyyy"}}},
      {"a short year in the other grid",
       [&] {
         Type(codebase(), 0, 0, "www.example.com");
         documentBase()->SetCellValue(0, 1, "1/1/99");
       },
       {{Kind::kPlain, "Year format is: yyyy"}}},
      {"a document-base date that does not read",
       [&] {
         Type(codebase(), 0, 0, "www.example.com");
         documentBase()->SetCellValue(0, 1, "5/3/2010x");
       },
       {{Kind::kPlain, "Invalid date documentbase. Date format is: dd/mm/yyyy"}}},
      {"a pasted line break",
       [&] { codebase()->SetCellValue(0, 0, "www.example.com\nevil.example.org"); },
       {{Kind::kPlain, host + "admitted host list:\nwww.example.com\nevil.example.org"}}},
      {"a tab in a document-base host",
       [&] {
         codebase()->SetCellValue(0, 0, "www.example.com");
         documentBase()->SetCellValue(0, 0, "blog\t.example.org");
       },
       {{Kind::kPlain, host + "admitted external link list:\nblog\t.example.org"}}},
      {"a host too long with its date",
       [&] {
         // 240 characters pass as a host, but with the date appended the line exceeds the
         // 255-character limit named in the message.
         codebase()->SetCellValue(0, 0, wxString(240, 'h'));
         codebase()->SetCellValue(0, 1, "05/03/2010");
       },
       {{Kind::kPlain, "Host too long (at most 255 characters with its expire date) in admitted host list:\n" +
                           std::string(240, 'h')}}},
      {"a folder with a refused character",
       [&] { codebase()->SetCellValue(0, 0, "www.example.com"); },
       {{Kind::kChooseFile, "bad(folder"},
        {Kind::kPlain, "Security File could not be correctly saved. File name contains illegal character"}}},
      {"a folder that cannot be written",
       [&] { codebase()->SetCellValue(0, 0, "www.example.com"); },
       {{Kind::kChooseFile, "file"}, {Kind::kError, "Security File could not be correctly saved !!!"}}},
      {"the chooser cancelled", [&] { codebase()->SetCellValue(0, 0, "www.example.com"); }, {{Kind::kChooseFile, ""}}},
  };
  // A valid phrase is stored first, so each refusal comes from the form and not from the phrase
  // check.
  StorePhrase("abcdefgh");
  // A regular file used as a folder in a chosen path makes the write fail.
  WriteFileText(m_files.file("file"), "a regular file");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh, empty dialog.
    Reopen();
    c.setUp();
    for (const auto& [kind, text] : c.boxes) {
      if (kind == Kind::kChooseFile) {
        // The chooser returns a file inside the named folder, or an empty path for a cancel.
        ExpectChooser("Save SECURITY file as...", text.empty() ? wxString() : Path(text + "/security.txt"));
      } else {
        // Error prompts carry the caption "Error", all others "Message".
        m_prompts.Expect(kind, kind == Kind::kError ? "Error" : "Message", wxString::FromUTF8(text.c_str()));
      }
    }
    Press(securityDialog::kIdGenerateSecurityFile);
    m_prompts.VerifyAllShown();
    // Whatever the refusal, the folder still holds only the regular file.
    EXPECT_EQ(m_files.entries(), std::vector<std::string>{"file"});
  }
}

TEST_F(securityDialogTest, WithoutAValidPhraseNoSecurityFileIsMade) {
  Type(codebase(), 0, 0, "www.example.com");
  // Without a stored phrase the dialog refuses before any chooser.
  m_prompts.Expect(Kind::kPlain, "Message", "Before generating security file it's necessary to define a Secret Phrase");
  Press(securityDialog::kIdGenerateSecurityFile);
  m_prompts.VerifyAllShown();

  ASSERT_TRUE(m_test.config.SetSecretPhraseHex("5569370a"));  // four bytes: shorter than any saved phrase
  m_prompts.Expect(Kind::kPlain, "Message",
                   "Before generating security file it's necessary to define a valid Secret Phrase");
  Press(securityDialog::kIdGenerateSecurityFile);
  // Neither refusal reached a file chooser.
  EXPECT_TRUE(m_prompts.choices.empty()) << "no file was asked for";
}

TEST_F(securityDialogTest, ReplacingAnExistingFileIsAskedFirst) {
  StorePhrase("abcdefgh");
  Type(codebase(), 0, 0, "www.example.com");
  // The second choice is selected, so an auth chooser follows the security file.
  mode()->SetSelection(1);
  WriteFileText(m_files.file("security.txt"), "old");
  // The question names security.txt although the chooser returns "security", so the extension is
  // added before the existing file is looked for.
  const wxString question = "File '" + Path("security.txt") + "' already exists, do you really want to overwrite it?";

  ExpectChooser("Save SECURITY file as...", Path("security"));
  // Declining leaves the old file as it was, and since no auth chooser is queued, none may be
  // shown.
  m_prompts.Expect(Kind::kQuestion, "Confirm", question).Answer(false);
  Press(securityDialog::kIdGenerateSecurityFile);
  m_prompts.VerifyAllShown();
  EXPECT_EQ(Read("security.txt"), "old");

  ExpectChooser("Save SECURITY file as...", Path("security.txt"));
  m_prompts.Expect(Kind::kQuestion, "Confirm", question).Answer(true);
  // Cancelling the auth chooser keeps the security file already written.
  ExpectChooser("Save AUTH file as...", "");  // cancelled: the security file stays
  Press(securityDialog::kIdGenerateSecurityFile);
  EXPECT_EQ(Read("security.txt"), Crlf(securitySamples::OneHostExternal()));
  EXPECT_EQ(Read("auth.txt"), "<no file>");
}

TEST_F(securityDialogTest, AuthFileAloneNeedsADocumentBaseHostAndIgnoresTheChoice) {
  Type(codebase(), 0, 0, "www.example.com");
  // An auth file alone needs a document-base host; a code-base host does not count.
  m_prompts.Expect(Kind::kPlain, "Message", "Before Save insert at least a documentbase");
  Press(securityDialog::kIdGenerateAuthFile);
  m_prompts.VerifyAllShown();

  // Only the document-base dates count here.
  codebase()->SetCellValue(0, 1, "not a date");
  Type(documentBase(), 0, 0, "blog.example.org");
  Type(documentBase(), 0, 1, "1/2/2012");
  // The auth file is made whichever mode is selected.
  mode()->SetSelection(0);
  ExpectChooser("Save AUTH file as...", Path("links"));
  Press(securityDialog::kIdGenerateAuthFile);
  m_prompts.VerifyAllShown();
  EXPECT_EQ(Read("links.txt"), Crlf({"", "#------------ Document base list -----------", "$document-base-list", "",
                                     "blog.example.org,expire:1-2-2012", "", kDashes}));

  // A parenthesis in the chosen name is refused.
  ExpectChooser("Save AUTH file as...", Path("bad(name"));
  m_prompts.Expect(Kind::kPlain, "Message",
                   "Auth File could not be correctly saved. File name contains illegal character");
  Press(securityDialog::kIdGenerateAuthFile);
}

TEST_F(securityDialogTest, ProjectSavedAndLoadedIntoAFreshDialogGivesBackTheForm) {
  // Hosts in scattered rows, one with a date and one with characters that XML must escape.
  Type(codebase(), 1, 0, "www.example.com");
  Type(codebase(), 3, 0, "cdn.example.com");
  Type(codebase(), 3, 1, "05/03/2010");
  Type(codebase(), 5, 0, "a & b <c>");
  Type(documentBase(), 4, 0, "blog.example.org");
  mode()->SetSelection(1);
  Tick(true);
  picker()->SetValue(wxDateTime(5, wxDateTime::Mar, 2010));

  ExpectChooser("Save XML file as...", Path("project"));
  m_prompts.Expect(Kind::kPlain, "Message", "File correctly saved. ");
  Press(securityDialog::kIdSaveXml);
  m_prompts.VerifyAllShown();
  ASSERT_EQ(m_prompts.choices.size(), 1u);
  // The project chooser offers security.xml and the XML wildcard by default.
  EXPECT_EQ(m_prompts.choices[0].fileName, "security.xml");
  EXPECT_EQ(m_prompts.choices[0].wildcard, "XML files|*.xml|All files|*.*");
  ASSERT_NE(Read("project.xml"), "<no file>");

  // The form is read back into a new dialog, so nothing can come from the one that saved it.
  Reopen();
  ExpectChooser("Load XML file as...", Path("project.xml"));
  Press(securityDialog::kIdLoadXml);
  m_prompts.VerifyAllShown();
  EXPECT_EQ(m_prompts.choices.back().mode, UserPrompts::FileChoice::Mode::kOpen);
  // Loaded hosts fill the rows from the top in their saved order; empty rows are not kept, and the
  // grid keeps its 20 rows.
  std::vector<SecurityHostRow> codebaseRows(20), documentBaseRows(20);
  codebaseRows[0] = {"www.example.com", ""};
  codebaseRows[1] = {"cdn.example.com", "05/03/2010"};
  codebaseRows[2] = {"a & b <c>", ""};
  documentBaseRows[0] = {"blog.example.org", ""};
  EXPECT_EQ(Rows(codebase()), codebaseRows);
  EXPECT_EQ(Rows(documentBase()), documentBaseRows);
  EXPECT_EQ(mode()->GetSelection(), 1);
  EXPECT_TRUE(expireCheck()->IsChecked());
  EXPECT_TRUE(picker()->IsEnabled());
  EXPECT_EQ(dialog().getExpireDateText(), "05/03/2010");
  // Both lists hold hosts after the load, so all three saving buttons are enabled.
  EXPECT_EQ(Buttons(), (ButtonStates{true, true, true}));
}

TEST_F(securityDialogTest, SavingAProjectRefusesWhatCouldNotBeReadBack) {
  // An empty form is refused before any chooser.
  m_prompts.Expect(Kind::kPlain, "Message", "Before Save insert at least a codebase");
  Press(securityDialog::kIdSaveXml);
  m_prompts.VerifyAllShown();

  // A carriage return counts as a control character and is refused.
  codebase()->SetCellValue(0, 0, "www.example.com\r");
  m_prompts.Expect(
      Kind::kPlain, "Message",
      "Host with a line break, a tab or another control character in admitted host list:\nwww.example.com\r");
  Press(securityDialog::kIdSaveXml);
  m_prompts.VerifyAllShown();

  // A 300-character host is accepted for a project, unlike in a security file.
  codebase()->SetCellValue(0, 0, wxString(300, 'h'));  // long hosts are fine in a project
  ExpectChooser("Save XML file as...", Path("my(project).xml"));
  m_prompts.Expect(Kind::kPlain, "Message", "File could not be correctly saved. File name contains illegal character");
  Press(securityDialog::kIdSaveXml);
  m_prompts.VerifyAllShown();

  WriteFileText(m_files.file("file"), "a regular file");
  // The path runs through the regular file, so the write fails.
  ExpectChooser("Save XML file as...", Path("file/project.xml"));
  m_prompts.Expect(Kind::kError, "Error", "File could not be correctly saved !!!");
  Press(securityDialog::kIdSaveXml);
  // None of the refused saves left a file behind.
  EXPECT_EQ(m_files.entries(), std::vector<std::string>{"file"});
}

TEST_F(securityDialogTest, LoadingGrowsTheGridsToHoldEveryHost) {
  std::string hosts;
  // 25 hosts, five more than the 20 rows a new grid has.
  for (int i = 1; i <= 25; ++i) hosts += "<codebase>host" + std::to_string(i) + ".example</codebase>";
  WriteFileText(m_files.file("many.xml"),
                "<security><SECTION_CODEBASE>" + hosts + "</SECTION_CODEBASE><SECTION_DOCUMENTBASE/></security>");
  ExpectChooser("Load XML file as...", Path("many.xml"));
  Press(securityDialog::kIdLoadXml);
  // The code-base grid grows to hold every loaded host; the document-base grid keeps its 20 rows.
  ASSERT_EQ(codebase()->GetNumberRows(), 25);
  EXPECT_EQ(codebase()->GetCellValue(24, 0), "host25.example");
  EXPECT_EQ(documentBase()->GetNumberRows(), 20);
}

TEST_F(securityDialogTest, LoadingAFileThatIsNotAWholeProjectChangesNothing) {
  Type(codebase(), 0, 0, "www.example.com");
  mode()->SetSelection(1);
  Tick(true);
  // The form before any load, to be compared after all the refused loads below.
  const std::vector<SecurityHostRow> before = Rows(codebase());

  WriteFileText(m_files.file("video.xml"),
                "<video_setting><codebase>other</codebase><SECTION_DOCUMENTBASE/></video_setting>");
  ExpectChooser("Load XML file as...", Path("video.xml"));
  m_prompts.Expect(Kind::kPlain, "Message", "Loaded file is not a security file");
  Press(securityDialog::kIdLoadXml);
  m_prompts.VerifyAllShown();

  WriteFileText(m_files.file("twice.xml"),
                "<security><SECTION_CODEBASE><codebase>other</codebase></SECTION_CODEBASE>"
                "<license_expire_date>05/03/2010</license_expire_date>"
                "<license_expire_date>06/03/2010</license_expire_date></security>");
  ExpectChooser("Load XML file as...", Path("twice.xml"));
  // A setting given twice is named with both values and the file is not loaded.
  m_prompts.Expect(Kind::kPlain, "Message",
                   "The file gives license_expire_date twice, as \"05/03/2010\" and as \"06/03/2010\": keep one "
                   "and load it again.");
  Press(securityDialog::kIdLoadXml);
  m_prompts.VerifyAllShown();

  WriteFileText(m_files.file("broken.xml"), "%s%n is no XML");
  // The dialog's error text is expected to embed exactly the messages SecurityProjectFile::load
  // gives for the same file.
  const wxString messages = SecurityProjectFile::load(Path("broken.xml")).parserMessages;
  ASSERT_FALSE(messages.empty());
  ExpectChooser("Load XML file as...", Path("broken.xml"));
  m_prompts.Expect(Kind::kError, "Error", "Couldn't parse the file you chose:\n" + messages);
  Press(securityDialog::kIdLoadXml);
  m_prompts.VerifyAllShown();

  ExpectChooser("Load XML file as...", Path("missing.xml"));
  // A file that does not exist gives the same error with no parser messages.
  m_prompts.Expect(Kind::kError, "Error", "Couldn't parse the file you chose:\n");
  Press(securityDialog::kIdLoadXml);
  m_prompts.VerifyAllShown();

  // A project the parser could only repair: cut inside its 14th host, a repair would give
  // 13 hosts, "h14.exa" and no document base.
  SecurityForm twenty;
  for (int i = 1; i <= 20; ++i) twenty.codebase.push_back({"h" + std::to_string(i) + ".example.com", ""});
  twenty.documentBase = {{"blog.example.org", ""}};
  ASSERT_TRUE(SecurityProjectFile::save(Path("twenty.xml"), twenty));
  // Each damaged copy is cut around "h14.exa"; the parser's messages must be non-empty, and the
  // dialog must refuse the file rather than load a repaired part of it.
  for (const DamagedXml& damaged : DamagedCopies(ReadFileText(m_files.file("twenty.xml")), "h14.exa")) {
    SCOPED_TRACE(damaged.what);
    WriteFileText(m_files.file("damaged.xml"), damaged.bytes);
    const wxString parserMessages = SecurityProjectFile::load(Path("damaged.xml")).parserMessages;
    ASSERT_FALSE(parserMessages.empty());
    ExpectChooser("Load XML file as...", Path("damaged.xml"));
    m_prompts.Expect(Kind::kError, "Error", "Couldn't parse the file you chose:\n" + parserMessages);
    Press(securityDialog::kIdLoadXml);
    m_prompts.VerifyAllShown();
  }

  // No refused load changed the rows, the mode or the expiry.
  EXPECT_EQ(Rows(codebase()), before);
  EXPECT_EQ(mode()->GetSelection(), 1);
  EXPECT_TRUE(expireCheck()->IsChecked());
  // Still only the code-base host from before, so the auth-file button stays disabled.
  EXPECT_EQ(Buttons(), (ButtonStates{true, true, false}));
}

TEST_F(securityDialogTest, LoadedProjectWithoutModeOrWithABadDateSaysSoAndLoadsTheRest) {
  Tick(true);
  mode()->SetSelection(1);
  WriteFileText(m_files.file("odd.xml"),
                "<security><license_expire_date>2010-03-05</license_expire_date><SECTION_CODEBASE>"
                "<codebase>www.example.com</codebase></SECTION_CODEBASE></security>");
  ExpectChooser("Load XML file as...", Path("odd.xml"));
  // Two messages in this order: the missing mode first, then the unreadable date; the code-base
  // host still loads.
  m_prompts.Expect(Kind::kPlain, "Message", "Document base mode not found");
  m_prompts.Expect(Kind::kPlain, "Message", "Invalid license_expire_date. Date format is: dd/mm/yyyy");
  Press(securityDialog::kIdLoadXml);
  m_prompts.VerifyAllShown();
  EXPECT_EQ(codebase()->GetCellValue(0, 0), "www.example.com");
  EXPECT_EQ(mode()->GetSelection(), 1) << "the choice stays";
  // The expiry box, ticked before, is cleared when the loaded date does not read.
  EXPECT_FALSE(expireCheck()->IsChecked()) << "no expiry from a date that does not read";
  EXPECT_FALSE(picker()->IsEnabled());
  // All three buttons are enabled although the file has no document-base host.
  EXPECT_EQ(Buttons(), (ButtonStates{true, true, true}));
}

TEST_F(securityDialogTest, EscapeDoesWhatTheCloseBoxDoesButFirstLeavesACellBeingEdited) {
  // The fixture's dialog goes first, so the main frame opens its own.
  m_dialog->Destroy();
  FlushPendingDeletions();
  // A valid phrase is stored so the menu command opens the dialog instead of refusing.
  StorePhrase("abcdefgh");
  wxWeakRef<wxWindow> frame = new mainFrame(m_test.services, nullptr, mainFrame::kIdFrame, ".", wxDefaultPosition,
                                            wxSize(904, 710), mainFrame::kStyle);
  frame->Show();
  const auto isManager = [](wxDialog* d) { return dynamic_cast<securityDialog*>(d) != nullptr; };
  const auto open = [&] {
    wxCommandEvent command(wxEVT_MENU, mainFrame::kIdSecurityFileManager);
    frame->ProcessWindowEvent(command);
  };
  // DismissModal runs the open command and closes the modal dialog matching isManager by its close
  // box, returning the dialog's result code.
  const int byCloseBox = DismissModal(Dismissal::kCloseBox, isManager, open);
  EXPECT_EQ(byCloseBox, wxID_CANCEL);
  // Escape with no cell being edited ends the dialog with the same code as the close box.
  EXPECT_EQ(DismissModal(Dismissal::kEscapeKey, isManager, open), byCloseBox);

  // A host being typed: the first Escape only leaves the cell, as it does in any table;
  // the second closes the dialog.
  RunInModalLoop(
      isManager,
      [&](wxDialog& d) {
        auto* notebook = dynamic_cast<wxNotebook*>(d.FindWindow(securityDialog::kIdNotebook));
        notebook->SetSelection(1);
        auto* grid = dynamic_cast<wxGrid*>(d.FindWindow(securityDialog::kIdCodebaseGrid));
        // Editing starts in the first cell of the code-base grid on its page.
        grid->SetGridCursor(0, 0);
        grid->EnableCellEditControl();
        ASSERT_TRUE(grid->IsCellEditControlShown());
        EXPECT_TRUE(PressKey(*grid, WXK_ESCAPE, 0, [&] { return !grid->IsCellEditControlShown(); }))
            << "the edit is left";
        EXPECT_TRUE(d.IsModal()) << "and the dialog stays";
        // With no edit left open, a second Escape ends the modal loop.
        EXPECT_TRUE(PressKey(*grid, WXK_ESCAPE, 0, [&] { return !d.IsModal(); }));
      },
      open);
  FlushPendingDeletions();
  EXPECT_EQ(wxTopLevelWindows.GetCount(), 1u) << "only the main window is left";
  frame->Destroy();
}

TEST_F(securityDialogTest, SecurityFileManagerMenuAndToolOpenTheDialogOnlyWithAValidPhrase) {
  m_dialog->Destroy();
  FlushPendingDeletions();

  wxWeakRef<wxWindow> frame = new mainFrame(m_test.services, nullptr, mainFrame::kIdFrame, ".", wxDefaultPosition,
                                            wxSize(904, 710), mainFrame::kStyle);
  frame->Show();
  auto command = [&](int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    frame->ProcessWindowEvent(event);
  };

  // The main frame shows its refusals through the services' prompts, not the fixture's recording
  // prompts.
  m_test.prompts.Expect(Kind::kPlain, "Message",
                        "Before generating security file it's necessary to define a Secret Phrase");
  command(mainFrame::kIdSecurityFileManager);
  m_test.prompts.VerifyAllShown();
  ASSERT_TRUE(m_test.config.SetSecretPhraseHex("5569370a"));
  m_test.prompts.Expect(Kind::kPlain, "Message",
                        "Before generating security file it's necessary to define a valid Secret Phrase");
  command(mainFrame::kIdToolSecurityFileManager);
  m_test.prompts.VerifyAllShown();
  // Neither refusal opened a window; only the main frame is left.
  EXPECT_EQ(wxTopLevelWindows.GetCount(), 1u);

  StorePhrase("abcdefgh");
  for (int id : {mainFrame::kIdSecurityFileManager, mainFrame::kIdToolSecurityFileManager}) {
    SCOPED_TRACE(id);
    // Opens the dialog by the given command, checks its identifier, title and parent, then presses
    // Close; the dialog's result is the Close button's identifier.
    const int closedWith = CloseModalWith(
        securityDialog::kIdClose, [](wxDialog* d) { return dynamic_cast<securityDialog*>(d) != nullptr; },
        {10002, "Security File Manager", frame.get(), true}, [&] { command(id); });
    EXPECT_EQ(closedWith, securityDialog::kIdClose);
    EXPECT_EQ(wxTopLevelWindows.GetCount(), 1u) << "only the main window is left";
  }
  frame->Destroy();
}

TEST_F(securityDialogTest, TheClassFactoryMakesAnEmptyDialogThatItsServicesAndCreateMakeWhole) {
  const wxClassInfo* info = wxClassInfo::FindClass("securityDialog");
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->IsKindOf(wxCLASSINFO(wxDialog)));
  // The class factory makes an object without any window.
  auto* made = dynamic_cast<securityDialog*>(wxCreateDynamicObject("securityDialog"));
  ASSERT_NE(made, nullptr);
  // Create refuses while the prompts and configuration are not set, and builds no controls.
  EXPECT_FALSE(made->Create(nullptr, 10002, "Security File Manager", wxDefaultPosition, wxSize(400, 300), kDialogStyle))
      << "no window without the prompts and the configuration";
  EXPECT_EQ(made->FindWindow(securityDialog::kIdCodebaseGrid), nullptr);

  // The services are set before Create, which then succeeds.
  made->setServices(m_prompts, m_test.config);
  ASSERT_TRUE(made->Create(nullptr, 10002, "Security File Manager", wxDefaultPosition, wxSize(400, 300), kDialogStyle));
  made->Show();
  // Whole: a date typed into the code-base list is checked, and said through the prompts given.
  auto* grid = dynamic_cast<wxGrid*>(made->FindWindow(securityDialog::kIdCodebaseGrid));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetNumberRows(), securityDialog::kGridRows);
  m_prompts.Expect(Kind::kPlain, "Message", "Invalid date in admitted host list.\n Date format is: dd/mm/yyyy");
  // The error is shown through the prompts given to setServices.
  Type(grid, 0, 1, "31/02/2020");
  // The edit made the grid non-empty, so Save XML is enabled.
  EXPECT_TRUE(made->FindWindow(securityDialog::kIdSaveXml)->IsEnabled());
  // This dialog is not the fixture's, so it is destroyed here for the teardown count to hold.
  made->Destroy();
}
