/*
 * Builds the About dialog as one centred column: logo, product title, five information texts, a
 * spacer and the Ok button. The texts and logo are filled from AboutTexts and the embedded image
 * once every control exists. Create only clears the control pointers, creates the window and makes
 * Escape close it; the controls come only from buildControls. Closing the window and pressing Ok
 * both go through finish.
 */
#include "app/gui/About.h"

#include "app/core/AboutTexts.h"
#include "app/gui/AppFonts.h"
#include "frameWellCommon/windows/DialogCreation.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/_images/logo.xpm"

namespace {
constexpr int kLogoWidth = 200;
constexpr int kLogoHeight = 147;
}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(About, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(About, wxDialog)
  EVT_CLOSE(About::OnClose)
  EVT_BUTTON(About::kIdOk, About::OnOk)
wxEND_EVENT_TABLE()
// clang-format on

About::About() = default;

About::About(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
             long style) {
  Create(parent, id, caption, pos, size, style);
}

bool About::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                   long style) {
  // The pointers stay null until buildControls runs, so any code that reads them before then sees
  // null rather than an old control.
  m_logo = nullptr;
  m_versionText = m_buildText = m_dateText = m_noticeText = m_componentsText = nullptr;
  m_okButton = nullptr;
  DialogCreation::Window(*this, parent, id, caption, pos, size, style, DialogCreation::Sizing::kAsGiven);
  DialogCreation::CloseOnEscape(*this);
  return true;
}

void About::buildControls() {
  auto* column = new wxBoxSizer(wxVERTICAL);
  SetSizer(column);
  const int flags = wxALIGN_CENTER_HORIZONTAL | wxALL;

  m_logo = new wxStaticBitmap(this, kIdLogo, wxNullBitmap, wxDefaultPosition, wxSize(kLogoWidth, kLogoHeight),
                              wxSIMPLE_BORDER, "staticBitmap");
  column->Add(m_logo, 0, flags, 5);

  auto* title = new wxStaticText(this, wxID_STATIC, _("."), wxDefaultPosition, wxDefaultSize, 0, "staticText");
  title->SetFont(AppFonts::AboutTitle());
  column->Add(title, 0, flags, 5);

  // Each text starts with a placeholder label and is added with the shared centring and 5-pixel
  // border; its real label is set further down.
  auto text = [&](int id, long style = 0) {
    auto* label = new wxStaticText(this, id, _("."), wxDefaultPosition, wxDefaultSize, style, "staticText");
    column->Add(label, 0, flags, 5);
    return label;
  };
  m_versionText = text(kIdVersion);
  m_buildText = text(kIdBuild);
  m_dateText = text(kIdDate);
  m_noticeText = text(kIdNotice);
  // Its two lines differ in length: each is centred, as the single-line texts are.
  m_componentsText = text(kIdComponents, wxALIGN_CENTRE_HORIZONTAL);
  // A 5 by 15 spacer separates the texts from the button.
  column->Add(5, 15, 0, flags, 5);

  m_okButton = new wxButton(this, kIdOk, _("Ok"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
  column->Add(m_okButton, 0, flags, 5);

  // The labels are set only after every control is in the sizer, and Layout then runs again so the
  // column fits the real text rather than the placeholders.
  m_versionText->SetLabel(AboutTexts::VersionText());
  m_buildText->SetLabel(AboutTexts::BuildText());
  m_dateText->SetLabel(AboutTexts::DateText());
  m_noticeText->SetLabel(AboutTexts::NoticeText());
  m_componentsText->SetLabel(AboutTexts::ComponentText());
  title->SetLabel(AboutTexts::ProductTitle());
  m_logo->SetBitmap(wxBitmap(logo_xpm));
  Layout();
}

// Any name gives a null bitmap; the same holds for icons below.
wxBitmap About::bitmapByName(const wxString& /*name*/) const { return wxNullBitmap; }

wxIcon About::iconByName(const wxString& /*name*/) const { return wxNullIcon; }

void About::OnClose(wxCloseEvent& /*event*/) { finish(); }

void About::OnOk(wxCommandEvent& /*event*/) { finish(); }

// Because both close paths share this method, a modal dialog returns wxID_OK even when it is
// closed from its frame. A modeless one is only hidden, not destroyed.
void About::finish() {
  if (IsModal()) {
    EndModal(wxID_OK);
  } else {
    Hide();
  }
}
