#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/icon.h>

class ConfigStore;
class UserPrompts;
class wxButton;
class wxTextCtrl;

// The temporary-files directory dialog: the directory field with Browse, then Ok and
// Cancel. It opens showing the stored directory (the home folder when none is stored).
// Ok stores the field's text under "/General/tmpDir" and says whether that worked; a
// text that is not an existing folder the program may write in is refused with a message
// and the dialog stays open, since the engine would fail to write its temporary files
// there. Cancel stores nothing. The job controller opens it modally and destroys it
// afterwards; Ok and Cancel end the loop with the codes 10000 and 10004.
// GUI thread only; the prompts and the configuration must outlive the dialog.
class tmpFileRootDialog : public wxDialog {
 public:
  enum : int { kIdOk = 10000, kIdBrowse = 10001, kIdDirectory = 10002, kIdCancel = 10004 };

  // Creates no window; Create() does.
  tmpFileRootDialog(UserPrompts& prompts, ConfigStore& config);
  tmpFileRootDialog(UserPrompts& prompts, ConfigStore& config, wxWindow* parent, wxWindowID id, const wxString& caption,
                    const wxPoint& pos, const wxSize& size, long style);

  bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
              long style);
  void buildControls();

  // Shows the stored directory, or the home folder when none is stored.
  void loadTmpDir();
  // Stores `directory` and tells the user whether it was stored.
  void saveTmpDir();
  void browseForDirectory();
  void setDirectory(const wxString& directory) { m_directory = directory; }
  const wxString& directory() const { return m_directory; }

  static bool showsToolTips() { return true; }
  static wxBitmap bitmapByName(const wxString&) { return wxNullBitmap; }
  static wxIcon iconByName(const wxString&) { return wxNullIcon; }

 private:
  void OnBrowseButton(wxCommandEvent& event);
  void OnOk(wxCommandEvent& event);
  void OnClose(wxCommandEvent& event);

  UserPrompts& m_prompts;
  ConfigStore& m_config;
  wxTextCtrl* m_directoryText = nullptr;
  wxButton* m_browseButton = nullptr;
  wxButton* m_okButton = nullptr;
  wxButton* m_cancelButton = nullptr;
  wxString m_directory;

  wxDECLARE_CLASS(tmpFileRootDialog);
  wxDECLARE_EVENT_TABLE();
};
