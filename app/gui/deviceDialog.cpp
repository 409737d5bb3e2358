/*
 * Lets the user pick one video and one audio capture device in a modal dialog. The full
 * constructor makes the window through Create, then fills both drop-down lists from a
 * capture-source enumerator made by an engine factory that the dialog keeps. Ok copies the two
 * lists' selected positions into the index fields, sets the done flag and ends the loop with
 * kIdOk. Cancel leaves those fields as they were.
 */
#include "app/gui/deviceDialog.h"

#include "engine/aeEngineFactory.h"
#include "engine/sources/aeAVCaptureSourceEnumerator.h"
#include "frameWellCommon/windows/DialogCreation.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/sizer.h>

namespace {

// Pixels of space kept on every side of the button row and of each button.
constexpr int kBorder = 5;

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(deviceDialog, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(deviceDialog, wxDialog)
  EVT_BUTTON(deviceDialog::kIdOk, deviceDialog::OnOk)
  EVT_BUTTON(deviceDialog::kIdCancel, deviceDialog::OnCancel)
wxEND_EVENT_TABLE()
// clang-format on

deviceDialog::deviceDialog() = default;

deviceDialog::deviceDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                           const wxSize& size, long style) {
  Create(parent, id, caption, pos, size, style);
  // The lists are filled only after Create, since filling appends to the combo boxes and selects
  // their first entries.
  fillDeviceLists();
}

deviceDialog::~deviceDialog() = default;

bool deviceDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                          const wxSize& size, long style) {
  DialogCreation::Window(*this, parent, id, caption, pos, size, style, DialogCreation::Sizing::kSizeHints);
  return true;
}

void deviceDialog::buildControls() {
  auto* column = new wxBoxSizer(wxVERTICAL);
  SetSizer(column);
  m_videoDevices = new wxComboBox(this, kIdVideoDevices, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                  wxCB_DROPDOWN, wxDefaultValidator, "comboBox");
  column->Add(m_videoDevices);
  m_audioDevices = new wxComboBox(this, kIdAudioDevices, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                  wxCB_DROPDOWN, wxDefaultValidator, "comboBox");
  column->Add(m_audioDevices);

  auto* buttons = new wxFlexGridSizer(1, 4, 0, 0);
  column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kBorder);
  m_okButton = new wxButton(this, kIdOk, _("Ok"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
  buttons->Add(m_okButton, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  m_cancelButton =
      new wxButton(this, kIdCancel, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
  buttons->Add(m_cancelButton, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  // The close box and Escape leave the dialog as Cancel does.
  SetEscapeId(kIdCancel);
}

void deviceDialog::fillDeviceLists() {
  // The factory is a member, so it lives as long as the dialog; the enumerator below is local and
  // goes at the end of this call.
  m_engineFactory = std::make_unique<aeEngineFactory>();
  std::unique_ptr<aeAVCaptureSourceEnumerator> devices = m_engineFactory->createCaptureSourceEnumerator();
  // Without an enumerator both lists stay empty and nothing is selected.
  if (!devices) return;
  // Names are appended in enumerator order, so list position i is device i. With three video
  // devices, positions 0, 1 and 2 name videoDeviceName(0) to videoDeviceName(2).
  for (int32_t i = 0; i < devices->videoDeviceCount(); ++i)
    m_videoDevices->Append(wxString::FromUTF8(devices->videoDeviceName(i)));
  m_videoDevices->SetSelection(0);
  for (int32_t i = 0; i < devices->audioDeviceCount(); ++i)
    m_audioDevices->Append(wxString::FromUTF8(devices->audioDeviceName(i)));
  m_audioDevices->SetSelection(0);
}

void deviceDialog::storeSelections() {
  // GetSelection gives wxNOT_FOUND, which is -1, when a list has no selection, and that value is
  // stored as it is.
  m_audioDeviceIndex = m_audioDevices->GetSelection();
  m_videoDeviceIndex = m_videoDevices->GetSelection();
  m_done = true;
}

void deviceDialog::OnOk(wxCommandEvent& /*event*/) {
  storeSelections();
  // ShowModal then returns kIdOk, 10003, with both indices and the done flag already set.
  EndModal(kIdOk);
}

void deviceDialog::OnCancel(wxCommandEvent& /*event*/) {
  // A modal dialog belongs to whoever opened it, who destroys it once the loop returns:
  // destroying it here as well would destroy it twice.
  if (IsModal()) {
    EndModal(kIdCancel);
  } else {
    Destroy();
  }
}
