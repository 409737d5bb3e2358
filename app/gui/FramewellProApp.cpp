#include "app/gui/FramewellProApp.h"

#include "app/core/AppIdentity.h"
#include "app/core/AppPaths.h"
#include "app/core/ConfigStore.h"
#include "app/core/EngineSupport.h"
#include "app/gui/AppStartup.h"
#include "app/gui/WxUserPrompts.h"
#include "app/gui/WxWebBrowser.h"

#include <wx/config.h>
#include <wx/snglinst.h>

#include <memory>

wxIMPLEMENT_APP(FramewellProApp);

namespace {

// Process-wide, created by the initialisation hook and kept until the exit hook; the main
// window refers to them for its whole life.
struct ProgramServices {
  WxUserPrompts prompts;
  ConfigStore config{ConfigStore::UserFilePath(AppIdentity::kVendorName, AppIdentity::kAppName),
                     ConfigStore::SystemFilePath(AppIdentity::kVendorName, AppIdentity::kAppName)};
  EngineSupport engine;
  AppPaths paths = AppPaths::ForThisProgram(AppIdentity::kVendorName, AppIdentity::kAppName);
  WxWebBrowser browser;
  AppServices services{prompts, config, engine, paths, browser, true};
};

std::unique_ptr<wxSingleInstanceChecker> g_instanceChecker;
std::unique_ptr<ProgramServices> g_services;

}  // namespace

bool FramewellProApp::OnInit() {
  // Never asked whether another copy runs: a second copy starts normally. On this
  // platform the checker is a lock file, removed again at exit; it goes into the
  // session's runtime folder, so no stray file shows in the user's home folder.
  g_instanceChecker = std::make_unique<wxSingleInstanceChecker>();
  g_instanceChecker->Create(AppIdentity::kInstanceName, AppPaths::InstanceLockDir());
  // Every configuration access goes through the configuration store, which opens the
  // file per call; a toolkit-wide configuration object created on demand would instead
  // rewrite the whole file at exit and drop another copy's entries.
  wxConfigBase::DontCreateOnDemand();
  g_services = std::make_unique<ProgramServices>();
  AppStartup::Run(g_services->services);
  return true;
}

int FramewellProApp::OnExit() {
  const int code = wxApp::OnExit();
  g_services.reset();
  g_instanceChecker.reset();
  return code;
}
