#pragma once

#include <wx/string.h>

#include <utility>
#include <vector>

// The program's configuration: the toolkit's file configuration in the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config) under
// "Brightmoor Works/Framewell Professional3.conf", with the same file under /etc/xdg as a
// read-only fallback for entries the user file lacks.
//
// Every call opens the file afresh and lets it go again: nothing is cached between
// calls. A write takes an exclusive lock on the configuration folder, re-reads the file,
// changes its one entry and replaces the file before it unlocks; so two running copies of
// the program never drop each other's entries, and a write returns true only when the
// new file is in place. Values read back exactly as written (no variable expansion).
// The file holds the scrambled secret phrase, so only its owner may read it: a new file
// is made so, and an existing file loses every other user's rights before a write.
// Failures are results, never log windows: an unreadable or missing entry reads as the
// empty text.
//
// GUI thread only; a write blocks for as long as another copy's write holds the lock.
class ConfigStore {
 public:
  enum class RecentList { kSettingsFiles, kBatchFiles };
  static constexpr int kRecentSlots = 9;

  ConfigStore(const wxString& userFile, const wxString& systemFile);

  // The files for a vendor and application name, from the environment of this process.
  static wxString UserFilePath(const wxString& vendor, const wxString& app);
  static wxString SystemFilePath(const wxString& vendor, const wxString& app);

  const wxString& userFile() const { return m_userFile; }

  // The temporary-files directory; empty means "not defined".
  wxString TmpDir() const;
  bool SetTmpDir(const wxString& directory);

  // The scrambled secret phrase in lower-case hex.
  wxString SecretPhraseHex() const;
  bool SetSecretPhraseHex(const wxString& hex);
  // An entry or a group named "ID" exists, whatever it holds.
  bool HasSecretPhrase() const;

  // The local date of the last daily update question, "%Y-%m-%d".
  wxString LastUpdateCheck() const;
  bool SetLastUpdateCheck(const wxString& date);

  // The recent settings files, slot 1 the newest (1 to kRecentSlots).
  wxString RecentFile(RecentList list, int slot) const;
  bool SetRecentFile(RecentList list, int slot, const wxString& path);
  // Several slots in one write: either all of them reach the file or none does.
  bool SetRecentFiles(RecentList list, const std::vector<std::pair<int, wxString>>& slots);
  // An entry or a group of the slot's name exists.
  bool IsRecentSlotTaken(RecentList list, int slot) const;

 private:
  wxString Read(const wxString& key) const;
  bool Write(const wxString& key, const wxString& value);
  bool Write(const std::vector<std::pair<wxString, wxString>>& entries);
  bool Has(const wxString& key) const;
  static wxString RecentKey(RecentList list, int slot);

  wxString m_userFile;
  wxString m_systemFile;
};
