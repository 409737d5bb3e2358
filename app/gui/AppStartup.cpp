#include "app/gui/AppStartup.h"

#include "app/core/AppIdentity.h"
#include "app/core/AppLinks.h"
#include "app/core/AppPaths.h"
#include "app/gui/mainFrame.h"
#include "engine/streams/TemporaryFiles.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/intl.h>

mainFrame* AppStartup::Run(AppServices& services) {
  // These two fix where the configuration lives; nothing may read it before.
  wxTheApp->SetVendorName(AppIdentity::kVendorName);
  wxTheApp->SetAppName(AppIdentity::kAppName);
  cleanCrashLeftovers(services);
  registerImageHandlers();

  auto* frame = new mainFrame(services, nullptr, mainFrame::kIdFrame, _("."), wxDefaultPosition, wxSize(904, 710),
                              mainFrame::kStyle);
  checkForUpdatesDaily(*frame, services);
  // A Yes to the update question started the updater and closed the window, which goes
  // at the next idle time: it is not shown again.
  if (wxPendingDelete.Member(frame)) return nullptr;
  frame->Show(true);
  frame->Iconize(false);
  return frame;
}

void AppStartup::cleanCrashLeftovers(AppServices& services) {
  // Only where the file system has no unnamed files do unfinished files carry a name
  // that can outlive the program; the journal says where they were made.
  const wxString journal = services.paths.userDataDir() + "/unfinished-files";
  TemporaryFiles::setJournalPath(std::string(journal.fn_str()));
  TemporaryFiles::cleanCrashLeftovers(std::string(services.config.TmpDir().fn_str()));
}

void AppStartup::registerImageHandlers() {
  // The toolkit keeps one handler per format, so a second start-up in one process (the
  // window tests) adds nothing.
  auto add = [](wxImageHandler* handler) {
    if (wxImage::FindHandler(handler->GetName())) {
      delete handler;
    } else {
      wxImage::AddHandler(handler);
    }
  };
  add(new wxXPMHandler);
  add(new wxPNGHandler);
  add(new wxJPEGHandler);
  add(new wxGIFHandler);
}

void AppStartup::checkForUpdatesDaily(mainFrame& frame, AppServices& services) {
  AppLinks(services.prompts, services.config, services.paths.programDir()).checkForUpdatesDaily([&frame] {
    frame.Close(true);
  });
}
