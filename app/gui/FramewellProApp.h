#pragma once

#include <wx/app.h>

// The program's application object. Its initialisation hook creates the single-instance
// checker, builds the program's services and runs the start-up; it always returns true.
// The program ends when the main window has been destroyed; the exit hook then removes the
// checker's lock file. The program takes no command-line arguments.
class FramewellProApp : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;
};
