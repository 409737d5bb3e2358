#pragma once

#include "security/SecretBytes.h"
#include "security/SecurityForm.h"

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/icon.h>

#include <optional>
#include <vector>

class ConfigStore;
class UserPrompts;
class textLineList;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxDateEvent;
class wxDatePickerCtrl;
class wxGrid;
class wxGridEvent;

// The Security File Manager: the code-base hosts ("Admitted delivering host") and the
// document-base hosts ("Admitted external link"), each in a grid of host and expiry date,
// an optional expiry date for the whole security file, and whether the document-base list
// goes into the security file or into an auth file of its own. From it the user writes the
// security file (and then, when chosen, the auth file), the auth file alone, or the whole
// form as a security project file, and loads such a project back.
//
// The window only moves values between its controls and the plain functions of the
// security package (SecurityForm.h, SecurityFiles.h, SecurityProjectFile.h), shows their
// messages and keeps its buttons' states. The match key is made with the phrase that
// readSecretPhrase gives; without a valid stored phrase nothing is written. Every message,
// question and file choice goes through the user-prompt seam. Which document-base choice
// is meant is decided by its position in the list, never by its (translated) text.
//
// "Save XML", "Generate Security File" and "Generate Auth File Only" start disabled; a
// changed code-base cell enables the first two (and the third once a document-base cell
// was changed in this dialog), a changed document-base cell enables the third (and the
// first two once a code-base cell was changed), a loaded project enables all three.
// Nothing disables them again. The flags belong to this dialog alone.
//
// The main window opens it modally and destroys it once the modal loop returns; Close only
// ends the loop (with the code 10016); Escape does what the close box does. The class is registered for the toolkit's
// class factory, which makes an empty dialog without the prompts and the configuration: they are given with setServices
// before Create, which refuses without them. GUI thread only; the toolkit owns the controls. The prompts and the
// configuration must outlive the dialog.
class securityDialog : public wxDialog {
 public:
  enum : int {
    kIdCodebasePage = 10000,
    kIdNotebook = 10001,
    kIdLoadXml = 10003,
    kIdSaveXml = 10004,
    kIdCodebaseGrid = 10005,
    kIdDocumentBasePage = 10006,
    kIdDocumentBaseGrid = 10007,
    kIdGeneralPage = 10008,
    kIdExpireDate = 10009,
    kIdDocumentBaseMode = 10010,
    kIdGenerateSecurityFile = 10011,
    kIdExpireCheck = 10012,
    kIdGenerateAuthFile = 10013,
    kIdCodebaseAddRow = 10014,
    kIdDocumentBaseAddRow = 10015,
    kIdClose = 10016,
  };
  static constexpr int kGridRows = 20;

  // Create no window; Create() does. The first is the class factory's.
  securityDialog();
  securityDialog(UserPrompts& prompts, ConfigStore& config);
  securityDialog(UserPrompts& prompts, ConfigStore& config, wxWindow* parent, wxWindowID id, const wxString& caption,
                 const wxPoint& pos, const wxSize& size, long style);

  void setServices(UserPrompts& prompts, ConfigStore& config);
  // False, and no window, without the prompts and the configuration.
  bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
              long style);
  void buildControls();

  // Whether a valid secret phrase is stored, which the security file's match key needs.
  // When not, says so: "Before generating security file it's necessary to define a Secret
  // Phrase" when there is no "ID" at all, "... a valid Secret Phrase" when its value is not
  // one the Secret Phrase dialog could have saved.
  static bool checkSecretPhraseStored(const ConfigStore& config, UserPrompts& prompts);
  // Opens the dialog modally over `parent` (after checkSecretPhraseStored) and destroys it
  // when the user closes it: the main window's Security File Manager command.
  static void showModal(UserPrompts& prompts, ConfigStore& config, wxWindow* parent);

  // Checks the date cells of the grids in order; at the first that does not read shows
  // its message and gives false. validateDates checks the code-base grid, then (only
  // when that passed) the document-base grid.
  bool validateDates();
  bool validateCodebaseDates();
  bool validateDocumentbaseDates();
  // The form as the controls show it; the host lists hold only the rows with a host.
  SecurityForm collectLists() const;
  // The date picker's date as "%d/%m/%Y".
  wxString getExpireDateText() const;
  // Empties every cell of both grids; the number of rows stays.
  void clearGrids();

  static bool showsToolTips() { return true; }
  static wxBitmap bitmapByName(const wxString& name);
  static wxIcon iconByName(const wxString& name);

 private:
  void OnExpireDateChanged(wxDateEvent& event);
  void OnExpireCheck(wxCommandEvent& event);
  void OnCodebaseCellChange(wxGridEvent& event);
  void OnCodebaseAddRow(wxCommandEvent& event);
  void OnDocumentbaseCellChange(wxGridEvent& event);
  void OnDocumentbaseAddRow(wxCommandEvent& event);
  void OnLoadXml(wxCommandEvent& event);
  void OnSaveXml(wxCommandEvent& event);
  void OnSaveSecurityFile(wxCommandEvent& event);
  void OnSaveAuthFile(wxCommandEvent& event);
  void OnClose(wxCommandEvent& event);
  // Escape: the close request, as the close box sends it.
  void OnCharHook(wxKeyEvent& event);

  wxGrid* makeGrid(wxWindow* page, int id);
  static std::vector<SecurityHostRow> gridRows(const wxGrid& grid);
  static void fillGrid(wxGrid& grid, const std::vector<SecurityHostRow>& rows);
  bool validateGridDates(const wxGrid& grid, const char* invalidMessage);
  // Shows the message for a date cell just typed; an empty or readable cell shows none.
  void checkTypedDate(const wxGrid& grid, const wxGridEvent& event, const char* invalidMessage);
  // False, after the message naming the host, when a host cannot go into a file.
  // The stored phrase; nothing, after checkSecretPhraseStored's message, when there is
  // no valid one.
  static std::optional<SecretBytes> readPhraseOrSay(const ConfigStore& config, UserPrompts& prompts);
  bool checkHostsForFiles(const SecurityForm& form);
  bool checkHostsForProject(const SecurityForm& form);
  // The path the user chose to save under, with `extension` added when the name has
  // none, after asking before an existing file is replaced; empty when cancelled.
  wxString chooseSavePath(const wxString& message, const wxString& defaultName, const wxString& wildcard,
                          const wxString& extension);
  // Asks for the auth file's path and writes it; false when nothing was written.
  bool saveAuthFile(const std::vector<SecurityHostRow>& documentBase);
  void enableSaveButtons(bool saveXml, bool securityFile, bool authFile);

  UserPrompts* m_prompts = nullptr;
  ConfigStore* m_config = nullptr;
  wxDatePickerCtrl* m_expireDate = nullptr;
  wxCheckBox* m_expireCheck = nullptr;
  wxComboBox* m_documentBaseMode = nullptr;
  wxGrid* m_codebaseGrid = nullptr;
  wxButton* m_codebaseAddRow = nullptr;
  wxGrid* m_documentBaseGrid = nullptr;
  wxButton* m_documentBaseAddRow = nullptr;
  wxButton* m_loadXml = nullptr;
  wxButton* m_saveXml = nullptr;
  wxButton* m_generateSecurityFile = nullptr;
  wxButton* m_generateAuthFile = nullptr;
  wxButton* m_close = nullptr;
  bool m_codebaseGridEdited = false;
  bool m_documentBaseGridEdited = false;

  wxDECLARE_DYNAMIC_CLASS(securityDialog);
  wxDECLARE_EVENT_TABLE();
};
