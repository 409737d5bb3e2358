#pragma once

#include <wx/log.h>

// Counts log records at warning level or above: the layer must say nothing (a
// wx error log is a message box in the program).
class RecordingLog : public wxLog {
 public:
  static RecordingLog& Instance() {
    static RecordingLog log;
    return log;
  }
  int Serious() const { return m_serious; }

 protected:
  void DoLogRecord(wxLogLevel level, const wxString&, const wxLogRecordInfo&) override {
    if (level <= wxLOG_Warning) ++m_serious;
  }

 private:
  int m_serious = 0;
};
