#pragma once

#include "app/core/AppServices.h"

class mainFrame;

// The program's start-up after the single-instance checker: the configuration identity,
// the clean-up of what a killed earlier run left half-written, the image handlers, the main window (which runs its own
// start-up steps), the daily update question and Show. The initialisation hook calls it with the program's services,
// the window tests with theirs, so both run the same sequence.
// GUI thread only; any step may show a modal box before the window appears.
class AppStartup {
 public:
  // The main window, shown and not minimised; null when the update question started the
  // updater, which closed the window. The toolkit owns it.
  static mainFrame* Run(AppServices& services);

 private:
  // Names the journal of unfinished files in the user-data folder, then removes the
  // unfinished files of runs that ended without cleaning up (killed, crashed) from it
  // and from the temporary-files folder. Files another running copy holds stay.
  static void cleanCrashLeftovers(AppServices& services);
  static void registerImageHandlers();
  // Asks at most once a day whether to look for an update.
  static void checkForUpdatesDaily(mainFrame& frame, AppServices& services);
};
