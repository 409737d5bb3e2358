#pragma once

#include "app/core/BatchSettingsFile.h"
#include "frameWellCommon/desktop/ConfigStore.h"
#include "xml/XmlSaveResult.h"
#include "xml/XmlTreeDocument.h"

#include <wx/string.h>

#include <functional>
#include <optional>
#include <vector>

class UserPrompts;
class wxWindow;

// The one way both kinds of settings file (a single video's, a whole batch's) are saved
// and read. A save: choose a path (offering the file last saved, or the output's file
// name), add ".xml" to a name without extension, ask before an existing file is replaced,
// refuse a path with characters a settings file may not have, write (the file is replaced
// whole or not at all), then remember the path and make it the newest entry of the kind's
// recent-file list. Only a write that succeeded, or a read, changes the file that Save
// writes to and the recent-file list; a file that cannot be read, or is of the other
// kind, changes nothing. What the file holds is the caller's: it writes and applies.
// GUI thread only; the prompts and the configuration must outlive the flow.
class SettingsFileFlow {
 public:
  enum class Kind { kVideoSettings, kBatchSettings };
  // Writes the file at the path; false when it could not be written, with the reason when
  // the form was refused before anything was written.
  using Writer = std::function<XmlSaveResult(const wxString& path)>;

  SettingsFileFlow(UserPrompts& prompts, ConfigStore& config);

  // Told which list changed after an entry was added, so its menu can be rebuilt.
  void setRecentChanged(std::function<void(ConfigStore::RecentList)> changed) { m_recentChanged = std::move(changed); }

  static ConfigStore::RecentList recentList(Kind kind);
  // The file Save writes to; empty before any save or read.
  const wxString& lastFileName(Kind kind) const;

  // Save to the file Save writes to; Save As when there is none. True when written.
  bool save(Kind kind, const wxString& output, const Writer& write, wxWindow* owner);
  // `output`: the "Output" text, whose file name is offered when no file was saved yet.
  bool saveAs(Kind kind, const wxString& output, const Writer& write, wxWindow* owner);
  // Writes to `path`, saying so when it fails (and why, when the form was refused); a
  // file written becomes the file Save writes to.
  bool write(Kind kind, const wxString& path, const Writer& write);
  // Makes `path` the newest entry of the list; a list that cannot be written stays as
  // it was, and so does its menu.
  void addRecentFile(ConfigStore::RecentList list, const wxString& path);

  // Reads a single-video settings file: `path`, or with an empty path the one the user
  // chooses. Nothing when the user cancelled, or when the file cannot be read (a file the
  // parser had to repair included) or is of the other kind; the user is told why.
  std::optional<XmlTreeDocument> readVideoSettings(const wxString& path, wxWindow* owner);
  // The rows of a batch settings file, on the same terms.
  std::optional<std::vector<BatchSettingsFile::Row>> readBatchSettings(const wxString& path, wxWindow* owner);

 private:
  wxString chooseLoadPath(const wxString& path, wxWindow* owner);
  // The path the save chooser gave, ".xml" added, after asking before an existing file
  // is replaced; empty when the user cancelled.
  wxString chooseSavePath(Kind kind, const wxString& output, wxWindow* owner);
  void showUnreadable(const wxString& errors);

  UserPrompts& m_prompts;
  ConfigStore& m_config;
  std::function<void(ConfigStore::RecentList)> m_recentChanged;
  wxString m_lastVideoFile;
  wxString m_lastBatchFile;
};
