#include "app/core/BatchSettingsFile.h"

#include "xml/XmlHelpers.h"
#include "xml/XmlTreeNamespace.h"
#include "xml/XmlTreeNode.h"
#include "xml/XmlTreeProperty.h"

#include <wx/log.h>

#include <utility>

namespace {

wxString TooManyRows(std::size_t rows, const char* holder) {
  return wxString::Format("A batch settings file holds at most %zu rows; %s %zu.", BatchSettingsFile::kMaxRows, holder,
                          rows);
}

}  // namespace

XmlSaveResult BatchSettingsFile::save(const wxString& path, const std::vector<XmlTreeDocument>& rows) {
  if (rows.size() > kMaxRows) return XmlSaveResult::Refused(TooManyRows(rows.size(), "this batch has"));
  XmlTreeDocument document;
  document.Create("1.0");
  XmlTreeNode root;
  root.CreateRootElement(document, kRootName, XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  if (!root.IsNonEmpty()) return false;
  for (const XmlTreeDocument& row : rows) {
    // A copy: the row keeps its own tree for the next save and for the "Video" page.
    const XmlTreeNode copy = row.GetRoot().DeepCopy(document);
    if (!copy.IsNonEmpty() || !root.AddChild(copy)) return false;
  }
  document.SetRoot(root);
  wxLogNull quiet;  // a failure is the result, never a log window
  wxString refusal;
  if (document.SaveFile(path, "UTF-8", XmlTreeDocument::kNativeLineEnds | XmlTreeDocument::kIndent, 4, &refusal)) {
    return true;
  }
  return XmlSaveResult::Refused(refusal);
}

BatchSettingsFile::Outcome BatchSettingsFile::load(const wxString& path, std::vector<Row>* rows, wxString* errors) {
  XmlTreeDocument loaded;
  wxString messages;
  // A file the parser had to repair (cut short, say) could hold fewer rows than saved.
  if (!loaded.LoadIntactFile(path, &messages)) {
    *errors = messages;
    return Outcome::kUnreadable;
  }
  if (loaded.GetRoot().GetName().CmpNoCase(kRootName) != 0) return Outcome::kWrongRoot;
  // Counted before any row is copied out.
  std::vector<XmlTreeNode> found = findRows(loaded);
  if (found.size() > kMaxRows) {
    *errors = TooManyRows(found.size(), "this file has");
    return Outcome::kUnreadable;
  }
  // Moved: a row's node held anywhere else would keep the file's tree from letting it go.
  *rows = copyRows(std::move(found));
  return Outcome::kLoaded;
}

std::vector<BatchSettingsFile::Row> BatchSettingsFile::takeRows(const XmlTreeDocument& loaded) {
  return copyRows(findRows(loaded));
}

std::vector<XmlTreeNode> BatchSettingsFile::findRows(const XmlTreeDocument& loaded) {
  // A row is a `video_setting` element without a namespace, its name in any letter case:
  // what an element made with that name compares equal to.
  XmlTreeNode pattern;
  pattern.CreateUnlinked(1, XmlTreeDocument(), kRowName, wxString(), XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  // The rows in document order; one inside another goes with the outer one. Found in one
  // walk, so a batch of many rows takes as long again for each row, not for each row
  // before it.
  std::vector<XmlTreeNode> found;
  loaded.GetRoot().ForEachElementBelow([&](const XmlTreeNode& element) {
    if (!element.IsEqualWithNamespace(pattern)) return true;
    found.push_back(element);
    return false;
  });
  return found;
}

std::vector<BatchSettingsFile::Row> BatchSettingsFile::copyRows(std::vector<XmlTreeNode> found) {
  std::vector<Row> rows(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    Row& row = rows[i];
    row.document.Create("1.0");
    row.document.SetRoot(found[i].DeepCopy(row.document));
    row.input = XmlHelpers::getElementText(row.document.GetRoot().FindChild("input", wxString(), 0, true, true));
    // The row copied goes from the file's tree, with everything below it, so the file and
    // its copy are never held whole at once.
    XmlTreeDocument taken;
    taken.Create("1.0");
    taken.SetRoot(found[i]);
    found[i].DestroyIfUnlinked();
  }
  return rows;
}
