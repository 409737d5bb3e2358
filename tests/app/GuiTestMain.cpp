// The window tests' entry point: starts the toolkit on the display Xvfb provides, without
// the program's own initialisation hook (the tests run its start-up themselves), and runs
// every test in this one process.
#include "tests/app/GuiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/validate.h>

namespace {

class GuiTestApp : public wxApp {
 public:
  bool OnInit() override {
    // Tests destroy main windows one after the other; none of that ends the program.
    SetExitOnFrameDelete(false);
    // The screenshots are written as PNG.
    wxImage::AddHandler(new wxPNGHandler);
    // Refused characters in the numeric fields are part of the tests; no bell for them.
    wxValidator::SuppressBellOnError(true);
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new GuiTestApp);
  if (!wxEntryStart(argc, argv)) {
    fprintf(stderr, "the toolkit could not start: is there a display (run under xvfb-run)?\n");
    return 2;
  }
  int rc = 2;
  if (wxTheApp->CallOnInit()) {
    InstallGuiTestGuards();
    rc = RUN_ALL_TESTS();
    RemoveGuiTestGuards();
    wxTheApp->OnExit();
  }
  wxEntryCleanup();
  return rc;
}
