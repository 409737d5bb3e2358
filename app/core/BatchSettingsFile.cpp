#include "app/core/BatchSettingsFile.h"

#include "xml/XmlHelpers.h"
#include "xml/XmlTreeNamespace.h"
#include "xml/XmlTreeNode.h"
#include "xml/XmlTreeProperty.h"

#include <wx/log.h>

#include <utility>

bool BatchSettingsFile::save(const wxString& path, const std::vector<XmlTreeDocument>& rows) {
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
  return document.SaveFile(path, "UTF-8", XmlTreeDocument::kNativeLineEnds | XmlTreeDocument::kIndent, 4);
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
  *rows = takeRows(loaded);
  return Outcome::kLoaded;
}

std::vector<BatchSettingsFile::Row> BatchSettingsFile::takeRows(const XmlTreeDocument& loaded) {
  std::vector<Row> rows;
  const XmlTreeNode root = loaded.GetRoot();
  for (XmlTreeNode found = root.FindChild(kRowName, wxString(), 0, true, true); found.IsNonEmpty();
       found = root.FindChild(kRowName, wxString(), 0, true, true)) {
    Row row;
    row.document.Create("1.0");
    row.document.SetRoot(found.DeepCopy(row.document));
    row.input = XmlHelpers::getElementText(row.document.GetRoot().FindChild("input", wxString(), 0, true, true));
    rows.push_back(std::move(row));
    // Out of the file's tree, with everything below it, so the next search finds the
    // next row in document order.
    XmlTreeDocument taken;
    taken.Create("1.0");
    if (!taken.SetRoot(found)) break;
  }
  return rows;
}
