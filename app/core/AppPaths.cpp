#include "app/core/AppPaths.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

namespace {

wxString WithoutTrailingSeparator(const wxString& dir) {
  wxString cut = dir;
  while (cut.length() > 1 && cut.EndsWith("/")) cut.RemoveLast();
  return cut;
}

}  // namespace

AppPaths::AppPaths(const wxString& programDir, const wxString& sharedDataDir, const wxString& userDataDir)
    : m_programDir(WithoutTrailingSeparator(programDir)),
      m_sharedDataDir(WithoutTrailingSeparator(sharedDataDir)),
      m_userDataDir(WithoutTrailingSeparator(userDataDir)) {}

AppPaths AppPaths::ForThisProgram(const wxString& vendor, const wxString& app) {
  // The executable's real path (the link /proc/self/exe points at), so a program started
  // through a symbolic link or a relative name still finds its own folder.
  const wxFileName executable(wxStandardPaths::Get().GetExecutablePath());
  const wxString programDir = executable.GetPath();
  // An installed program finds its data below its installation prefix; one started from
  // its build tree has no such folder and keeps its data beside the executable.
  const wxString installed = wxStandardPaths::Get().GetInstallPrefix() + "/share/" + executable.GetName();
  const wxString sharedDataDir = wxFileName::DirExists(installed) ? installed : programDir;
  return AppPaths(programDir, sharedDataDir, UserDataDirFor(vendor, app));
}

wxString AppPaths::UserDataDirFor(const wxString& vendor, const wxString& app) {
  // A relative XDG_DATA_HOME is invalid and must be ignored.
  wxString base;
  if (!wxGetEnv("XDG_DATA_HOME", &base) || !wxIsAbsolutePath(base)) base = wxGetHomeDir() + "/.local/share";
  return WithoutTrailingSeparator(base) + "/" + vendor + "/" + app;
}

wxString AppPaths::InstanceLockDir() {
  wxString runtime;
  if (wxGetEnv("XDG_RUNTIME_DIR", &runtime) && wxIsAbsolutePath(runtime) && wxFileName::DirExists(runtime) &&
      wxFileName::IsDirWritable(runtime)) {
    return WithoutTrailingSeparator(runtime);
  }
  return WithoutTrailingSeparator(wxGetHomeDir());
}

bool AppPaths::isProgramDirWritable() const {
  return wxFileName::DirExists(m_programDir) && wxFileName::IsDirWritable(m_programDir);
}
