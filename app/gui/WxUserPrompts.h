#pragma once

#include "frameWellCommon/desktop/UserPrompts.h"

// The program's user prompts: the toolkit's message boxes and its file and folder
// choosers, with the exact buttons, icons and default buttons of each kind, and the
// window name "filedlg" on every file chooser. A save chooser never asks about
// overwriting: validation asks that question itself, with its own text.
// GUI thread only.
class WxUserPrompts : public UserPrompts {
 public:
  void ShowError(const wxString& text, const wxString& caption, wxWindow* owner) override;
  void ShowWarning(const wxString& text, const wxString& caption, wxWindow* owner) override;
  void ShowInfo(const wxString& text, const wxString& caption, wxWindow* owner) override;
  void ShowPlain(const wxString& text, wxWindow* owner) override;
  bool AskYesNo(const wxString& text, const wxString& caption, bool yesIsDefault, wxWindow* owner) override;
  wxString ChooseFile(const FileChoice& choice, wxWindow* owner) override;
  wxString ChooseDirectory(const wxString& message, const wxString& startPath, wxWindow* owner) override;
};
