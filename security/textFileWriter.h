#pragma once

#include <wx/string.h>

class textLineList;

// Writes a line list to a file, byte for byte as stored (each line with its CR LF, no
// translation of line ends, no signature), in place of whatever the file held.
//
// The bytes go to a temporary file beside the target, which replaces the target only
// once every byte was written; a failed write leaves an existing file as it was and
// returns false. A new file gets the usual permissions (the umask's), since the security
// and auth files are meant to be uploaded and read by a web server. Logs nothing.
// GUI thread (the toolkit's temporary-file naming and umask handling are not
// thread-safe).
class textFileWriter {
 public:
  enum Kind { kPlainLines = 0 };

  // Kind kPlainLines is the only kind; any other writes nothing and gives false.
  bool save(int kind, const wxString& path, const textLineList& lines) const;

  static bool saveLinesToFile(const wxString& path, const textLineList& lines);
};
