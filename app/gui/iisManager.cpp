/*
 * Asks the user to confirm a change to the web-server extension setting and records the outcome.
 * Create reads the caller's check box, whose state the opening click has already changed, and
 * shows the explanation when it is ticked or the question when it is not. Ok and Cancel call
 * applyOk or applyCancel, which derive the resulting box state and the chosen extension from that
 * opening state, and then end the modal loop. The caller reads both values through the getters.
 * Check only opens a server-check page, and only when a browser was given.
 */
#include "app/gui/iisManager.h"

#include "app/core/AppLinks.h"
#include "app/core/WebBrowser.h"
#include "frameWellCommon/windows/DialogCreation.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

constexpr int kBorder = 5;
// The extension chosen whenever the resulting box state is ticked.
const char kJpg[] = "jpg";

// The explanation as the message is first created: with an empty line before its last
// sentence. The text shown replaces it once the box's state is known.
const char kExplanationAsCreated[] =
    "The web server IIS 6 for security reason, block all files with unknown extension and it doesn't serve the "
    "video file; \nas conseguence the Applet player show the File Not Found error message.\nTo fix the issue, the "
    "video name will be modified from myvideo.fwf to myvideo.jpg \nand as conseguence will be changed the VideoPath "
    "parameter value in the applet code. \n\nDo you want to continue?";

}  // namespace

const char* const iisManager::kExplanation =
    "The web server IIS 6 for security reason, block all files with unknown extension and it doesn't serve the "
    "video file; \nas conseguence the Applet player show the File Not Found error message.\nTo fix the issue, the "
    "video name will be modified from myvideo.fwf to myvideo.jpg \nand as conseguence will be changed the VideoPath "
    "parameter value in the applet code. \nDo you want to continue?";

const char* const iisManager::kQuestion =
    "\nAre you sure your web server isn't IIS 6? \n\n(The web server IIS 6 for security reason, block all files with "
    "unknown extension.\nIf you are not sure of your web server verify it.)\n";

wxIMPLEMENT_DYNAMIC_CLASS(iisManager, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(iisManager, wxDialog)
  EVT_BUTTON(iisManager::kIdOk, iisManager::OnOk)
  EVT_BUTTON(iisManager::kIdCancel, iisManager::OnCancel)
  EVT_BUTTON(iisManager::kIdCheck, iisManager::OnCheckServer)
wxEND_EVENT_TABLE()
// clang-format on

iisManager::iisManager() = default;

// Keeps the browser by address only; the dialog does not own it.
iisManager::iisManager(WebBrowser& browser) : m_browser(&browser) {}

iisManager::iisManager(WebBrowser& browser, wxWindow* parent, wxWindowID id, const wxString& caption,
                       const wxPoint& pos, const wxSize& size, long style, const wxCheckBox* box,
                       const wxString& extension)
    : m_browser(&browser) {
  Create(parent, id, caption, pos, size, style, box, extension);
}

bool iisManager::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                        const wxSize& size, long style, const wxCheckBox* box, const wxString& extension) {
  // On failure no field is set and false is returned.
  if (!DialogCreation::Window(*this, parent, id, caption, pos, size, style, DialogCreation::Sizing::kFitToSizer)) {
    return false;
  }

  m_givenExtension = extension;
  // A null box counts as unticked, so the question is shown.
  m_openState = box && box->GetValue();
  // Until Ok or Cancel runs, the result is the box's state at opening and the extension stays
  // empty.
  m_result = m_openState;
  m_messageText->SetLabel(m_openState ? kExplanation : kQuestion);
  // The text shown may need more room than the one the dialog was first fitted to.
  if (GetSizer()) GetSizer()->Fit(this);
  Centre(wxBOTH);
  return true;
}

void iisManager::buildControls() {
  // Each tip is translated as it is set; with tool tips off the buttons get none.
  auto tip = [](wxWindow* window, const char* text) {
    if (showsToolTips()) window->SetToolTip(wxGetTranslation(text));
  };
  auto* column = new wxBoxSizer(wxVERTICAL);
  SetSizer(column);

  m_messageText = new wxStaticText(this, kIdMessage, wxGetTranslation(kExplanationAsCreated), wxDefaultPosition,
                                   wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL, "staticText");
  column->Add(m_messageText, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kBorder);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_okButton = new wxButton(this, kIdOk, _("Ok"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
  tip(m_okButton, "change file extension");
  m_cancelButton =
      new wxButton(this, kIdCancel, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
  tip(m_cancelButton, "cancel and exit");
  m_checkButton =
      new wxButton(this, kIdCheck, _("Check"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
  tip(m_checkButton, "check if your web server is IIS");
  // Check is created, made the default button and hidden, so it takes no room in the button row
  // until it is shown.
  m_checkButton->SetDefault();
  m_checkButton->Hide();
  buttons->Add(m_okButton, 0, wxALL, kBorder);
  buttons->Add(m_cancelButton, 0, wxALL, kBorder);
  buttons->Add(m_checkButton, 0, wxALL, kBorder);
  column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kBorder);
  // Closing the dialog with its close box or Escape is its Cancel: without this the
  // dialog would end choosing no extension at all, and the media file would get none.
  SetEscapeId(kIdCancel);
}

void iisManager::applyOk() {
  m_result = m_openState;
  // The extension always follows the result. Ok on a ticked box gives true and "jpg"; on an
  // unticked box it gives false and the given extension, for example "fwf".
  m_chosenExtension = m_openState ? wxString(kJpg) : m_givenExtension;
}

void iisManager::applyCancel() {
  m_result = !m_openState;
  // The reverse of applyOk: a ticked box comes back false with the given extension, and an
  // unticked one comes back true with "jpg".
  m_chosenExtension = m_openState ? m_givenExtension : wxString(kJpg);
}

void iisManager::OnOk(wxCommandEvent& /*event*/) {
  applyOk();
  EndModal(1);
}

void iisManager::OnCancel(wxCommandEvent& /*event*/) {
  applyCancel();
  EndModal(0);
}

void iisManager::OnCheckServer(wxCommandEvent& /*event*/) {
  // The dialog stays open; a browser that cannot be started changes nothing.
  if (m_browser) (void)m_browser->OpenUrl(AppLinks::getServerCheckUrl());
}
