/*
 * Splits and rebuilds "/"-separated job file paths as plain text, never touching the file system.
 * A file name's extension starts at its last "." unless that dot is the name's first character, so
 * ".hidden" has no extension. folderPart, namePart and baseName feed replaceExtension and
 * deriveOutputPath, and join glues a folder and a name back together.
 */
#include "app/JobPaths.h"

namespace {

// The position of the "." that starts the name's extension, or wxNOT_FOUND.
int ExtensionDot(const wxString& name) {
  const int dot = name.Find('.', true);
  return dot > 0 ? dot : wxNOT_FOUND;
}

}  // namespace

wxString JobPaths::folderPart(const wxString& path) {
  const int slash = path.Find('/', true);
  if (slash == wxNOT_FOUND) return wxString();
  // Example: "/v/a.avi" gives "/v", "/a.avi" gives "/" and "a.avi" gives the empty text.
  return slash == 0 ? wxString("/") : path.Left(static_cast<size_t>(slash));
}

wxString JobPaths::namePart(const wxString& path) {
  const int slash = path.Find('/', true);
  return slash == wxNOT_FOUND ? path : path.Mid(static_cast<size_t>(slash) + 1);
}

wxString JobPaths::baseName(const wxString& path) {
  const wxString name = namePart(path);
  const int dot = ExtensionDot(name);
  return dot == wxNOT_FOUND ? name : name.Left(static_cast<size_t>(dot));
}

wxString JobPaths::extensionOf(const wxString& path) {
  const int dot = path.Find('.', true);
  return dot == wxNOT_FOUND ? path : path.Mid(static_cast<size_t>(dot) + 1);
}

wxString JobPaths::replaceExtension(const wxString& path, const wxString& extension) {
  if (path.empty()) return path;
  const int slash = path.Find('/', true);
  const wxString folder = slash == wxNOT_FOUND ? wxString() : path.Left(static_cast<size_t>(slash) + 1);
  // Only the last dot of the name is replaced, so "/v/clip.old.avi" with "mp4" gives
  // "/v/clip.old.mp4".
  return folder + baseName(path) + "." + extension;
}

wxString JobPaths::deriveOutputPath(const wxString& input, const wxString& output, const wxString& extension) {
  // With an empty `output`, input "/in/clip.avi" and "mp4" give "/in/clip.mp4"; with output
  // "/out/x.flv" they give "/out/clip.mp4".
  const wxString folder = folderPart(output.empty() ? input : output);
  return join(folder, baseName(input) + "." + extension);
}

wxString JobPaths::join(const wxString& folder, const wxString& name) {
  if (folder.empty()) return name;
  // A folder that already ends in "/", such as the root, gets no second separator.
  return folder.EndsWith("/") ? folder + name : folder + "/" + name;
}
