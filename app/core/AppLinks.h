#pragma once

#include <wx/datetime.h>
#include <wx/string.h>

#include <functional>

class ConfigStore;
class UserPrompts;

// The program's web addresses and its update check.
//
// The addresses are fixed when the program is built: the product's home page (the Help
// menu's web-site command and the credit line of every HTML page), its support page (the
// online-help commands), a Java download page (linked from every HTML page for visitors
// without Java) and a server-check page (the web-server extension dialog). One holder
// keeps them for the whole process: built by createInstance while the program's statics
// are initialised, before any window exists, and never destroyed; every user reads them
// through it.
//
// The update check asks, at most once a day at start-up and whenever the user asks for
// it, whether to look for an update; Yes starts the separate updater program
// "webupdater" from the program's folder and closes the main window, which ends the
// program. The updater is not part of this program: when it is missing or cannot be
// started, the user is told so and the program keeps running (closing it would only lose
// the user's unsaved work for nothing). The updater runs with the program's folder as its
// current directory; this process's own current directory is never changed.
//
// An instance holds only the seams it talks through, so any number may exist. The
// holder is built once and only read afterwards, so any thread may read the addresses;
// everything else is GUI thread only, and the question blocks until the user answers.
class AppLinks {
 public:
  // The updater's file name beside the executable.
  static constexpr const char* kUpdaterName = "webupdater";

  // The web addresses, as the process-wide holder keeps them.
  struct Addresses {
    wxString home;
    wxString support;
    wxString javaDownload;
    wxString serverCheck;
  };

  AppLinks(UserPrompts& prompts, ConfigStore& config, const wxString& programDir);

  // Builds the process-wide holder of the addresses, once: a later call finds it built.
  // When it cannot be built (no memory) there is none, and every address reads as the
  // empty text.
  static void createInstance();
  // The holder; null only when it could not be built.
  static const Addresses* instance();
  // Whether the holder has been built, without building it as instance() would: how a
  // check sees that the program's start built it before anything asked for an address.
  static bool instanceBuilt();

  // Each a copy of its address from the holder.
  static wxString getHomeUrl();
  static wxString getSupportUrl();
  static wxString getJavaDownloadUrl();
  static wxString getServerCheckUrl();

  // Today's local date as "%Y-%m-%d", by the instance's clock.
  wxString todayText() const;
  // The clock the daily question reads; the local time of the system unless a test sets
  // another.
  void setClock(std::function<wxDateTime()> now) { m_now = std::move(now); }

  // The start-up question: when "/General/CFU" differs from today, today is stored first
  // (so a No, or a failed write, still asks at most once for this start) and the question
  // asked. `closeWindow` closes the main window with force.
  void checkForUpdatesDaily(const std::function<void()>& closeWindow);
  // Asks whether to look for an update; on Yes launches the updater with the program's
  // usual options.
  void askUpdateCheck(const std::function<void()>& closeWindow);
  // Starts the updater with the options given, without waiting for it, and closes the
  // window. True when it was started; false after telling the user it could not be
  // (the window then stays).
  bool launchWebUpdater(const std::function<void()>& closeWindow, bool saveLog, bool restart, const wxString& xrcFile,
                        const wxString& resourceName, const wxString& xmlFile, const wxString& uri);

  // The updater's arguments as one text: " --savelog", " --restart", then
  // ` --xrc="…"`, ` --res="…"`, ` --xml="…"` and ` --uri="…"` for each text that is not empty.
  static wxString updaterArguments(bool saveLog, bool restart, const wxString& xrcFile, const wxString& resourceName,
                                   const wxString& xmlFile, const wxString& uri);
  // The updater's full path.
  wxString updaterPath() const;

 private:
  UserPrompts& m_prompts;
  ConfigStore& m_config;
  wxString m_programDir;
  std::function<wxDateTime()> m_now;
};
