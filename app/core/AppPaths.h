#pragma once

#include <wx/string.h>

// The three folders the program finds its files in, each an absolute path without a
// trailing separator:
//   program folder      the folder of the running executable;
//   shipped-data folder the data installed with the program: beside the executable when
//                       it runs from its build tree, otherwise <prefix>/share/<program>;
//   user-data folder    the user's own writable data, below $XDG_DATA_HOME (else
//                       ~/.local/share) as "<vendor>/<application>"; it need not exist yet.
// Nothing here changes the process's current directory: every file is reached through
// one of these absolute folders. A plain value; any thread may read it.
class AppPaths {
 public:
  AppPaths(const wxString& programDir, const wxString& sharedDataDir, const wxString& userDataDir);

  // The folders of this process, for a vendor and application name.
  static AppPaths ForThisProgram(const wxString& vendor, const wxString& app);
  // $XDG_DATA_HOME (else ~/.local/share) + "/<vendor>/<app>".
  static wxString UserDataDirFor(const wxString& vendor, const wxString& app);
  // The folder for the single-instance checker's lock file: $XDG_RUNTIME_DIR, the
  // session's own folder for what a running program holds (private to the user, emptied
  // at logout, never shown in a file chooser); the home folder when it is unset, relative,
  // not a folder or not writable.
  static wxString InstanceLockDir();

  const wxString& programDir() const { return m_programDir; }
  const wxString& sharedDataDir() const { return m_sharedDataDir; }
  const wxString& userDataDir() const { return m_userDataDir; }

  // The user may create files in the program folder (false when it does not exist).
  bool isProgramDirWritable() const;

 private:
  wxString m_programDir;
  wxString m_sharedDataDir;
  wxString m_userDataDir;
};
