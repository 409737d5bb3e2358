#include "security/gui/securityKeyDialog.h"

#include "frameWellCommon/desktop/UserPrompts.h"
#include "frameWellCommon/windows/DialogCreation.h"
#include "security/SecretPhrase.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "frameWellCommon/attenzione.xpm"

namespace {

const char kWarningImageName[] = "../frameWellCommon/attenzione.xpm";
constexpr int kWrapWidth = 350;
constexpr int kBorder = 5;

const char kExplanation[] =
    "The Framewell Security Package is based on phrase specified in the following text area.\n\n"
    "Every video encoded in Security Mode will use this phrase and it will be verified against the Framewell "
    "Security File created for a website using the same phrase.\n\n"
    "If you lose, change or forget this phrase you have to re-create a new Framewell Security File and all video "
    "encoded before will not match the new Security File.\n";

// The allowed-characters message names fewer characters than the test lets through;
// the text stays as users know it.
const char kAllowedCharsMessage[] =
    "Unable to save phrase. You have to use only:\n"
    "ABCDEFGHILMNOPQRSTUVZXYKW\n"
    "abcdefghilmnopqrstuvzxykw\n"
    "1234567890\n";

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(securityKeyDialog, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(securityKeyDialog, wxDialog)
  EVT_BUTTON(securityKeyDialog::kIdLoad, securityKeyDialog::OnLoad)
  EVT_BUTTON(securityKeyDialog::kIdEdit, securityKeyDialog::OnEdit)
  EVT_BUTTON(securityKeyDialog::kIdSave, securityKeyDialog::OnSave)
  EVT_BUTTON(securityKeyDialog::kIdClose, securityKeyDialog::OnClose)
wxEND_EVENT_TABLE()
// clang-format on

securityKeyDialog::securityKeyDialog() = default;

securityKeyDialog::securityKeyDialog(UserPrompts& prompts, ConfigStore& config)
    : m_prompts(&prompts), m_config(&config) {}

securityKeyDialog::securityKeyDialog(UserPrompts& prompts, ConfigStore& config, wxWindow* parent, wxWindowID id,
                                     const wxString& caption, const wxPoint& pos, const wxSize& size, long style)
    : m_prompts(&prompts), m_config(&config) {
  Create(parent, id, caption, pos, size, style);
}

void securityKeyDialog::setServices(UserPrompts& prompts, ConfigStore& config) {
  m_prompts = &prompts;
  m_config = &config;
}

bool securityKeyDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                               const wxSize& size, long style) {
  // Every button but Close talks to the user or the configuration: a dialog without them
  // is never shown.
  if (!m_prompts || !m_config) return false;
  if (!DialogCreation::Window(*this, parent, id, caption, pos, size, style, DialogCreation::Sizing::kSizeHints)) {
    return false;
  }
  DialogCreation::CloseOnEscape(*this);
  return true;
}

void securityKeyDialog::buildControls() {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  SetSizer(outer);
  auto* inner = new wxBoxSizer(wxVERTICAL);
  outer->Add(inner, 0, wxALL, kBorder);
  auto* grid = new wxFlexGridSizer(3, 2, 0, 0);
  inner->Add(grid, 0, wxALL, kBorder);

  m_warning = new wxStaticBitmap(this, wxID_STATIC, bitmapByName(kWarningImageName), wxDefaultPosition, wxSize(30, 30),
                                 0, "staticBitmap");
  grid->Add(m_warning, 0, wxALL, kBorder);
  auto* explanation = new wxStaticText(this, wxID_STATIC, _("."), wxDefaultPosition, wxDefaultSize, 0, "staticText");
  explanation->Wrap(kWrapWidth);
  grid->Add(explanation, 0, wxALL, kBorder);

  grid->Add(new wxStaticText(this, wxID_STATIC, _("Secret Phrase"), wxDefaultPosition, wxDefaultSize, 0, "staticText"),
            0, wxALL, kBorder);
  m_phrase = new wxTextCtrl(this, kIdPhrase, wxEmptyString, wxDefaultPosition, wxSize(350, 100), wxTE_MULTILINE,
                            wxDefaultValidator, "text");
  m_phrase->Disable();
  grid->Add(m_phrase, 0, wxALL, kBorder);

  grid->Add(5, 5, 0, wxALL, kBorder);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  grid->Add(buttons, 0, wxALL, kBorder);
  auto button = [&](int id, const wxString& label) {
    auto* b = new wxButton(this, id, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
    buttons->Add(b, 0, wxALL, kBorder);
    return b;
  };
  m_loadButton = button(kIdLoad, _("Load"));
  m_editButton = button(kIdEdit, _("Edit"));
  m_saveButton = button(kIdSave, _("Save"));
  m_closeButton = button(kIdClose, _("Close"));
  m_closeButton->SetDefault();

  // The theme's warning icon takes the compiled-in image's place when the theme has one.
  const wxBitmap themeWarning = wxArtProvider::GetBitmap(wxART_WARNING, wxART_OTHER);
  if (themeWarning.IsOk()) m_warning->SetBitmap(themeWarning);
  m_saveButton->Disable();
  explanation->SetLabel(kExplanation);
  explanation->Wrap(kWrapWidth);
}

wxBitmap securityKeyDialog::bitmapByName(const wxString& name) {
  if (name == kWarningImageName) return wxBitmap(attenzione_xpm);
  return wxNullBitmap;
}

wxIcon securityKeyDialog::iconByName(const wxString& /*name*/) { return wxNullIcon; }

void securityKeyDialog::loadPhrase() {
  const std::optional<SecretBytes> phrase = readSecretPhrase(*m_config);
  if (!phrase) {
    m_prompts->ShowPlain("Secret phrase is empty!", nullptr);
    return;
  }
  // Filling the field is not a change by the user: ChangeValue leaves it unmodified.
  m_phrase->ChangeValue(phrase->ToText());
  if (!m_phrase->IsEditable()) m_saveButton->Disable();
}

void securityKeyDialog::OnLoad(wxCommandEvent& /*event*/) { loadPhrase(); }

void securityKeyDialog::OnEdit(wxCommandEvent& /*event*/) {
  if (!m_prompts->AskYesNo(_("Do you really want edit the Secret Phrase ?"), _("Question"), false, this)) {
    m_saveButton->Disable();
    return;
  }
  m_phrase->Enable();
  m_phrase->SetEditable(true);
  m_phrase->SetFocus();
  loadPhrase();
  m_saveButton->Enable();
  m_editButton->Disable();
}

void securityKeyDialog::OnSave(wxCommandEvent& /*event*/) {
  if (!m_phrase->IsModified()) {
    m_prompts->ShowPlain("Before Save modify the key", nullptr);
    return;
  }
  if (!m_prompts->AskYesNo(_("Do you really want save the Secret Phrase ?"), _("Question"), false, this)) return;

  // The configuration store always exists; a store that cannot write says so below.
  const SecretBytes phrase = SecretBytes::FromText(m_phrase->GetValue());
  switch (checkSecretPhrase(phrase)) {
    case PhraseCheck::kOk: break;
    case PhraseCheck::kIllegalChars:
    case PhraseCheck::kNotText: m_prompts->ShowPlain(kAllowedCharsMessage, nullptr); return;
    case PhraseCheck::kTooShort:
      m_prompts->ShowPlain("Secret key must be at least 8 character", nullptr);
      m_editButton->Enable();
      return;
    case PhraseCheck::kTooLong:
      m_prompts->ShowPlain(wxString::Format("Secret key must be at most %d characters", int(kMaxPhraseBytes)), nullptr);
      m_editButton->Enable();
      return;
  }

  // Success is only reported once the configuration file with the phrase is on disk.
  if (storeSecretPhrase(*m_config, phrase)) {
    m_prompts->ShowPlain(_("Phrase has been saved"), nullptr);
    m_editButton->Enable();
  } else {
    m_prompts->ShowPlain(_("Unable to save phrase!!"), nullptr);
  }
  // The focus is on Save, just pressed, or in the field; or, on a desktop, nowhere: the
  // message box took it, and the window manager gives it back to the dialog only after
  // the box has gone, to the control that last had it. Left on a disabled control, or on
  // none, it takes no key, and Escape would no longer close the dialog: it goes to Close,
  // the button a user presses next, unless a control here that stays enabled has it.
  wxWindow* focused = FindFocus();
  const bool keptOnAnEnabledControl =
      focused && focused != m_saveButton && focused != m_phrase && wxGetTopLevelParent(focused) == this;
  if (!keptOnAnEnabledControl) m_closeButton->SetFocus();
  m_phrase->SetEditable(false);
  m_phrase->Disable();
  m_saveButton->Disable();
}

void securityKeyDialog::OnClose(wxCommandEvent& /*event*/) {
  // Outside a modal loop (a test showing the dialog directly) it only hides.
  if (IsModal()) {
    EndModal(kIdClose);
  } else {
    Hide();
  }
}
