#pragma once

#include "app/AppServices.h"
#include "app/AppUtils.h"

#include <wx/string.h>

#include <memory>

class aeEvent;
class wxWindow;

// The job controller the main window derives from. What it holds so far is what the
// window needs from the engine at start-up and shutdown: the source-filter modules and
// the run's finished event, which every run waits on before it starts and the worker
// signals when it ends (created signalled: no run is pending at start); and the one
// AppUtils that validation, the run and the HTML page use. Validation, job building and
// the run itself join it as they are built.
// GUI thread only; `finishedEvent` may be waited on and set from any thread.
class abstractMainFrame {
 public:
  explicit abstractMainFrame(AppServices& services);
  ~abstractMainFrame();
  abstractMainFrame(const abstractMainFrame&) = delete;
  abstractMainFrame& operator=(const abstractMainFrame&) = delete;

  // Registers the source-filter modules and creates the finished event. Runs before any
  // window of the program exists.
  void initEngineSupport();
  void unregisterFilterModule();

  // The stored temporary-files directory. When none is stored the user is to be asked
  // for one; until that question exists the empty text stands, and every later use of
  // the directory must treat it as "not defined".
  wxString getTempDir(wxWindow* parent);

  // Null before initEngineSupport.
  aeEvent* finishedEvent() const { return m_finishedEvent.get(); }
  const AppUtils& utils() const { return m_utils; }
  const wxString& tempDir() const { return m_tempDir; }

 protected:
  AppServices& m_services;
  AppUtils m_utils;
  wxString m_tempDir;

 private:
  std::unique_ptr<aeEvent> m_finishedEvent;
};
