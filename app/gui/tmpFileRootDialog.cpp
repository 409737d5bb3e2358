/*
 * Implements the temporary-files directory dialog. Create makes the window through DialogCreation
 * and then fills the directory field from the configuration, falling back to the home folder.
 * Browse changes only the field. Ok checks the typed text, copies it into m_directory, stores that
 * and ends the modal loop with kIdOk. Cancel ends it with kIdCancel and stores nothing, and
 * SetEscapeId makes Escape and the close box do the same.
 */
#include "app/gui/tmpFileRootDialog.h"

#include "frameWellCommon/desktop/ConfigStore.h"
#include "frameWellCommon/desktop/UserPrompts.h"
#include "frameWellCommon/windows/DialogCreation.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

// Padding, in pixels, on every side of each control and row in the sizers.
constexpr int kBorder = 5;

}  // namespace

wxIMPLEMENT_CLASS(tmpFileRootDialog, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(tmpFileRootDialog, wxDialog)
  EVT_BUTTON(tmpFileRootDialog::kIdBrowse, tmpFileRootDialog::OnBrowseButton)
  EVT_BUTTON(tmpFileRootDialog::kIdOk, tmpFileRootDialog::OnOk)
  EVT_BUTTON(tmpFileRootDialog::kIdCancel, tmpFileRootDialog::OnClose)
wxEND_EVENT_TABLE()
// clang-format on

tmpFileRootDialog::tmpFileRootDialog(UserPrompts& prompts, ConfigStore& config)
    : m_prompts(prompts), m_config(config) {}

tmpFileRootDialog::tmpFileRootDialog(UserPrompts& prompts, ConfigStore& config, wxWindow* parent, wxWindowID id,
                                     const wxString& caption, const wxPoint& pos, const wxSize& size, long style)
    : m_prompts(prompts), m_config(config) {
  Create(parent, id, caption, pos, size, style);
}

bool tmpFileRootDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                               const wxSize& size, long style) {
  if (!DialogCreation::Window(*this, parent, id, caption, pos, size, style, DialogCreation::Sizing::kAsGiven)) {
    return false;
  }
  // This writes into m_directoryText, so the text control must already exist when Create reaches
  // this step.
  loadTmpDir();
  return true;
}

void tmpFileRootDialog::buildControls() {
  // Each tip text is translated when it is set; showsToolTips decides whether any tip is set at
  // all.
  auto tip = [](wxWindow* window, const char* text) {
    if (showsToolTips()) window->SetToolTip(wxGetTranslation(text));
  };
  auto* column = new wxBoxSizer(wxVERTICAL);
  SetSizer(column);
  column->Add(5, 5);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_STATIC, _("temp files dir:"), wxDefaultPosition, wxDefaultSize, 0, "staticText"),
           0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  // The "c:\\" text only fills the field until loadTmpDir replaces it.
  m_directoryText =
      new wxTextCtrl(this, kIdDirectory, _("c:\\"), wxDefaultPosition, wxSize(450, -1), 0, wxDefaultValidator, "text");
  tip(m_directoryText, "insert the directory where storage temporary files");
  // Proportion 1 gives the field the row's spare width as the dialog widens, while the label and
  // button keep their natural size.
  row->Add(m_directoryText, 1, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  m_browseButton =
      new wxButton(this, kIdBrowse, _("Browse"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
  tip(m_browseButton, "browse and select directory where storage temporary files\n");
  row->Add(m_browseButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  column->Add(row, 0, wxEXPAND | wxALL, kBorder);
  column->Add(5, 5);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_okButton = new wxButton(this, kIdOk, _("Ok"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
  tip(m_okButton, "save directory where storage temporary files");
  m_cancelButton =
      new wxButton(this, kIdCancel, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
  tip(m_cancelButton, "cancel and exit");
  buttons->Add(m_okButton, 0, wxALL, kBorder);
  buttons->Add(m_cancelButton, 0, wxALL, kBorder);
  column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kBorder);
  // The close box and Escape leave the dialog as Cancel does: nothing is stored.
  SetEscapeId(kIdCancel);
}

void tmpFileRootDialog::loadTmpDir() {
  wxString stored = m_config.TmpDir();
  if (stored.empty()) stored = wxGetHomeDir();
  setDirectory(stored);
  // ChangeValue, unlike SetValue, sends no text-changed event.
  m_directoryText->ChangeValue(stored);
}

void tmpFileRootDialog::saveTmpDir() {
  // The stored value is m_directory, not the field, so the text must be copied in with
  // setDirectory before this runs.
  if (m_config.SetTmpDir(m_directory)) {
    m_prompts.ShowPlain(_("temporary files directory saved"), this);
  } else {
    m_prompts.ShowPlain(_("Unable to save directory!!"), this);
  }
}

void tmpFileRootDialog::browseForDirectory() {
  const wxString chosen =
      m_prompts.ChooseDirectory("Select Directory for temporary files", m_directoryText->GetValue(), this);
  // An empty result leaves the field's current text unchanged.
  if (!chosen.empty()) m_directoryText->ChangeValue(chosen);
}

void tmpFileRootDialog::OnBrowseButton(wxCommandEvent& /*event*/) { browseForDirectory(); }

void tmpFileRootDialog::OnOk(wxCommandEvent& /*event*/) {
  const wxString typed = m_directoryText->GetValue();
  // A folder that is missing or not writable keeps the dialog open, and nothing is stored or
  // copied.
  if (!wxFileName::DirExists(typed) || !wxFileName::IsDirWritable(typed)) {
    m_prompts.ShowPlain(_("Directory does not exist or is not writable"), this);
    return;
  }
  setDirectory(typed);
  saveTmpDir();
  // The dialog closes once the save message is shown, whether or not the store succeeded.
  EndModal(kIdOk);
}

void tmpFileRootDialog::OnClose(wxCommandEvent& /*event*/) { EndModal(kIdCancel); }
