#pragma once

#include "app/core/VideoSettings.h"

#include <wx/string.h>

#include <optional>
#include <vector>

class UserPrompts;
class XmlTreeDocument;
class batchState;

// What the batch list needs of the window: the list of the "Batch" page, one path a
// row, and the "Video" page, which shows one row's settings at a time. The main window
// implements it over its grid and controls; tests keep a list of their own. GUI thread
// only.
class BatchListView {
 public:
  virtual ~BatchListView() = default;
  virtual int listRowCount() const = 0;
  // False when the list could not take them all.
  virtual bool appendListRows(int count) = 0;
  virtual void deleteListRows(int first, int count) = 0;
  virtual void setListRowText(int row, const wxString& text) = 0;
  virtual void refreshList() = 0;
  // The rows the list reports selected, whole rows only.
  virtual std::vector<int> selectedListRows() const = 0;
  // The row's cell is part of the selection, however it was selected.
  virtual bool isListRowInSelection(int row) const = 0;
  virtual void clearListSelection() = 0;
  // Selects the row alone.
  virtual void selectListRow(int row) = 0;
  virtual void scrollToListRow(int row) = 0;
  // What the "Video" page holds now.
  virtual VideoSettings pageSettings() const = 0;
  // Shows a row's document on the "Video" page as a loaded settings file is shown.
  virtual void showOnPage(const XmlTreeDocument& document) = 0;
};

// The batch list's editing, over the rows of a batch state: it keeps the list showing
// the rows (row i shows the path of row i), adds and removes rows, and moves one row at a
// time between its document and the "Video" page. Switching to the "Video" page shows the
// selected row; switching back stores the page into that row only when it was edited
// there: the batch state's modified flag is set (a typed text, the gain, the date, a cell
// of the streams table, an interlock) or the page differs from what it showed when the
// row came onto it (a box without a change handler, such as "Deinterlace"). Looking at a
// row therefore never rewrites it.
//
// The selected row is the first row the list reports selected; a row with a document is
// needed for loading and storing. GUI thread only; the state, prompts and view must
// outlive the list.
class BatchList {
 public:
  BatchList(batchState& batch, UserPrompts& prompts, BatchListView& view);

  // The list shows the state's rows, one path each: rows it has too many go, rows it
  // lacks are appended. False when it could not take them all.
  bool showRows();
  // The first row the list reports selected, -1 for none.
  int selectedListRow() const;
  // The same when that row has a document; -1 otherwise.
  int selectedRow() const;
  // The row alone selected, scrolled into view and remembered in the state.
  void selectRow(int row);
  // A range selection of the list: a selection is remembered, a deselection leaves the
  // row to come back to.
  void listSelectionChanged(int topRow, bool selecting);
  // Before the page changes: in batch mode, a list that lost its selection gets the
  // remembered row back, when the list has it.
  void reselectRememberedRow();

  // A new row of what the "Video" page shows now, for a video the user has just chosen:
  // batch mode on, the row selected and shown as unchanged. A row the list cannot show
  // is no row: "Impossible to add new video file", and rows and list stay as they were.
  void addPageAsRow();
  // Every row whose cell is selected goes, from the last to the first; then the first
  // row left is selected, or batch mode goes off with the last row.
  void removeSelectedRows();
  // The rows of a batch file in place of all the rows: batch mode on, nothing selected.
  void replaceRows(std::vector<XmlTreeDocument> documents);
  // The input typed on the "Video" page becomes the selected row's path in the list; its
  // document follows at the next store.
  void setSelectedRowPath(const wxString& path);

  // The selected row onto the "Video" page, which counts as unchanged afterwards. With
  // no row selected the user is told that edits made now go into no row.
  void loadSelectedRow();
  // The "Video" page becomes the selected row's document; nothing without a selected row.
  void storeSelectedRow();
  // The page was edited since a row came onto it or was stored from it.
  bool pageEdited() const;
  // Leaving the "Video" page in batch mode: an edited page is stored into the selected
  // row, and the page counts as unchanged.
  void leaveVideoPage();
  // Entering the "Video" page in batch mode: the selected row is shown.
  void enterVideoPage();

 private:
  batchState& m_batch;
  UserPrompts& m_prompts;
  BatchListView& m_view;
  // What the page showed right after a row was loaded into it or stored from it.
  std::optional<VideoSettings> m_pageAsShown;
};
