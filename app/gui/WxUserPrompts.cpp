#include "app/gui/WxUserPrompts.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

void WxUserPrompts::ShowError(const wxString& text, const wxString& caption, wxWindow* owner) {
  wxMessageBox(text, caption, wxOK | wxICON_ERROR | wxCENTRE, owner);
}

void WxUserPrompts::ShowWarning(const wxString& text, const wxString& caption, wxWindow* owner) {
  wxMessageBox(text, caption, wxOK | wxICON_EXCLAMATION | wxCENTRE, owner);
}

void WxUserPrompts::ShowInfo(const wxString& text, const wxString& caption, wxWindow* owner) {
  wxMessageBox(text, caption, wxOK | wxICON_INFORMATION | wxCENTRE, owner);
}

void WxUserPrompts::ShowPlain(const wxString& text, wxWindow* owner) {
  // Without wxICON_NONE the toolkit would add an information icon.
  wxMessageBox(text, kPlainCaption, wxOK | wxCENTRE | wxICON_NONE, owner);
}

bool WxUserPrompts::AskYesNo(const wxString& text, const wxString& caption, bool yesIsDefault, wxWindow* owner) {
  const long style = wxYES_NO | wxICON_QUESTION | (yesIsDefault ? wxYES_DEFAULT : wxNO_DEFAULT);
  return wxMessageBox(text, caption, style, owner) == wxYES;
}

wxString WxUserPrompts::ChooseFile(const FileChoice& choice, wxWindow* owner) {
  long style = choice.mode == FileChoice::Mode::kSave ? wxFD_SAVE : wxFD_OPEN;
  if (choice.mode == FileChoice::Mode::kSave && choice.confirmOverwrite) style |= wxFD_OVERWRITE_PROMPT;
  wxFileDialog dialog(owner, choice.message, choice.directory, choice.fileName,
                      choice.wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : choice.wildcard, style,
                      wxDefaultPosition, wxDefaultSize, "filedlg");
  dialog.SetName("filedlg");  // the GTK chooser ignores the name it is created with
  return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

wxString WxUserPrompts::ChooseDirectory(const wxString& message, const wxString& startPath, wxWindow* owner) {
  wxDirDialog dialog(owner, message, startPath);
  return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}
