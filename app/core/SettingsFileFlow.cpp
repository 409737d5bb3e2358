/*
 * Saves and reads both kinds of settings file through the user prompts. save falls back to saveAs
 * when no file has been written or read yet. saveAs gets a path from chooseSavePath, refuses
 * disallowed characters, writes, and only then adds the path to the kind's recent list. A
 * successful write, or a read whose document is intact and of the right kind, is what sets the
 * file that Save reuses. The recent-list callback runs only when the list store accepted the
 * entry.
 */
#include "app/core/SettingsFileFlow.h"

#include "app/core/AppUtils.h"
#include "app/core/JobPaths.h"
#include "app/core/VideoSettingsFile.h"
#include "app/core/recentList.h"
#include "frameWellCommon/desktop/UserPrompts.h"

#include <wx/filename.h>
#include <wx/intl.h>

#include <utility>

namespace {

// The file-chooser texts and every message of the settings files are used as they stand.
const char kXmlWildcard[] = "XML files|*.xml|All files|*.*";
const char kLoadXmlTitle[] = "Load XML file as...";
const char kIllegalSettingsName[] = "File Setting Name contains illegal characters";
const char kNotSaved[] = "File could not be correctly saved !!!";

}  // namespace

SettingsFileFlow::SettingsFileFlow(UserPrompts& prompts, ConfigStore& config) : m_prompts(prompts), m_config(config) {}

// Video settings use the settings-files list; the other kind uses the batch list.
ConfigStore::RecentList SettingsFileFlow::recentList(Kind kind) {
  return kind == Kind::kVideoSettings ? ConfigStore::RecentList::kSettingsFiles : ConfigStore::RecentList::kBatchFiles;
}

const wxString& SettingsFileFlow::lastFileName(Kind kind) const {
  return kind == Kind::kVideoSettings ? m_lastVideoFile : m_lastBatchFile;
}

bool SettingsFileFlow::save(Kind kind, const wxString& output, const Writer& writer, wxWindow* owner) {
  const wxString last = lastFileName(kind);
  // With no remembered file, the chooser is shown, offering the output's file name.
  if (last.empty()) return saveAs(kind, output, writer, owner);
  return write(kind, last, writer);
}

bool SettingsFileFlow::saveAs(Kind kind, const wxString& output, const Writer& writer, wxWindow* owner) {
  const wxString path = chooseSavePath(kind, output, owner);
  if (path.empty()) return false;
  // This check runs after the overwrite question, so a name with bad characters is refused before
  // anything is written.
  if (!hasOnlyAllowedChars(path)) {
    m_prompts.ShowPlain(kIllegalSettingsName, nullptr);
    return false;
  }
  if (!write(kind, path, writer)) return false;
  // Only a path that was written joins the recent list; a failed write leaves both the list and
  // Save's target unchanged.
  addRecentFile(recentList(kind), path);
  return true;
}

bool SettingsFileFlow::write(Kind kind, const wxString& path, const Writer& writer) {
  const XmlSaveResult written = writer(path);
  if (!written) {
    const wxString& why = written.Refusal();
    // An empty refusal means the write itself failed; a form refused before writing adds its
    // reason on a second line.
    m_prompts.ShowError(why.empty() ? wxString(kNotSaved) : wxString(kNotSaved) + "\n" + why, "Error", nullptr);
    return false;
  }
  (kind == Kind::kVideoSettings ? m_lastVideoFile : m_lastBatchFile) = path;
  return true;
}

void SettingsFileFlow::addRecentFile(ConfigStore::RecentList list, const wxString& path) {
  // The callback runs only when the entry was stored and a callback has been set.
  if (recentList::add(m_config, list, path) && m_recentChanged) m_recentChanged(list);
}

wxString SettingsFileFlow::chooseSavePath(Kind kind, const wxString& output, wxWindow* owner) {
  const wxString& lastFile = lastFileName(kind);
  UserPrompts::FileChoice choice;
  choice.mode = UserPrompts::FileChoice::Mode::kSave;
  choice.message =
      kind == Kind::kVideoSettings ? "Save XML VIDEO SETTING file as..." : "Save XML BATCH SETTING file as...";
  choice.wildcard = kXmlWildcard;
  // The offered name comes from the last file when there is one, otherwise from the output; the
  // folder is set only when a file was saved or read before.
  const wxString name = VideoSettingsFile::defaultSaveName(lastFile, output);
  if (!lastFile.empty()) choice.directory = JobPaths::folderPart(name);
  choice.fileName = JobPaths::namePart(name);
  const wxString chosen = m_prompts.ChooseFile(choice, owner);
  if (chosen.empty()) return chosen;
  // The desktop's save chooser neither adds the extension nor asks about the file that
  // the name with it would replace.
  const wxString path = VideoSettingsFile::withXmlExtension(chosen);
  // Answering No returns an empty path, which saveAs treats the same as a cancel.
  if (wxFileName::Exists(path) &&
      !m_prompts.AskYesNo(wxString::Format(_("File '%s' already exists, do you really want to overwrite it?"), path),
                          _("Confirm"), false, owner)) {
    return wxString();
  }
  return path;
}

wxString SettingsFileFlow::chooseLoadPath(const wxString& path, wxWindow* owner) {
  // A non-empty path is used as it stands, with no chooser and no existence check here.
  if (!path.empty()) return path;
  UserPrompts::FileChoice choice;
  choice.mode = UserPrompts::FileChoice::Mode::kOpen;
  choice.message = kLoadXmlTitle;
  choice.wildcard = kXmlWildcard;
  return m_prompts.ChooseFile(choice, owner);
}

void SettingsFileFlow::showUnreadable(const wxString& errors) {
  // The parser's messages go in as an argument, never as the format: they may hold "%".
  m_prompts.ShowError(wxString::Format("Couldn't parse the file you chose:\n%s", errors), "Error", nullptr);
}

std::optional<XmlTreeDocument> SettingsFileFlow::readVideoSettings(const wxString& path, wxWindow* owner) {
  const wxString chosen = chooseLoadPath(path, owner);
  if (chosen.empty()) return std::nullopt;
  XmlTreeDocument document;
  wxString errors;
  // A file the parser had to repair (cut short, say) is not taken for what it would say.
  if (!document.LoadIntactFile(chosen, &errors)) {
    showUnreadable(errors);
    return std::nullopt;
  }
  // A parsed file of the other kind is refused before the remembered file changes.
  if (!VideoSettingsFile::isSettingsDocument(document)) {
    m_prompts.ShowPlain("Loaded file is not a video setting file", nullptr);
    return std::nullopt;
  }
  // Save now writes the file being edited, never one saved earlier for another video.
  m_lastVideoFile = chosen;
  return document;
}

std::optional<std::vector<BatchSettingsFile::Row>> SettingsFileFlow::readBatchSettings(const wxString& path,
                                                                                       wxWindow* owner) {
  const wxString chosen = chooseLoadPath(path, owner);
  if (chosen.empty()) return std::nullopt;
  std::vector<BatchSettingsFile::Row> rows;
  wxString errors;
  // Only kLoaded falls through to remember the file; each refusal tells the user and returns
  // nothing.
  switch (BatchSettingsFile::load(chosen, &rows, &errors)) {
    case BatchSettingsFile::Outcome::kUnreadable: showUnreadable(errors); return std::nullopt;
    case BatchSettingsFile::Outcome::kWrongRoot:
      m_prompts.ShowPlain("Loaded file is not a batch setting file", nullptr);
      return std::nullopt;
    case BatchSettingsFile::Outcome::kLoaded: break;
  }
  // As with video files, the batch path is remembered only once its rows have loaded.
  m_lastBatchFile = chosen;
  return rows;
}
