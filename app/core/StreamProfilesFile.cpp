/*
 * Locates, reads and writes the stream profiles file. LoadPath tries the save path, then the
 * user's copy, then the shipped copy, while SavePath picks the program folder or the user's
 * folder. Load checks that the file exists and parses it strictly, then ReadDocument checks the
 * root and fills the rows through readStreamRows. Save builds the tree with buildStreamsElement,
 * creates the folder and writes the file. Reading and writing share the column-to-element table,
 * so both use the same order and names.
 */
#include "app/core/StreamProfilesFile.h"

#include "app/core/AppPaths.h"
#include "xml/XmlHelpers.h"
#include "xml/XmlTreeDocument.h"
#include "xml/XmlTreeNamespace.h"
#include "xml/XmlTreeNode.h"
#include "xml/XmlTreeProperty.h"

#include <wx/filename.h>
#include <wx/log.h>

namespace {

// The element of each column, in column order.
const char* const kCellElements[streamProfile::kColumnCount] = {"encode", "name",     "width",   "height",
                                                                "fps",    "video_br", "audio_br"};

// Row lookup and cell lookup both go through here so they search the same way; when nothing
// matches, the loop's IsNonEmpty test ends the search.
XmlTreeNode FirstBelow(const XmlTreeNode& node, const wxString& name) {
  return node.FindChild(name, wxString(), 0, true, true);
}

}  // namespace

wxString StreamProfilesFile::LoadPath(const AppPaths& paths) {
  const wxString savePath = SavePath(paths);
  // Order decides precedence: with a writable program folder that has no file yet but a user copy
  // present, the user copy is read.
  for (const wxString& candidate :
       {savePath, paths.userDataDir() + "/" + kFileName, paths.sharedDataDir() + "/" + kFileName}) {
    if (wxFileName::FileExists(candidate)) return candidate;
  }
  // With no file anywhere, the save path is returned, so Load reports kMissing for it.
  return savePath;
}

wxString StreamProfilesFile::SavePath(const AppPaths& paths) {
  // An installed program's folder is the system's; the user's defaults go to the user.
  const wxString& folder = paths.isProgramDirWritable() ? paths.programDir() : paths.userDataDir();
  return folder + "/" + kFileName;
}

StreamProfilesFile::Outcome StreamProfilesFile::Load(const wxString& path, StreamsTable::Rows* rows, wxString* errors) {
  // Cleared first so a missing file leaves no stale messages behind.
  if (errors != nullptr) errors->clear();
  if (!wxFileName::FileExists(path)) return Outcome::kMissing;
  XmlTreeDocument document;
  // A parse the layer had to repair also fails here, so the caller's rows stay untouched.
  if (!document.LoadIntactFile(path, errors)) return Outcome::kCorrupt;
  return ReadDocument(document, rows);
}

StreamProfilesFile::Outcome StreamProfilesFile::ReadDocument(const XmlTreeDocument& document,
                                                             StreamsTable::Rows* rows) {
  if (!document.IsOk()) return Outcome::kCorrupt;
  const XmlTreeNode root = document.GetRoot();
  // The comparison ignores letter case, so "VIDEO_SETTING" is accepted.
  if (root.GetName().CmpNoCase(kRootName) != 0) return Outcome::kWrongRoot;
  *rows = readStreamRows(root);
  return Outcome::kLoaded;
}

XmlSaveResult StreamProfilesFile::Save(const wxString& path, const StreamsTable::Rows& rows) {
  XmlTreeDocument document;
  document.Create("1.0");
  XmlTreeNode root;
  root.CreateRootElement(document, kRootName, XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  // Without a root there is nothing to write, and the plain false result carries no reason.
  if (!root.IsNonEmpty()) return false;
  buildStreamsElement(root, rows);

  const wxString folder = wxFileName(path).GetPath();
  wxLogNull quiet;  // a failure is the result, never a log window
  // The full-path mkdir also creates missing parents, so a first save into a fresh user-data
  // folder can succeed.
  if (!wxFileName::DirExists(folder) && !wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) return false;
  wxString refusal;
  if (document.SaveFile(path, "UTF-8", XmlTreeDocument::kNativeLineEnds | XmlTreeDocument::kIndent, 4, &refusal)) {
    return true;
  }
  return XmlSaveResult::Refused(refusal);
}

void StreamProfilesFile::buildStreamsElement(const XmlTreeNode& parent, const StreamsTable::Rows& rows) {
  const XmlTreeNode streams = parent.AddElementChild("STREAMS");
  for (const streamProfile& row : rows) {
    // Unnamed rows are skipped: if only rows 1 and 3 are named, they read back as rows 1 and 2.
    if (!row.isNamed()) continue;
    const XmlTreeNode stream = streams.AddElementChild("STREAM");
    for (int column = 0; column < streamProfile::kColumnCount; ++column) {
      XmlHelpers::addTextElement(stream, kCellElements[column], row.cells[column]);
    }
  }
}

StreamsTable::Rows StreamProfilesFile::readStreamRows(const XmlTreeNode& parent) {
  StreamsTable::Rows rows;
  int next = 0;
  // Reading stops after nine rows even when the file holds more STREAM elements.
  for (XmlTreeNode node = FirstBelow(parent, "STREAM"); node.IsNonEmpty() && next < StreamsTable::kRows;
       node = node.GetNext()) {
    // Text between the elements and elements of other names have no name below them.
    if (XmlHelpers::getElementText(FirstBelow(node, "name")).empty()) continue;
    // The row index advances only for entries that have a name.
    streamProfile& row = rows[next++];
    for (int column = 0; column < streamProfile::kColumnCount; ++column) {
      row.cells[column] = XmlHelpers::getElementText(FirstBelow(node, kCellElements[column]));
    }
  }
  return rows;
}
