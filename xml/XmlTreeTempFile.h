#pragma once

#include <wx/string.h>

#include <functional>

class wxOutputStream;

// Saving a file of the layer, and any other file the program must never leave
// half-written: the bytes go to a temporary file beside the target, which replaces
// the target only when every byte was written, so a failed save leaves the old file
// as it was. Says nothing: no log messages or dialogs.
class XmlTreeTempFile {
 public:
  // False when path is empty, a directory or a file that may not be written, or
  // when write answers false or the temporary file cannot be written or renamed.
  static bool Save(const wxString& path, const std::function<bool(wxOutputStream&)>& write);
};
