#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/icon.h>

class ConfigStore;
class UserPrompts;
class wxButton;
class wxStaticBitmap;
class wxTextCtrl;

// The Secret Phrase dialog: a warning, the phrase field and the buttons Load, Edit, Save
// and Close. The user loads the stored phrase into the field, unlocks the field with
// Edit (after a question), types a phrase and saves it (after a second question). The
// phrase is read with readSecretPhrase and stored with storeSecretPhrase (SecretPhrase.h)
// and nowhere else. It is rebuilt empty each time: the stored phrase shows only after
// Load or Edit.
//
// Control states (the field's "modified" flag is the text control's own: filling it from
// the configuration clears it, typing sets it):
//   just opened               field empty, disabled, editable; Save disabled; Edit enabled
//   Edit answered Yes         field filled when a phrase is stored, enabled, editable,
//                             focused; Save enabled; Edit disabled
//   Edit answered No          Save disabled
//   Save refused for length   Edit enabled, the rest unchanged
//   Save written              field read-only and disabled; Save disabled; Edit enabled
//   Save write failed         field read-only and disabled; Save disabled
//   Load, field read-only     field filled; Save disabled
// Load and Close are always enabled.
//
// Every message and question goes through the user-prompt seam. The main window opens
// the dialog modally and destroys it once the modal loop returns; Close only ends the
// loop (with the code 10004). Escape does what the close box does. The class is
// registered for the toolkit's class factory, which makes an empty dialog without the
// prompts and the configuration: they are given with setServices before Create, which
// refuses without them. GUI thread only; the toolkit owns the controls. The prompts and
// the configuration must outlive the dialog.
class securityKeyDialog : public wxDialog {
 public:
  enum : int {
    kIdLoad = 10001,
    kIdPhrase = 10002,
    kIdSave = 10003,
    kIdClose = 10004,
    kIdEdit = 10005,
  };

  // Create no window; Create() does. The first is the class factory's.
  securityKeyDialog();
  securityKeyDialog(UserPrompts& prompts, ConfigStore& config);
  securityKeyDialog(UserPrompts& prompts, ConfigStore& config, wxWindow* parent, wxWindowID id, const wxString& caption,
                    const wxPoint& pos, const wxSize& size, long style);

  void setServices(UserPrompts& prompts, ConfigStore& config);
  // False, and no window, without the prompts and the configuration.
  bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
              long style);
  void buildControls();

  // Fills the field with the stored phrase; "Secret phrase is empty!" when no valid
  // phrase is stored.
  void loadPhrase();

  static bool showsToolTips() { return true; }
  // The compiled-in warning image for its name; the null bitmap for any other name.
  static wxBitmap bitmapByName(const wxString& name);
  static wxIcon iconByName(const wxString& name);

 private:
  void OnLoad(wxCommandEvent& event);
  void OnEdit(wxCommandEvent& event);
  void OnSave(wxCommandEvent& event);
  void OnClose(wxCommandEvent& event);

  UserPrompts* m_prompts = nullptr;
  ConfigStore* m_config = nullptr;
  wxStaticBitmap* m_warning = nullptr;
  wxTextCtrl* m_phrase = nullptr;
  wxButton* m_loadButton = nullptr;
  wxButton* m_editButton = nullptr;
  wxButton* m_saveButton = nullptr;
  wxButton* m_closeButton = nullptr;

  wxDECLARE_DYNAMIC_CLASS(securityKeyDialog);
  wxDECLARE_EVENT_TABLE();
};
