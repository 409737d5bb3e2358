// The streams table of the window: its columns and editors, its keyboard and clicks, its
// rows in and out of the plain classes that hold its rules and its file (StreamsTable,
// StreamsInterlocks, StreamProfilesFile), and the handlers of its buttons, cells and
// interlock check boxes. The rest of the window's wiring is in mainFrame.cpp.
#include "app/gui/mainFrame.h"

#include "app/core/ChoiceLists.h"
#include "app/core/StreamProfilesFile.h"
#include "app/gui/AppFonts.h"
#include "app/gui/StreamChoiceEditor.h"
#include "frameWellCommon/desktop/UserPrompts.h"

#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/textctrl.h>

#include <algorithm>

void mainFrame::setupStreamsGrid() {
  m_streamsGrid->DisableDragGridSize();
  m_streamsGrid->DisableDragRowSize();
  m_streamsGrid->DisableDragColSize();
  m_streamsGrid->SetLabelBackgroundColour(wxColour(255, 255, 255, 255));
  // In the toolkit's bold labels "Encode", "Height" and "Audio Bitrate" fill their narrow
  // columns edge to edge; the window's own font leaves them a margin.
  m_streamsGrid->SetLabelFont(AppFonts::MainWindow());
  m_streamsGrid->SetRowLabelSize(18);
  m_streamsGrid->SetDefaultRowSize(22, false);
  static const struct {
    int width;
    const char* label;
  } kColumns[streamProfile::kColumnCount] = {{50, "Encode"},        {80, "Stream"},      {50, "Width"},
                                             {50, "Height"},        {50, "Frame\nRate"}, {60, "Video\nBitrate"},
                                             {50, "Audio\nBitrate"}};
  for (int column = 0; column < streamProfile::kColumnCount; ++column) {
    m_streamsGrid->SetColSize(column, kColumns[column].width);
    m_streamsGrid->SetColLabelValue(column, wxGetTranslation(kColumns[column].label));
  }
  for (int column = 0; column < streamProfile::kColumnCount; ++column) setStreamsColumnAttr(column, false);
  m_streamsGrid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &mainFrame::toggleEncodeCell, this);
  m_streamsGrid->SetTabBehaviour(wxGrid::Tab_Wrap);
  m_streamsGrid->Bind(wxEVT_GRID_TABBING, &mainFrame::tabThroughStreamsGrid, this);
}

void mainFrame::tabThroughStreamsGrid(wxGridEvent& event) {
  // The grid keeps Tab to itself: on its own it would never give the focus back, and the
  // controls after it ("Clear" to "Encode") and before it could not be reached from the
  // keyboard. Within the table Tab goes cell by cell, row after row; past its last cell
  // it goes on to the next control, and Shift+Tab before its first cell to the one before.
  const bool forward = !event.ShiftDown();
  const int row = m_streamsGrid->GetGridCursorRow();
  const int column = m_streamsGrid->GetGridCursorCol();
  const bool atEnd = forward ? row == m_streamsGrid->GetNumberRows() - 1 && column == m_streamsGrid->GetNumberCols() - 1
                             : row <= 0 && column <= 0;
  if (!atEnd) {
    event.Skip();
    return;
  }
  // A value being typed is kept, as leaving the cell any other way keeps it.
  m_streamsGrid->DisableCellEditControl();
  // The grid is made of windows of its own (cells, labels), each a stop of the toolkit's
  // navigation: it moves on until the keyboard is out of the grid.
  const int direction = forward ? wxNavigationKeyEvent::IsForward : wxNavigationKeyEvent::IsBackward;
  const auto inGrid = [this] {
    wxWindow* focus = wxWindow::FindFocus();
    return focus == m_streamsGrid || m_streamsGrid->IsDescendant(focus);
  };
  for (size_t step = 0; step <= m_streamsGrid->GetChildren().size() && inGrid(); ++step) {
    if (!m_streamsGrid->Navigate(direction)) break;
  }
}

void mainFrame::toggleEncodeCell(wxGridEvent& event) {
  // The grid's own click only makes a cell current, and a second one ticks it: a tick
  // box takes one click. Clicks that extend a selection stay the grid's.
  const int row = event.GetRow();
  const int column = event.GetCol();
  if (column != streamProfile::kEncode || event.ShiftDown() || event.ControlDown() ||
      m_streamsGrid->IsReadOnly(row, column)) {
    event.Skip();
    return;
  }
  m_streamsGrid->SetGridCursor(row, column);
  m_streamsGrid->SetCellValue(row, column, m_streamsGrid->GetCellValue(row, column).empty() ? "1" : "");
  // Reported as any edit of a cell is, so everything that follows an edit follows.
  wxGridEvent changed(m_streamsGrid->GetId(), wxEVT_GRID_CELL_CHANGED, m_streamsGrid, row, column);
  m_streamsGrid->ProcessWindowEvent(changed);
}

void mainFrame::setStreamsColumnAttr(int column, bool locked) {
  auto* attr = new wxGridCellAttr;
  switch (column) {
    case streamProfile::kEncode:
      // Keeps "1" for ticked and "" for unticked, the texts the files store.
      attr->SetEditor(new wxGridCellBoolEditor);
      attr->SetRenderer(new wxGridCellBoolRenderer);
      break;
    case streamProfile::kWidth:
    case streamProfile::kHeight: attr->SetEditor(new StreamChoiceEditor(ChoiceLists::frameSizeChoices())); break;
    case streamProfile::kFrameRate: attr->SetEditor(new StreamChoiceEditor(ChoiceLists::frameRateChoices())); break;
    case streamProfile::kVideoBitrate: attr->SetEditor(new wxGridCellNumberEditor(24, 2000)); break;
    case streamProfile::kAudioBitrate:
      attr->SetEditor(new StreamChoiceEditor(ChoiceLists::audioBitrateChoices()));
      break;
    default:  // the name keeps the grid's text editor
      break;
  }
  // The number display only aligns: the grid's string cells are drawn as their text.
  if (column >= streamProfile::kWidth) attr->SetRenderer(new wxGridCellNumberRenderer);
  attr->SetReadOnly(locked);
  // A locked value is hidden by drawing it in the cell's own background colour; taking
  // both colours from the grid keeps that true, and the text readable, in dark themes.
  attr->SetTextColour(locked ? m_streamsGrid->GetDefaultCellBackgroundColour()
                             : m_streamsGrid->GetDefaultCellTextColour());
  m_streamsGrid->SetColAttr(column, attr);
}

StreamsTable::Rows mainFrame::streamRows() const {
  StreamsTable::Rows rows;
  for (int row = 0; row < StreamsTable::kRows; ++row) {
    for (int column = 0; column < streamProfile::kColumnCount; ++column) {
      rows[row].cells[column] = m_streamsGrid->GetCellValue(row, column);
    }
  }
  return rows;
}

void mainFrame::setStreamRows(const StreamsTable::Rows& rows) {
  for (int row = 0; row < StreamsTable::kRows; ++row) {
    for (int column = 0; column < streamProfile::kColumnCount; ++column) {
      m_streamsGrid->SetCellValue(row, column, rows[row].cells[column]);
    }
  }
}

void mainFrame::loadFactoryStreams() { setStreamRows(StreamsTable::factoryStreamProfiles()); }

void mainFrame::loadDefaultStreams() {
  // The file messages are not translated.
  StreamsTable::Rows rows;
  wxString errors;
  switch (StreamProfilesFile::Load(StreamProfilesFile::LoadPath(m_services.paths), &rows, &errors)) {
    case StreamProfilesFile::Outcome::kLoaded: setStreamRows(rows); return;
    case StreamProfilesFile::Outcome::kMissing:
      m_services.prompts.ShowError("Unable to locate <default_streams.xml>\n", "Error", nullptr);
      loadFactoryStreams();
      return;
    case StreamProfilesFile::Outcome::kCorrupt:
      // The parser's messages are text, never a format.
      m_services.prompts.ShowError("<default_streams.xml> corrupted:\n" + errors, "Error", nullptr);
      break;
    case StreamProfilesFile::Outcome::kWrongRoot:
      m_services.prompts.ShowPlain("Loaded file is not a video setting file", nullptr);
      break;
  }
  // A damaged or foreign file takes nothing away: profiles the table holds stay. Only a
  // table holding none, as at start-up, gets the factory profiles, as for a missing file.
  const StreamsTable::Rows current = streamRows();
  if (std::any_of(current.begin(), current.end(), [](const streamProfile& p) { return p.isNamed(); })) return;
  loadFactoryStreams();
}

void mainFrame::saveDefaultStreams() {
  const XmlSaveResult saved = StreamProfilesFile::Save(StreamProfilesFile::SavePath(m_services.paths), streamRows());
  // The reason, when the save refused what its loader would refuse.
  if (!saved) m_services.prompts.ShowError("Error saving <default_streams.xml>:\n" + saved.Refusal(), "Error", nullptr);
}

StreamsInterlocks::State mainFrame::interlockState() const {
  StreamsInterlocks::State state;
  state.aspectRatioTicked = m_maintainAspectRatio->IsChecked();
  state.aspectRatioEnabled = m_maintainAspectRatio->IsThisEnabled();
  state.sourceDimensionTicked = m_maintainSourceDimension->IsChecked();
  state.sourceDimensionEnabled = m_maintainSourceDimension->IsThisEnabled();
  state.videoOptionsEnabled = m_deinterlace->IsThisEnabled();
  for (int column = 0; column < streamProfile::kColumnCount; ++column) {
    state.locked[column] = m_streamsGrid->IsReadOnly(0, column);
  }
  return state;
}

void mainFrame::showInterlockState(const StreamsInterlocks::State& before, const StreamsInterlocks::State& after) {
  // Check boxes set this way run no handler.
  m_maintainAspectRatio->SetValue(after.aspectRatioTicked);
  m_maintainAspectRatio->Enable(after.aspectRatioEnabled);
  m_maintainSourceDimension->SetValue(after.sourceDimensionTicked);
  m_maintainSourceDimension->Enable(after.sourceDimensionEnabled);
  if (after.videoOptionsEnabled != before.videoOptionsEnabled) {
    for (wxWindow* option :
         {static_cast<wxWindow*>(m_cropTop), static_cast<wxWindow*>(m_cropRight), static_cast<wxWindow*>(m_cropLeft),
          static_cast<wxWindow*>(m_cropBottom), static_cast<wxWindow*>(m_deinterlace)}) {
      option->Enable(after.videoOptionsEnabled);
    }
  }
  for (int column = 0; column < streamProfile::kColumnCount; ++column) {
    if (after.locked[column] != before.locked[column]) setStreamsColumnAttr(column, after.locked[column]);
  }
  m_streamsGrid->ForceRefresh();
}

void mainFrame::applyInterlock(const std::function<void(StreamsInterlocks::State&)>& change) {
  const StreamsInterlocks::State before = interlockState();
  StreamsInterlocks::State after = before;
  change(after);
  showInterlockState(before, after);
}

void mainFrame::applyAudioOnlyState() {
  const bool audioOnly = m_encodeAudioOnly->IsChecked();
  applyInterlock(
      [audioOnly](StreamsInterlocks::State& state) { StreamsInterlocks::applyAudioOnlyState(state, audioOnly); });
}

void mainFrame::applyAspectRatioState() { applyInterlock(StreamsInterlocks::applyAspectRatioState); }

void mainFrame::applySourceDimensionState() { applyInterlock(StreamsInterlocks::applySourceDimensionState); }

// ---- Handlers ------------------------------------------------------------------------

// The width and height rule runs after the entry above, which lets the event go on.
void mainFrame::OnStreamsCellChanged(wxGridEvent& event) { markModified(event); }

void mainFrame::OnGridCellChanged(wxGridEvent& event) {
  // Any grid's change arrives here; only the streams table has a Width or Height column.
  const int row = event.GetRow();
  const int column = event.GetCol();
  if (event.GetId() == kIdStreamsGrid && row >= 0 && row < StreamsTable::kRows &&
      (column == streamProfile::kWidth || column == streamProfile::kHeight)) {
    if (const auto rounded = StreamsTable::roundUpTo16(m_streamsGrid->GetCellValue(row, column))) {
      m_streamsGrid->SetCellValue(row, column, *rounded);
    }
  }
  setModified(true);
}

void mainFrame::OnClearStreamRows(wxCommandEvent& /*event*/) {
  if (!m_streamsGrid->IsSelection()) {
    m_services.prompts.ShowPlain(_("Select row/s"), nullptr);
    return;
  }
  if (!m_services.prompts.AskYesNo(_("Do you really want to clear the selected row/s ?"), _("Question"), true, this)) {
    return;
  }
  // A row goes only when its Encode cell is part of the selection.
  for (int row = 0; row < StreamsTable::kRows; ++row) {
    if (!m_streamsGrid->IsInSelection(row, streamProfile::kEncode)) continue;
    for (int column = 0; column < streamProfile::kColumnCount; ++column) m_streamsGrid->SetCellValue(row, column, "");
  }
}

void mainFrame::OnSaveDefaultStreams(wxCommandEvent& /*event*/) {
  if (m_services.prompts.AskYesNo(_("Save streams settings as default ?"), _("Framewell"), false, nullptr)) {
    saveDefaultStreams();
  }
}

void mainFrame::OnLoadDefaultStreams(wxCommandEvent& /*event*/) {
  // "deafult" is how the translation catalogue spells the key.
  if (m_services.prompts.AskYesNo(_("Load deafult streams settings ?"), _("Framewell"), false, nullptr)) {
    loadDefaultStreams();
  }
}

void mainFrame::OnResetFactoryStreams(wxCommandEvent& /*event*/) {
  if (m_services.prompts.AskYesNo(_("Reset to factory streams settings ?"), _("Framewell"), false, nullptr)) {
    loadFactoryStreams();
  }
}

void mainFrame::OnMaintainAspectRatio(wxCommandEvent& /*event*/) {
  applyAspectRatioState();
  setModified(true);
}

void mainFrame::OnMaintainSourceDimension(wxCommandEvent& /*event*/) {
  applySourceDimensionState();
  setModified(true);
}

void mainFrame::OnEncodeAudioOnly(wxCommandEvent& /*event*/) {
  applyAudioOnlyState();
  setModified(true);
}
