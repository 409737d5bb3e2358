#pragma once

#include <wx/string.h>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

// The path rules of the job's input and output files, on the text of the path as typed
// ('/' separates folders; a '\' is an ordinary character of a name). Stateless; any
// thread.
class JobPaths {
 public:
  // The text before the last '/'; "/" for a path directly in the root folder (so the
  // root is not taken for "no folder"); empty when the text has no '/'.
  static wxString folderPart(const wxString& path);
  // The text after the last '/' (all of it when there is none).
  static wxString namePart(const wxString& path);
  // The file name without its extension: the name before its last ".", or the whole name
  // when it has no "." (or only a leading one, as a hidden file's name has).
  static wxString baseName(const wxString& path);
  // The extension as the output check reads it: the text after the last "." of the whole
  // path, or the whole path when it has no ".".
  static wxString extensionOf(const wxString& path);
  // The path with its file name's extension replaced by `extension`, or with it appended
  // when the name has none. Only the file name changes: a "." in a folder name stays. The
  // empty path stays empty.
  static wxString replaceExtension(const wxString& path, const wxString& extension);
  // The output path for a newly chosen input: the output's folder (the input's folder
  // when the output is empty), the input's base name and `extension`.
  static wxString deriveOutputPath(const wxString& input, const wxString& output, const wxString& extension);
  // `name` inside `folder`; the name alone when the folder is empty.
  static wxString join(const wxString& folder, const wxString& name);

  // The file `path` names as the file system resolves it: absolute (a relative path
  // against the current folder), "." and ".." resolved, links followed as far as the path
  // exists. Two paths that resolve alike name one file.
  static wxString resolvedPath(const wxString& path);
  // The first two of `paths` that name one file, by index, the earlier first: alike once
  // resolved, or, where both exist, the very same file under two names (a hard link).
  // Nothing when every path names a file of its own; empty paths name no file.
  static std::optional<std::pair<size_t, size_t>> firstSharedFile(const std::vector<wxString>& paths);
};
