#pragma once

#include <wx/thread.h>

#include <functional>

// The worker thread of one run: it drives the engine job (starts the source and the
// output, waits for the output to end, releases it and signals the run's end) while the
// GUI thread polls. One per run. Joinable: the job controller waits for it once the run
// has signalled its end, so no thread of a run outlives the run, even when the program
// ends right after it.
//
// The name stays as the design gives it, as abstractMainFrame's does: the controller
// makes one of these for each run under that name, and the pages that trace a run's
// threads (ARCHITECTURE.md) name it so. "My" marks nothing.
class MyWorkerThread : public wxThread {
 public:
  explicit MyWorkerThread(std::function<void()> body);

  void OnExit() override {}

 protected:
  ExitCode Entry() override;

 private:
  std::function<void()> m_body;
};
