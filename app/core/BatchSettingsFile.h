#pragma once

#include "app/core/VideoSettingsFile.h"
#include "xml/XmlLoadLimits.h"
#include "xml/XmlSaveResult.h"
#include "xml/XmlTreeDocument.h"
#include "xml/XmlTreeNode.h"

#include <wx/string.h>

#include <cstddef>
#include <vector>

// The batch settings file: root `batch_videos_settings` holding one `video_setting` per
// batch row, in row order, each the whole settings form of that row; nothing else. An
// empty batch gives a root without children. Written through the XML layer as version
// "1.0", UTF-8, native line ends, indent 4, whole or not at all.
//
// Saving copies every row's tree into the file's document, so the rows keep theirs and a
// later save writes exactly the rows there are then. Loading reads the whole file before
// anything is handed out: a file that cannot be read or has another root gives no rows,
// so the caller's batch stays as it was; so does a file the parser had to repair. Each `video_setting` found anywhere
// below the root (in document order, names in any letter case; one inside another goes with the outer one) becomes a
// document of its own, copied out of the file, and keeps its place: a row whose `input` is empty or missing is a row
// with an empty path, never dropped.
//
// Its maximum, which saving and loading keep alike: kMaxRows rows, each a settings form
// (VideoSettingsFile.h: each text at most XmlLoadLimits::kMaxTextBytes bytes of characters
// XML 1.0 allows), the file at most XmlLoadLimits::kMaxFileBytes bytes. Saving more rows is
// refused before anything is built or written, and so is a file holding more. Stateless;
// GUI thread only (the XML layer's rule).
class BatchSettingsFile {
 public:
  static constexpr const char* kRootName = "batch_videos_settings";
  static constexpr const char* kRowName = "video_setting";
  static constexpr std::size_t kMaxRows = 10000;
  static_assert(1 + kMaxRows * VideoSettingsFile::kMostElements <= XmlLoadLimits::kMaxNodes,
                "a batch of the most rows, each holding the most elements, loads");

  enum class Outcome { kLoaded, kUnreadable, kWrongRoot };

  struct Row {
    XmlTreeDocument document;
    // The text of the first `input` below the row.
    wxString input;
  };

  static XmlSaveResult save(const wxString& path, const std::vector<XmlTreeDocument>& rows);
  // kUnreadable: the file cannot be opened, the parser found errors in it (even where it
  // could repair them) or it holds more than kMaxRows rows; *errors then holds the
  // parser's messages or the refusal ("" when it could not be opened).
  static Outcome load(const wxString& path, std::vector<Row>* rows, wxString* errors);
  // The rows of a parsed batch document, whose root the caller has checked, each copied
  // out of `loaded` into a document of its own.
  static std::vector<Row> takeRows(const XmlTreeDocument& loaded);

 private:
  // The rows' elements, in document order.
  static std::vector<XmlTreeNode> findRows(const XmlTreeDocument& loaded);
  static std::vector<Row> copyRows(std::vector<XmlTreeNode> found);
};
