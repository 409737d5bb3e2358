/*
 * Keeps the batch page's list and the "Video" page in step with a batchState, reaching the window
 * only through BatchListView and telling the user through UserPrompts. Row indices are shared by
 * the list and the state, so every add or remove ends with showRows to line them up again.
 * m_pageAsShown is the one piece of state kept here: loadSelectedRow, storeSelectedRow and
 * addPageAsRow set it, removing rows or a failed load clears it, and pageEdited compares the live
 * page against it.
 */
#include "app/core/BatchList.h"

#include "app/core/VideoSettingsFile.h"
#include "app/core/batchState.h"
#include "frameWellCommon/desktop/UserPrompts.h"
#include "xml/XmlTreeDocument.h"

#include <algorithm>
#include <utility>

namespace {

const char kNoRowSelected[] =
    "NESSUNA RIGA SELEZIONATA \n\n le modifiche qui apportate non verrano considerate al fine delle impostazioni "
    "dell'encoding in batch dei file\n ";

}  // namespace

BatchList::BatchList(batchState& batch, UserPrompts& prompts, BatchListView& view)
    : m_batch(batch), m_prompts(prompts), m_view(view) {}

// Example: with 5 state rows and 7 list rows, rows 5 and 6 are deleted; with 3 list rows, 2 are
// appended. The loop re-reads listRowCount, so after a partial append only the rows the list
// really holds get a path.
bool BatchList::showRows() {
  const int rows = m_batch.rowCount();
  const int shown = m_view.listRowCount();
  if (shown > rows) m_view.deleteListRows(rows, shown - rows);
  // The short-circuit means appendListRows is called only when the list has fewer rows than the
  // state.
  const bool all = shown >= rows || m_view.appendListRows(rows - shown);
  for (int row = 0; row < std::min(rows, m_view.listRowCount()); ++row)
    m_view.setListRowText(row, m_batch.rowPath(row));
  m_view.refreshList();
  return all;
}

// Out-of-range entries are ignored and the lowest index wins. For example, {4, 2, 9} reported over
// 5 rows gives 2.
int BatchList::selectedListRow() const {
  const int rows = m_view.listRowCount();
  int first = -1;
  for (int row : m_view.selectedListRows()) {
    if (row >= 0 && row < rows && (first < 0 || row < first)) first = row;
  }
  return first;
}

int BatchList::selectedRow() const {
  const int row = selectedListRow();
  return m_batch.hasRow(row) ? row : -1;
}

void BatchList::selectRow(int row) {
  m_view.clearListSelection();
  m_view.selectListRow(row);
  m_view.scrollToListRow(row);
  m_batch.setSelectedRow(row);
}

void BatchList::listSelectionChanged(int topRow, bool selecting) {
  if (selecting) m_batch.setSelectedRow(topRow);
}

void BatchList::reselectRememberedRow() {
  // A list that still has a selection keeps it, even when it differs from the remembered row.
  if (!m_batch.batchMode() || selectedListRow() >= 0) return;
  const int row = m_batch.selectedRow();
  if (row < m_view.listRowCount()) m_view.selectListRow(row);
}

void BatchList::addPageAsRow() {
  m_batch.setBatchMode(true);
  m_view.clearListSelection();
  // Taken before appending, this count is the new row's index. That index is what the failure path
  // removes and the success path selects.
  const int row = m_batch.rowCount();
  m_batch.appendRow(VideoSettingsFile::createDocument(m_view.pageSettings()));
  if (!showRows()) {
    m_prompts.ShowPlain("Impossible to add new video file", nullptr);
    m_batch.removeRow(row);
    showRows();
    return;
  }
  selectRow(row);
  // The snapshot is taken after selectRow, so the page as it stands now counts as unedited.
  m_pageAsShown = m_view.pageSettings();
}

void BatchList::removeSelectedRows() {
  // Going from the last row to the first means a removal never shifts rows not yet visited.
  for (int row = m_view.listRowCount() - 1; row >= 0; --row) {
    if (!m_view.isListRowInSelection(row)) continue;
    if (!m_batch.removeRow(row)) m_prompts.ShowPlain("Impossible to remove video file", nullptr);
  }
  m_view.clearListSelection();
  showRows();
  // After a removal the page no longer matches any stored row, so only the modified flag can mark
  // it as edited.
  m_pageAsShown.reset();
  if (m_view.listRowCount() > 0) {
    selectRow(0);
  } else {
    m_batch.setBatchMode(false);
  }
}

void BatchList::replaceRows(std::vector<XmlTreeDocument> documents) {
  m_batch.setBatchMode(true);
  m_batch.replaceAll(std::move(documents));
  // The row to come back to stays remembered.
  m_view.clearListSelection();
  if (!showRows()) m_prompts.ShowPlain("Impossible to add new video file", nullptr);
}

void BatchList::setSelectedRowPath(const wxString& path) {
  const int row = selectedListRow();
  if (m_batch.setRowPath(row, path)) m_view.setListRowText(row, m_batch.rowPath(row));
}

void BatchList::loadSelectedRow() {
  const int row = selectedRow();
  if (row < 0) {
    m_prompts.ShowPlain(kNoRowSelected, nullptr);
    // The flag is cleared here too, so edits made without a row are not later taken for edits of
    // one.
    m_batch.setModified(false);
    m_pageAsShown.reset();
    return;
  }
  m_view.showOnPage(m_batch.rowDocument(row));
  // What a row shows is no edit of it: only changes made from now on are stored back.
  m_batch.setModified(false);
  m_pageAsShown = m_view.pageSettings();
}

void BatchList::storeSelectedRow() {
  const int row = selectedRow();
  if (row < 0) return;
  const VideoSettings shown = m_view.pageSettings();
  m_batch.replaceRow(row, VideoSettingsFile::createDocument(shown));
  // The list shows what the row holds, also when its input was typed while the list
  // did not follow (during a batch).
  m_view.setListRowText(row, shown.input);
  m_view.refreshList();
  m_pageAsShown = shown;
}

bool BatchList::pageEdited() const {
  // With no snapshot, only the state's modified flag counts.
  return m_batch.modified() || (m_pageAsShown && *m_pageAsShown != m_view.pageSettings());
}

void BatchList::leaveVideoPage() {
  if (!m_batch.batchMode()) return;
  if (pageEdited()) storeSelectedRow();
  m_batch.setModified(false);
}

void BatchList::enterVideoPage() {
  if (m_batch.batchMode()) loadSelectedRow();
}
