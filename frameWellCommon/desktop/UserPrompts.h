#pragma once

#include <wx/string.h>

class wxWindow;

// The one way the program talks to the user in a modal box: message boxes, Yes/No
// questions and the file and folder choosers. The windows hold a reference and never
// call the toolkit's boxes themselves, so tests can script every answer and check every
// text, byte for byte.
//
// The message kinds: error (OK, error icon), warning (OK, exclamation icon), information
// (OK, information icon), plain (OK, centred, caption "Message", no icon) and question
// (Yes and No, question icon, the default button as asked). `owner` may be null (no owning window).
// GUI thread only; every call blocks until the user answers.
class UserPrompts {
 public:
  enum class Kind { kError, kWarning, kInfo, kPlain, kQuestion, kChooseFile, kChooseDirectory };

  // What a file chooser is asked for. Empty texts leave the toolkit's defaults.
  struct FileChoice {
    enum class Mode { kOpen, kSave };
    Mode mode = Mode::kOpen;
    wxString message;
    wxString directory;
    wxString fileName;
    wxString wildcard;
    // A save chooser asks before it returns an existing file.
    bool confirmOverwrite = false;
  };

  virtual ~UserPrompts() = default;

  virtual void ShowError(const wxString& text, const wxString& caption, wxWindow* owner) = 0;
  virtual void ShowWarning(const wxString& text, const wxString& caption, wxWindow* owner) = 0;
  virtual void ShowInfo(const wxString& text, const wxString& caption, wxWindow* owner) = 0;
  virtual void ShowPlain(const wxString& text, wxWindow* owner) = 0;
  // True for Yes; No and closing the box give false.
  virtual bool AskYesNo(const wxString& text, const wxString& caption, bool yesIsDefault, wxWindow* owner) = 0;
  // The chosen path, or the empty text when the user cancelled.
  virtual wxString ChooseFile(const FileChoice& choice, wxWindow* owner) = 0;
  virtual wxString ChooseDirectory(const wxString& message, const wxString& startPath, wxWindow* owner) = 0;

  // The caption of every plain box; never translated.
  static constexpr const char* kPlainCaption = "Message";
};
