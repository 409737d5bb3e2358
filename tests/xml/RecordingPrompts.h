#pragma once

#include <string>
#include <vector>

#include "app/core/UserPrompts.h"

// Answers the file chooser with a set path (empty: cancelled) and records every
// box as "kind|caption|text", so a test can check what the user was shown. Any
// box other than the chooser, an error or a plain message is recorded as
// unexpected.
class RecordingPrompts : public UserPrompts {
 public:
  void ShowError(const wxString& text, const wxString& caption, wxWindow*) override { record("error", caption, text); }
  void ShowWarning(const wxString& text, const wxString& caption, wxWindow*) override {
    record("unexpected warning", caption, text);
  }
  void ShowInfo(const wxString& text, const wxString& caption, wxWindow*) override {
    record("unexpected info", caption, text);
  }
  void ShowPlain(const wxString& text, wxWindow*) override { record("plain", kPlainCaption, text); }
  bool AskYesNo(const wxString& text, const wxString& caption, bool, wxWindow*) override {
    record("unexpected question", caption, text);
    return false;
  }
  wxString ChooseFile(const FileChoice& choice, wxWindow*) override {
    lastChoice = choice;
    record("choose file", "", choice.message);
    return answer;
  }
  wxString ChooseDirectory(const wxString& message, const wxString&, wxWindow*) override {
    record("unexpected folder chooser", "", message);
    return wxString();
  }

  wxString answer;
  FileChoice lastChoice;
  std::vector<std::string> shown;

 private:
  void record(const char* kind, const wxString& caption, const wxString& text) {
    shown.push_back(std::string(kind) + "|" + caption.utf8_string() + "|" + text.utf8_string());
  }
};
