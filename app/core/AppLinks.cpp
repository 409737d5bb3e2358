#include "app/core/AppLinks.h"

#include "app/core/JobPaths.h"
#include "frameWellCommon/desktop/ConfigStore.h"
#include "frameWellCommon/desktop/UserPrompts.h"

#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <atomic>
#include <mutex>
#include <new>
#include <vector>

namespace {

// The maker's pages are reserved example addresses until the product has a site of its
// own; the Java download page is the real one.
const char kHomeUrl[] = "https://www.brightmoorworks.example/";
const char kSupportUrl[] = "https://www.brightmoorworks.example/support/";
const char kJavaDownloadUrl[] = "https://www.java.com/download/";
const char kServerCheckUrl[] = "https://www.brightmoorworks.example/support/servercheck/";

// The process-wide holder: set once, never destroyed. Both are constant-initialised, so
// a static of another file that reads an address first still finds them in order. The
// holder is atomic because instanceBuilt reads it without going through the once flag.
std::once_flag g_instanceOnce;
std::atomic<const AppLinks::Addresses*> g_instance{nullptr};

// Built while the program's statics are initialised, before any window exists.
[[maybe_unused]] const bool g_instanceBuilt = (AppLinks::createInstance(), true);

}  // namespace

void AppLinks::createInstance() {
  std::call_once(g_instanceOnce, [] {
    try {
      g_instance = new Addresses{kHomeUrl, kSupportUrl, kJavaDownloadUrl, kServerCheckUrl};
    } catch (const std::bad_alloc&) {
      g_instance = nullptr;
    }
  });
}

const AppLinks::Addresses* AppLinks::instance() {
  // Another file's static may ask before this file's statics are built.
  createInstance();
  return g_instance;
}

bool AppLinks::instanceBuilt() { return g_instance != nullptr; }

AppLinks::AppLinks(UserPrompts& prompts, ConfigStore& config, const wxString& programDir)
    : m_prompts(prompts), m_config(config), m_programDir(programDir), m_now([] { return wxDateTime::Now(); }) {}

wxString AppLinks::getHomeUrl() { return instance() ? instance()->home : wxString(); }
wxString AppLinks::getSupportUrl() { return instance() ? instance()->support : wxString(); }
wxString AppLinks::getJavaDownloadUrl() { return instance() ? instance()->javaDownload : wxString(); }
wxString AppLinks::getServerCheckUrl() { return instance() ? instance()->serverCheck : wxString(); }

wxString AppLinks::todayText() const { return m_now().Format("%Y-%m-%d"); }

void AppLinks::checkForUpdatesDaily(const std::function<void()>& closeWindow) {
  const wxString today = todayText();
  if (m_config.LastUpdateCheck() == today) return;
  // Stored before the question: declining still means no question again today. A write
  // that fails is not reported; the question then simply comes again at the next start.
  (void)m_config.SetLastUpdateCheck(today);
  askUpdateCheck(closeWindow);
}

void AppLinks::askUpdateCheck(const std::function<void()>& closeWindow) {
  if (!m_prompts.AskYesNo(_("Do you want to check if there is an update available ?"), _("Framewell update manager"),
                          false, nullptr)) {
    return;
  }
  launchWebUpdater(closeWindow, true, true, "webupdatedlg.xrc", "wxWebUpdateDlg", "webupdate_pro.xml", "");
}

bool AppLinks::launchWebUpdater(const std::function<void()>& closeWindow, bool saveLog, bool restart,
                                const wxString& xrcFile, const wxString& resourceName, const wxString& xmlFile,
                                const wxString& uri) {
  const wxString updater = updaterPath();
  // The arguments are split as the updater's own command line would be: the quotes
  // around each value go, a blank inside them stays.
  const wxArrayString arguments = wxCmdLineParser::ConvertStringToArgs(
      updaterArguments(saveLog, restart, xrcFile, resourceName, xmlFile, uri), wxCMD_LINE_SPLIT_DOS);

  long pid = 0;
  // A process started without waiting cannot report a program that is missing or cannot
  // run, so that is found out before.
  if (wxFileName::FileExists(updater) && wxFileName::IsFileExecutable(updater)) {
    std::vector<wxString> argv{updater};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<const wchar_t*> pointers;
    pointers.reserve(argv.size() + 1);
    for (const wxString& argument : argv) pointers.push_back(argument.wc_str());
    pointers.push_back(nullptr);
    wxExecuteEnv environment;
    environment.cwd = m_programDir;
    wxLogNull quiet;  // a failure is told below, never in a log window
    pid = wxExecute(pointers.data(), wxEXEC_ASYNC, nullptr, &environment);
  }
  if (pid <= 0) {
    m_prompts.ShowError(_("Unable to start the updater:") + "\n" + updater, "Error", nullptr);
    return false;
  }
  closeWindow();
  return true;
}

wxString AppLinks::updaterArguments(bool saveLog, bool restart, const wxString& xrcFile, const wxString& resourceName,
                                    const wxString& xmlFile, const wxString& uri) {
  wxString arguments;
  if (saveLog) arguments += " --savelog";
  if (restart) arguments += " --restart";
  const std::pair<const char*, const wxString*> options[] = {
      {"--xrc", &xrcFile}, {"--res", &resourceName}, {"--xml", &xmlFile}, {"--uri", &uri}};
  for (const auto& [name, value] : options) {
    if (!value->empty()) arguments += wxString(" ") + name + "=\"" + *value + "\"";
  }
  return arguments;
}

wxString AppLinks::updaterPath() const { return JobPaths::join(m_programDir, kUpdaterName); }
