#pragma once

#include <wx/string.h>

// What saving one of the program's files came to: written whole, or not; and when not,
// why the file was refused before anything was written (a limit of its kind or of every
// file, XmlLoadLimits.h), for the user. A plain value.
class XmlSaveResult {
 public:
  // Implicit: a save that only knows written or not.
  XmlSaveResult(bool written = false) : m_written(written) {}  // NOLINT(google-explicit-constructor)
  static XmlSaveResult Refused(const wxString& reason) {
    XmlSaveResult refused;
    refused.m_refusal = reason;
    return refused;
  }

  explicit operator bool() const { return m_written; }
  // "" when written, and when the write itself failed.
  const wxString& Refusal() const { return m_refusal; }

 private:
  bool m_written = false;
  wxString m_refusal;
};
