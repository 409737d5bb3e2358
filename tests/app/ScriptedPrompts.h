#pragma once

#include "frameWellCommon/desktop/UserPrompts.h"

#include <deque>

// A strict script of the boxes a test expects, in order: each prompt is checked against
// the next expectation (kind, caption and text, byte for byte; for a chooser the caption
// is empty and the text is its message) and gets that expectation's answer. A prompt
// nobody expected fails the test and gets the safe answer (No, cancelled); expectations
// still unmet fail the test when the script goes.
class ScriptedPrompts : public UserPrompts {
 public:
  ~ScriptedPrompts() override;

  ScriptedPrompts& Expect(Kind kind, const wxString& caption, const wxString& text);
  // The same for a box whose text only starts with `prefix` (a text that holds a time or
  // a system message).
  ScriptedPrompts& ExpectStartingWith(Kind kind, const wxString& caption, const wxString& prefix);
  // The last expectation also wants the text to end with `suffix` (a box whose middle
  // holds a time).
  ScriptedPrompts& EndingWith(const wxString& suffix);
  // The answer to the last expectation: Yes or No for a question; a path for a chooser
  // (empty: cancelled).
  ScriptedPrompts& Answer(bool yes);
  ScriptedPrompts& Choose(const wxString& path);

  // Fails the test for every expectation not met yet, and forgets them.
  void VerifyAllShown();
  // What the last file chooser was asked for.
  const FileChoice& lastFileChoice() const { return m_lastFileChoice; }

  void ShowError(const wxString& text, const wxString& caption, wxWindow* owner) override;
  void ShowWarning(const wxString& text, const wxString& caption, wxWindow* owner) override;
  void ShowInfo(const wxString& text, const wxString& caption, wxWindow* owner) override;
  void ShowPlain(const wxString& text, wxWindow* owner) override;
  bool AskYesNo(const wxString& text, const wxString& caption, bool yesIsDefault, wxWindow* owner) override;
  wxString ChooseFile(const FileChoice& choice, wxWindow* owner) override;
  wxString ChooseDirectory(const wxString& message, const wxString& startPath, wxWindow* owner) override;

 private:
  struct Expectation {
    Kind kind;
    wxString caption;
    wxString text;
    bool yes = false;
    wxString path;
    bool prefixOnly = false;
    wxString suffix;
  };
  // The expectation met by this prompt, or null when it was not the one expected.
  const Expectation* Take(Kind kind, const wxString& caption, const wxString& text);

  std::deque<Expectation> m_expected;
  Expectation m_current;
  FileChoice m_lastFileChoice;
};
