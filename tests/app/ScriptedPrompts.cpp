/*
 * Plays back a queue of expected prompts against the prompts the code under test shows. Expect and
 * ExpectStartingWith add to the back of the queue, and EndingWith, Answer and Choose amend the
 * newest entry, so one chain describes one box. Every Show, Ask and Choose call goes through Take,
 * which always pops the front entry, checks it and hands back its answer. A mismatch or an empty
 * queue reports a non-fatal failure and yields No or an empty path; leftover entries are reported
 * by VerifyAllShown, which the destructor also runs.
 */
#include "tests/app/ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace {

// Words for a kind, used only in failure messages; the final return covers a value outside the
// listed enumerators.
const char* KindName(UserPrompts::Kind kind) {
  switch (kind) {
    case UserPrompts::Kind::kError: return "error";
    case UserPrompts::Kind::kWarning: return "warning";
    case UserPrompts::Kind::kInfo: return "information";
    case UserPrompts::Kind::kPlain: return "plain";
    case UserPrompts::Kind::kQuestion: return "question";
    case UserPrompts::Kind::kChooseFile: return "file chooser";
    case UserPrompts::Kind::kChooseDirectory: return "folder chooser";
  }
  return "?";
}

}  // namespace

// A test whose script still holds entries fails when the object is destroyed; VerifyAllShown
// empties the queue, so an earlier explicit call is not reported twice.
ScriptedPrompts::~ScriptedPrompts() { VerifyAllShown(); }

ScriptedPrompts& ScriptedPrompts::Expect(Kind kind, const wxString& caption, const wxString& text) {
  m_expected.push_back(Expectation{kind, caption, text, false, wxString(), false, wxString()});
  return *this;
}

ScriptedPrompts& ScriptedPrompts::ExpectStartingWith(Kind kind, const wxString& caption, const wxString& prefix) {
  m_expected.push_back(Expectation{kind, caption, prefix, false, wxString(), true, wxString()});
  return *this;
}

// Amends the newest entry, not the next one to be shown; with nothing queued it fails the test and
// the chain still goes on.
ScriptedPrompts& ScriptedPrompts::EndingWith(const wxString& suffix) {
  if (m_expected.empty()) {
    ADD_FAILURE() << "EndingWith() without an expectation";
  } else {
    m_expected.back().suffix = suffix;
  }
  return *this;
}

ScriptedPrompts& ScriptedPrompts::Answer(bool yes) {
  if (m_expected.empty()) {
    ADD_FAILURE() << "Answer() without an expectation";
  } else {
    m_expected.back().yes = yes;
  }
  return *this;
}

ScriptedPrompts& ScriptedPrompts::Choose(const wxString& path) {
  if (m_expected.empty()) {
    ADD_FAILURE() << "Choose() without an expectation";
  } else {
    m_expected.back().path = path;
  }
  return *this;
}

void ScriptedPrompts::VerifyAllShown() {
  for (const Expectation& e : m_expected) {
    ADD_FAILURE() << "expected " << KindName(e.kind) << " box was not shown: caption \"" << e.caption.utf8_string()
                  << "\", text \"" << e.text.utf8_string() << "\"";
  }
  m_expected.clear();
}

// The front entry is removed even when it does not match, so after one wrong box the following
// boxes are compared with the entries after it.
const ScriptedPrompts::Expectation* ScriptedPrompts::Take(Kind kind, const wxString& caption, const wxString& text) {
  if (m_expected.empty()) {
    ADD_FAILURE() << "unexpected " << KindName(kind) << " box: caption \"" << caption.utf8_string() << "\", text \""
                  << text.utf8_string() << "\"";
    return nullptr;
  }
  // Copied out before the pop so the returned pointer stays valid; it points into m_current and so
  // lasts only until the next Take.
  m_current = m_expected.front();
  m_expected.pop_front();
  // The length check keeps prefix and suffix from sharing characters: for prefix "Finished\n\nno"
  // (12 characters) and suffix "\n\nnote" (6), the text "Finished\n\nnote" starts and ends right
  // but has only 14 characters, fewer than 18, so it fails.
  const bool textMatches = (m_current.prefixOnly ? text.StartsWith(m_current.text) : m_current.text == text) &&
                           text.EndsWith(m_current.suffix) &&
                           text.length() >= m_current.text.length() + m_current.suffix.length();
  if (m_current.kind != kind || m_current.caption != caption || !textMatches) {
    ADD_FAILURE() << "expected " << KindName(m_current.kind) << " box (caption \"" << m_current.caption.utf8_string()
                  << "\", text \"" << m_current.text.utf8_string() << "\"" << (m_current.prefixOnly ? "..." : "")
                  << m_current.suffix.utf8_string() << ") but got " << KindName(kind) << " box (caption \""
                  << caption.utf8_string() << "\", text \"" << text.utf8_string() << "\")";
    return nullptr;
  }
  return &m_current;
}

void ScriptedPrompts::ShowError(const wxString& text, const wxString& caption, wxWindow*) {
  Take(Kind::kError, caption, text);
}

void ScriptedPrompts::ShowWarning(const wxString& text, const wxString& caption, wxWindow*) {
  Take(Kind::kWarning, caption, text);
}

void ScriptedPrompts::ShowInfo(const wxString& text, const wxString& caption, wxWindow*) {
  Take(Kind::kInfo, caption, text);
}

// The caption checked is the fixed kPlainCaption, which the tests write as "Message".
void ScriptedPrompts::ShowPlain(const wxString& text, wxWindow*) { Take(Kind::kPlain, kPlainCaption, text); }

bool ScriptedPrompts::AskYesNo(const wxString& text, const wxString& caption, bool, wxWindow*) {
  const Expectation* e = Take(Kind::kQuestion, caption, text);
  // yesIsDefault plays no part; a failed match answers No.
  return e && e->yes;
}

wxString ScriptedPrompts::ChooseFile(const FileChoice& choice, wxWindow*) {
  // Recorded before the match, so a test can inspect the request even when the box was not the
  // expected one.
  m_lastFileChoice = choice;
  const Expectation* e = Take(Kind::kChooseFile, wxString(), choice.message);
  return e ? e->path : wxString();
}

wxString ScriptedPrompts::ChooseDirectory(const wxString& message, const wxString&, wxWindow*) {
  const Expectation* e = Take(Kind::kChooseDirectory, wxString(), message);
  return e ? e->path : wxString();
}
