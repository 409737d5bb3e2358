/*
 * Saves a file so that a failed write leaves the target untouched: Save opens a wxTempFile beside
 * the path, hands the caller's writer a stream whose every write goes to that temporary file, and
 * commits it over the target only when the writer and the flush both succeed.
 */
#include "xml/XmlTreeTempFile.h"

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stream.h>

namespace {

// Writes into the temporary file; nothing reaches the target until Commit.
class TempFileStream : public wxOutputStream {
 public:
  explicit TempFileStream(wxTempFile& file) : m_file(file) {}

 protected:
  size_t OnSysWrite(const void* buffer, size_t size) override {
    if (m_file.Write(buffer, size)) return size;
    m_lasterror = wxSTREAM_WRITE_ERROR;
    return 0;
  }

 private:
  wxTempFile& m_file;
};

}  // namespace

bool XmlTreeTempFile::Save(const wxString& path, const std::function<bool(wxOutputStream&)>& write) {
  if (path.empty()) return false;
  // Suppresses the toolkit's log messages for the whole call, so a failure says nothing.
  wxLogNull quiet;
  if (wxFileName::DirExists(path)) return false;
  if (wxFileName::FileExists(path) && !wxFileName::IsFileWritable(path)) return false;
  wxTempFile file;
  if (!file.Open(path)) return false;
  TempFileStream stream(file);
  // Any failure discards the temporary file, leaving the target as it was.
  if (!write(stream) || !file.Flush()) {
    file.Discard();
    return false;
  }
  return file.Commit();
}
