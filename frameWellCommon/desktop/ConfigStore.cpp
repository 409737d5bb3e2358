#include "frameWellCommon/desktop/ConfigStore.h"

#include <wx/file.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

namespace {

// The keys, spelled once.
const char kTmpDirKey[] = "/General/tmpDir";
const char kIdKey[] = "/General/ID";
const char kCfuKey[] = "/General/CFU";
const char kRecentSettingsGroup[] = "/Controls/XMLEncodeFiles/";
const char kRecentBatchGroup[] = "/Controls/XMLEncodeBatchFiles/";

// The file holds the scrambled secret phrase: readable by its owner only.
constexpr int kConfigUmask = 0077;

std::unique_ptr<wxFileConfig> OpenConfig(const wxString& userFile, const wxString& systemFile) {
  // Without a system file name the toolkit would make one up from the application name.
  const long style = wxCONFIG_USE_LOCAL_FILE | (systemFile.empty() ? 0 : wxCONFIG_USE_GLOBAL_FILE);
  auto config = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, userFile, systemFile, style);
  config->SetExpandEnvVars(false);
  config->SetUmask(kConfigUmask);
  return config;
}

// The toolkit gives the file it writes the permissions of the file it replaces, so a file
// that others could read (made by hand, or by an older program) would stay readable
// after the phrase went into it. Take those rights away before writing; a file whose
// rights cannot be narrowed is not written.
bool MakeOwnerOnly(const wxString& path) {
  struct stat info {};
  if (::stat(path.fn_str(), &info) != 0) return errno == ENOENT;
  if ((info.st_mode & 0077) == 0) return true;
  return ::chmod(path.fn_str(), info.st_mode & 07700) == 0;
}

// An exclusive lock on the configuration folder for the time of one write. Locking the
// folder rather than the file matters: each write replaces the file by renaming a new one
// over it, so a lock on the old file would guard nothing.
class FolderLock {
 public:
  explicit FolderLock(const wxString& folder) {
    m_fd = ::open(folder.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) return;
    int rc;
    do {
      rc = ::flock(m_fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    m_locked = rc == 0;
  }
  ~FolderLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool locked() const { return m_locked; }

 private:
  int m_fd = -1;
  bool m_locked = false;
};

}  // namespace

ConfigStore::ConfigStore(const wxString& userFile, const wxString& systemFile)
    : m_userFile(userFile), m_systemFile(systemFile) {}

wxString ConfigStore::UserFilePath(const wxString& vendor, const wxString& app) {
  // A relative XDG_CONFIG_HOME is invalid and must be ignored.
  wxString base;
  if (!wxGetEnv("XDG_CONFIG_HOME", &base) || !wxIsAbsolutePath(base)) base = wxGetHomeDir() + "/.config";
  return base + "/" + vendor + "/" + app + ".conf";
}

wxString ConfigStore::SystemFilePath(const wxString& vendor, const wxString& app) {
  return "/etc/xdg/" + vendor + "/" + app + ".conf";
}

wxString ConfigStore::TmpDir() const { return Read(kTmpDirKey); }
bool ConfigStore::SetTmpDir(const wxString& directory) { return Write(kTmpDirKey, directory); }

wxString ConfigStore::SecretPhraseHex() const { return Read(kIdKey); }
bool ConfigStore::SetSecretPhraseHex(const wxString& hex) { return Write(kIdKey, hex); }
bool ConfigStore::HasSecretPhrase() const { return Has(kIdKey); }

wxString ConfigStore::LastUpdateCheck() const { return Read(kCfuKey); }
bool ConfigStore::SetLastUpdateCheck(const wxString& date) { return Write(kCfuKey, date); }

wxString ConfigStore::RecentFile(RecentList list, int slot) const {
  const wxString key = RecentKey(list, slot);
  return key.empty() ? wxString() : Read(key);
}

bool ConfigStore::SetRecentFile(RecentList list, int slot, const wxString& path) {
  const wxString key = RecentKey(list, slot);
  return !key.empty() && Write(key, path);
}

bool ConfigStore::SetRecentFiles(RecentList list, const std::vector<std::pair<int, wxString>>& slots) {
  std::vector<std::pair<wxString, wxString>> entries;
  for (const auto& [slot, path] : slots) {
    const wxString key = RecentKey(list, slot);
    if (key.empty()) return false;
    entries.emplace_back(key, path);
  }
  return Write(entries);
}

bool ConfigStore::IsRecentSlotTaken(RecentList list, int slot) const {
  const wxString key = RecentKey(list, slot);
  return !key.empty() && Has(key);
}

wxString ConfigStore::RecentKey(RecentList list, int slot) {
  if (slot < 1 || slot > kRecentSlots) return wxString();
  const char* group = list == RecentList::kSettingsFiles ? kRecentSettingsGroup : kRecentBatchGroup;
  return wxString(group) << slot;
}

wxString ConfigStore::Read(const wxString& key) const {
  wxLogNull quiet;
  wxString value;
  if (!OpenConfig(m_userFile, m_systemFile)->Read(key, &value)) return wxString();
  return value;
}

bool ConfigStore::Has(const wxString& key) const {
  wxLogNull quiet;
  auto config = OpenConfig(m_userFile, m_systemFile);
  return config->HasEntry(key) || config->HasGroup(key);
}

bool ConfigStore::Write(const wxString& key, const wxString& value) { return Write({{key, value}}); }

bool ConfigStore::Write(const std::vector<std::pair<wxString, wxString>>& entries) {
  wxLogNull quiet;
  const wxFileName file(m_userFile);
  // Another copy may be creating the same folders at this moment: one that appears
  // meanwhile is as good as one made here.
  std::error_code error;
  std::filesystem::create_directories(std::string(file.GetPath().fn_str()), error);
  if (error || !file.DirExists()) return false;
  FolderLock lock(file.GetPath());
  if (!lock.locked()) return false;
  // The toolkit starts from an empty configuration when it cannot read the file, and the
  // flush would then replace every stored entry with this one; refuse instead.
  if (file.FileExists() && !wxFile::Access(m_userFile, wxFile::read)) return false;
  if (!MakeOwnerOnly(m_userFile)) return false;
  auto config = OpenConfig(m_userFile, m_systemFile);
  for (const auto& [key, value] : entries) {
    if (!config->Write(key, value)) return false;
  }
  return config->Flush();
}
