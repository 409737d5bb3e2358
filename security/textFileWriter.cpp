/*
 * save only checks the kind; saveLinesToFile writes each stored line's bytes in order.
 */
#include "security/textFileWriter.h"

#include "security/textLineList.h"

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>

bool textFileWriter::save(int kind, const wxString& path, const textLineList& lines) const {
  if (kind != kPlainLines) return false;
  return saveLinesToFile(path, lines);
}

bool textFileWriter::saveLinesToFile(const wxString& path, const textLineList& lines) {
  if (path.empty()) return false;
  wxLogNull quiet;  // failures are the caller's to report, never a log window
  // A directory at the path is refused before any temporary file is made beside it.
  if (wxFileName::DirExists(path)) return false;
  wxTempFile file;
  if (!file.Open(path)) return false;
  for (std::size_t i = 0; i < lines.count(); ++i) {
    const std::string& line = lines.line(i);
    if (!file.Write(line.data(), line.size())) {
      file.Discard();
      return false;
    }
  }
  // A failed flush discards the temporary file as well, so a partly written file never replaces
  // the target.
  if (!file.Flush()) {
    file.Discard();
    return false;
  }
  return file.Commit();
}
