#pragma once

#include "xml/XmlTreeDocument.h"

#include <wx/string.h>

#include <vector>

// The batch: its rows, in order, each a settings document (root `video_setting`) and the
// path the batch list shows for it, and the flags of the batch page and its run. The
// list on the page is only a view of these rows. The state owns its documents;
// a document handed out is shared with its row (the XML layer's counted wrappers), never
// copied. Row i of the list and document i belong together: every operation keeps the two
// counts equal and refuses a row number outside them, so no stale number reaches a
// document that is gone.
//
// The remembered selected row is the last row selected in the list; whenever rows are
// removed or replaced it is brought back inside them (0 for an empty list), and whoever
// uses it checks it against the rows first.
// GUI thread only; the run re-enters the window's handlers through its event polls, which
// is why the flags are plain values read on that one thread.
class batchState {
 public:
  int rowCount() const { return static_cast<int>(m_rows.size()); }
  bool hasRow(int row) const { return row >= 0 && row < rowCount(); }
  // The row's document (sharing it), or an empty document for a row that does not exist.
  XmlTreeDocument rowDocument(int row) const;
  const std::vector<XmlTreeDocument>& rowDocuments() const { return m_rows; }
  // The path the list shows for the row: its document's input, or the input typed on the
  // "Video" page since (the document follows at the next store). Empty for a row that
  // does not exist.
  wxString rowPath(int row) const;

  // A row, or every row, whose path is its document's input.
  void appendRow(const XmlTreeDocument& document);
  void replaceAll(std::vector<XmlTreeDocument> documents);
  // False, and nothing changes, for a row that does not exist.
  bool removeRow(int row);
  bool replaceRow(int row, const XmlTreeDocument& document);
  bool setRowPath(int row, const wxString& path);

  // The batch list is in use: set when a video is added or a batch file loaded, cleared
  // when the last row goes.
  bool batchMode() const { return m_batchMode; }
  void setBatchMode(bool on) { m_batchMode = on; }
  // The "Video" page changed since it was last loaded from or stored into a row.
  bool modified() const { return m_modified; }
  void setModified(bool on) { m_modified = on; }
  int selectedRow() const { return m_selectedRow; }
  void setSelectedRow(int row);

  bool batchRunning() const { return m_batchRunning; }
  void setBatchRunning(bool on) { m_batchRunning = on; }
  bool batchCancel() const { return m_batchCancel; }
  void setBatchCancel(bool on) { m_batchCancel = on; }
  // Clearing it while the per-file check runs asks the check to stop.
  bool checkRunning() const { return m_checkRunning; }
  void setCheckRunning(bool on) { m_checkRunning = on; }

 private:
  void clampSelectedRow();

  std::vector<XmlTreeDocument> m_rows;
  std::vector<wxString> m_paths;
  bool m_batchMode = false;
  bool m_modified = false;
  int m_selectedRow = 0;
  bool m_batchRunning = false;
  bool m_batchCancel = false;
  bool m_checkRunning = false;
};
