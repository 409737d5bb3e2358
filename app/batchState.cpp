/*
 * Keeps the batch list as one XML document per row, together with a selected-row index that
 * removals and wholesale replacement pull back into range.
 */
#include "app/batchState.h"

#include <utility>

XmlTreeDocument batchState::rowDocument(int row) const {
  // An out-of-range row yields an empty document instead of failing.
  return hasRow(row) ? m_rows[static_cast<size_t>(row)] : XmlTreeDocument();
}

void batchState::appendRow(const XmlTreeDocument& document) { m_rows.push_back(document); }

bool batchState::removeRow(int row) {
  if (!hasRow(row)) return false;
  m_rows.erase(m_rows.begin() + row);
  clampSelectedRow();
  return true;
}

bool batchState::replaceRow(int row, const XmlTreeDocument& document) {
  if (!hasRow(row)) return false;
  m_rows[static_cast<size_t>(row)] = document;
  return true;
}

void batchState::replaceAll(std::vector<XmlTreeDocument> documents) {
  m_rows = std::move(documents);
  clampSelectedRow();
}

// Only the lower bound is enforced here; the upper bound is applied by later removals or
// replacements.
void batchState::setSelectedRow(int row) { m_selectedRow = row < 0 ? 0 : row; }

void batchState::clampSelectedRow() {
  // With 3 rows and row 2 selected, removing a row leaves 2 rows and selects row 1. An empty list
  // gives -1 here, which then becomes 0.
  if (m_selectedRow >= rowCount()) m_selectedRow = rowCount() - 1;
  if (m_selectedRow < 0) m_selectedRow = 0;
}
