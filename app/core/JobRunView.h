#pragma once

#include <wx/string.h>

// What a run shows and needs of the window while it polls: the progress controls of the
// "Encoding info" box and the batch page, the source preview (stopped when a run starts)
// and the processing of pending window events between polls, which is how the user's
// Cancel reaches a running job. The main window implements it over its controls; tests
// record what a run shows. GUI thread only.
class JobRunView {
 public:
  virtual ~JobRunView() = default;
  virtual void setElapsed(const wxString& time) = 0;
  virtual void setRemaining(const wxString& time) = 0;
  virtual void setTotal(const wxString& time) = 0;
  virtual void setStatus(const wxString& text) = 0;
  // Red while the run finishes, black otherwise.
  virtual void setStatusRed(bool red) = 0;
  virtual void setGauge(int percent) = 0;
  // The batch gauge, with the range 100.
  virtual void setBatchGauge(int percent) = 0;
  virtual void setBatchTotal(const wxString& time) = 0;
  virtual void stopPreview() = 0;
  // Lets the toolkit handle the events pending for the main window, every other
  // top-level window disabled meanwhile. Handlers may run inside it, a new question to
  // the user among them.
  virtual void processPendingEvents() = 0;
};
