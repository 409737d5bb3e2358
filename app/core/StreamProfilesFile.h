#pragma once

#include "app/core/StreamsTable.h"

#include <wx/string.h>

#include "xml/XmlSaveResult.h"

class AppPaths;
class XmlTreeDocument;
class XmlTreeNode;

// The stream profiles file "default_streams.xml": root `video_setting` holding one
// `STREAMS` with a `STREAM` per named table row, each with the elements `encode`, `name`,
// `width`, `height`, `fps`, `video_br` and `audio_br` holding the row's cell texts. Written
// through the XML layer as version "1.0", UTF-8, native line ends, indent 4; read
// leniently (element names in any letter case, found anywhere below the root, a missing
// element reads as the empty text).
//
// Where it lives: in the program folder while that is writable; otherwise the user's
// own copy in the user-data folder, falling back to the copy shipped with the program
// until the user saves one. Nothing is read or written relative to the current
// directory.
//
// Reading never changes the caller's rows unless the whole file was read: a missing,
// unparsable or foreign file leaves them as they were, and so does a file the parser had
// to repair (cut short, mismatched tags, an entity loop, a NUL byte), since what the
// repair kept can be fewer rows or a row cut in half. Saving replaces the file whole or
// not at all. Its maximum, which saving and loading keep alike: nine rows, each cell at
// most XmlLoadLimits::kMaxTextBytes bytes of UTF-8 holding only characters XML 1.0 allows,
// the file at most XmlLoadLimits::kMaxFileBytes bytes; a table past it is refused before
// anything is written, the reason naming the cell. GUI thread only (the XML layer's rule).
class StreamProfilesFile {
 public:
  static constexpr const char* kFileName = "default_streams.xml";
  static constexpr const char* kRootName = "video_setting";

  enum class Outcome { kLoaded, kMissing, kCorrupt, kWrongRoot };

  // The file to read: the first that exists of the save path, the user's copy and the
  // shipped copy; the save path when none does.
  static wxString LoadPath(const AppPaths& paths);
  // The program folder's file when that folder is writable, else the user's copy.
  static wxString SavePath(const AppPaths& paths);

  // kLoaded fills all nine rows (rows the file does not name are empty). kMissing: no
  // file at the path. kCorrupt: the file cannot be read, has no root element or the
  // parser found errors in it (even where it could repair them); *errors then holds the
  // parser's messages ("" when it could not be opened). kWrongRoot: the root is not
  // `video_setting` (in any letter case).
  static Outcome Load(const wxString& path, StreamsTable::Rows* rows, wxString* errors);
  // The same for a document already parsed (kCorrupt when it has no root).
  static Outcome ReadDocument(const XmlTreeDocument& document, StreamsTable::Rows* rows);
  // Creates the folder when it is missing. False, with any earlier file left untouched,
  // when the file could not be written whole (with the reason, when refused).
  static XmlSaveResult Save(const wxString& path, const StreamsTable::Rows& rows);

  // Appends `STREAMS` to the element, with one `STREAM` per named row in row order (no
  // row numbers are stored, so empty rows close up when read back).
  static void buildStreamsElement(const XmlTreeNode& parent, const StreamsTable::Rows& rows);
  // The rows held below an element: from the first `STREAM` anywhere below it, that node
  // and every following sibling of any kind; each with a non-empty `name` below it takes
  // the next row, at most nine. The other rows are empty.
  static StreamsTable::Rows readStreamRows(const XmlTreeNode& parent);
};
