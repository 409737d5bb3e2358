/*
 * Keeps the batch's settings documents and the paths shown for them in two parallel vectors. Each
 * operation that adds, replaces or removes a document updates the path at the same index, taking
 * it from the document's settings input, so the two vectors always stay the same length. After a
 * bulk replace or a removal, the selected row is brought back into range.
 */
#include "app/core/batchState.h"

#include "app/core/VideoSettingsFile.h"
#include "xml/XmlTreeNode.h"

#include <utility>

namespace {

// A document that is not valid still gets a row, with an empty path, so a bad file never leaves
// the two vectors with different lengths.
wxString InputOf(const XmlTreeDocument& document) {
  return document.IsOk() ? VideoSettingsFile::read(document.GetRoot()).input : wxString();
}

}  // namespace

XmlTreeDocument batchState::rowDocument(int row) const {
  return hasRow(row) ? m_rows[static_cast<size_t>(row)] : XmlTreeDocument();
}

wxString batchState::rowPath(int row) const { return hasRow(row) ? m_paths[static_cast<size_t>(row)] : wxString(); }

void batchState::appendRow(const XmlTreeDocument& document) {
  m_rows.push_back(document);
  m_paths.push_back(InputOf(document));
}

void batchState::replaceAll(std::vector<XmlTreeDocument> documents) {
  m_rows = std::move(documents);
  m_paths.clear();
  for (const XmlTreeDocument& document : m_rows) m_paths.push_back(InputOf(document));
  clampSelectedRow();
}

bool batchState::removeRow(int row) {
  if (!hasRow(row)) return false;
  m_rows.erase(m_rows.begin() + row);
  m_paths.erase(m_paths.begin() + row);
  clampSelectedRow();
  return true;
}

bool batchState::replaceRow(int row, const XmlTreeDocument& document) {
  if (!hasRow(row)) return false;
  m_rows[static_cast<size_t>(row)] = document;
  m_paths[static_cast<size_t>(row)] = InputOf(document);
  return true;
}

// Only the shown path changes here; the row's document still holds its old input until it is
// replaced.
bool batchState::setRowPath(int row, const wxString& path) {
  if (!hasRow(row)) return false;
  m_paths[static_cast<size_t>(row)] = path;
  return true;
}

void batchState::setSelectedRow(int row) { m_selectedRow = row < 0 ? 0 : row; }

// With three rows, a selection of 5 becomes 2. With no rows it first becomes -1, then 0.
void batchState::clampSelectedRow() {
  if (m_selectedRow >= rowCount()) m_selectedRow = rowCount() - 1;
  if (m_selectedRow < 0) m_selectedRow = 0;
}
