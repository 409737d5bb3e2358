/*
 * Splits and rebuilds path texts at their last '/' and last '.', and compares paths through the
 * file system. folderPart, namePart and baseName feed replaceExtension, deriveOutputPath and join;
 * resolvedPath and stat identify files for firstSharedFile.
 */
#include "app/core/JobPaths.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

namespace {

// The position of the "." that starts the name's extension, or wxNOT_FOUND.
int ExtensionDot(const wxString& name) {
  // A dot at position 0 starts a hidden file's name, not an extension: ".cfg" has none, while
  // "a.b.mp4" has "mp4".
  const int dot = name.Find('.', true);
  return dot > 0 ? dot : wxNOT_FOUND;
}

}  // namespace

wxString JobPaths::folderPart(const wxString& path) {
  const int slash = path.Find('/', true);
  if (slash == wxNOT_FOUND) return wxString();
  // "/clip.mp4" gives "/", and "a/b/c" gives "a/b"; join adds no second '/' after a root folder.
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
  // Unlike ExtensionDot, this searches the whole path and accepts a dot at any position, so
  // "dir.v/name" gives "v/name".
  const int dot = path.Find('.', true);
  return dot == wxNOT_FOUND ? path : path.Mid(static_cast<size_t>(dot) + 1);
}

wxString JobPaths::replaceExtension(const wxString& path, const wxString& extension) {
  if (path.empty()) return path;
  const int slash = path.Find('/', true);
  // The folder keeps its trailing '/', so "dir.v/name" becomes "dir.v/name.htm".
  const wxString folder = slash == wxNOT_FOUND ? wxString() : path.Left(static_cast<size_t>(slash) + 1);
  return folder + baseName(path) + "." + extension;
}

wxString JobPaths::deriveOutputPath(const wxString& input, const wxString& output, const wxString& extension) {
  const wxString folder = folderPart(output.empty() ? input : output);
  // Example: input "/in/clip.avi", output "/out/old.mp4" and extension "mp4" give "/out/clip.mp4".
  return join(folder, baseName(input) + "." + extension);
}

wxString JobPaths::join(const wxString& folder, const wxString& name) {
  if (folder.empty()) return name;
  return folder.EndsWith("/") ? folder + name : folder + "/" + name;
}

wxString JobPaths::resolvedPath(const wxString& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path resolved = fs::absolute(fs::path(std::string(path.fn_str())), error);
  // Falls back on the path as typed when no absolute form can be made.
  if (error) return path;
  // Resolves the part that exists (links included) and tidies the rest by its text.
  const fs::path canonical = fs::weakly_canonical(resolved, error);
  resolved = error ? resolved.lexically_normal() : canonical;
  return wxString(resolved.string().c_str(), *wxConvFileName);
}

std::optional<std::pair<size_t, size_t>> JobPaths::firstSharedFile(const std::vector<wxString>& paths) {
  // The first index of every resolved path and of every existing file; the first path
  // found again ends the search.
  std::map<wxString, size_t> byPath;
  std::map<std::pair<dev_t, ino_t>, size_t> byFile;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (paths[i].empty()) continue;
    // The resolved path is checked first; stat follows for the hard-link case, and a path that
    // does not exist (stat fails) skips only that second check.
    const auto [atPath, newPath] = byPath.emplace(resolvedPath(paths[i]), i);
    if (!newPath) return std::make_pair(atPath->second, i);
    struct stat file {};
    if (stat(paths[i].fn_str(), &file) != 0) continue;
    const auto [atFile, newFile] = byFile.emplace(std::make_pair(file.st_dev, file.st_ino), i);
    if (!newFile) return std::make_pair(atFile->second, i);
  }
  return std::nullopt;
}
