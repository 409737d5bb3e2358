#include "app/gui/mainFrame.h"

#include "app/core/AppIdentity.h"
#include "app/core/AppLinks.h"
#include "app/core/AppPaths.h"
#include "app/core/BatchSettingsFile.h"
#include "app/core/ChoiceLists.h"
#include "app/core/ConfigStore.h"
#include "app/core/JobPaths.h"
#include "app/core/JobSettings.h"
#include "app/core/StreamProfilesFile.h"
#include "app/core/UserPrompts.h"
#include "app/core/VideoSettingsFile.h"
#include "app/core/recentList.h"
#include "app/gui/About.h"
#include "app/gui/AppFonts.h"
#include "app/gui/StreamChoiceEditor.h"
#include "app/gui/WxJobRunView.h"
#include "app/gui/iisManager.h"
#include "app/gui/tmpFileRootDialog.h"
#include "engine/aeEngineFactory.h"
#include "security/SecretPhrase.h"
#include "security/gui/securityDialog.h"
#include "security/gui/securityKeyDialog.h"
#include "xml/XmlTreeDocument.h"
#include "xml/XmlTreeNode.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/control.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/mediactrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/utils.h>
#include <wx/valtext.h>

#include <string.h>  // explicit_bzero

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "app/_images/framewell_ico.xpm"

const long mainFrame::kStyle =
    wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxSUNKEN_BORDER | wxTAB_TRAVERSAL;

wxIMPLEMENT_CLASS(mainFrame, wxFrame);

// clang-format off
wxBEGIN_EVENT_TABLE(mainFrame, wxFrame)
  EVT_CLOSE(mainFrame::OnClose)
  EVT_MENU(mainFrame::kIdToolOpen, mainFrame::OnToolOpen)
  EVT_MENU(mainFrame::kIdToolSave, mainFrame::OnToolSave)
  EVT_MENU(mainFrame::kIdEncodeTool, mainFrame::OnToolEncode)
  EVT_MENU(mainFrame::kIdToolSecretPhrase, mainFrame::OnToolSecretPhrase)
  EVT_MENU(mainFrame::kIdToolSecurityFileManager, mainFrame::OnToolSecurityFileManager)
  EVT_MENU(mainFrame::kIdToolCheckForUpdates, mainFrame::OnToolCheckForUpdates)
  EVT_MENU(mainFrame::kIdToolHelp, mainFrame::OnToolHelp)
  EVT_MENU(mainFrame::kIdExit, mainFrame::OnExit)
  EVT_MENU(mainFrame::kIdLoadBatchSettings, mainFrame::OnLoadBatchSettings)
  EVT_MENU(mainFrame::kIdSaveBatchSettings, mainFrame::OnSaveBatchSettings)
  EVT_MENU(mainFrame::kIdSaveBatchSettingsAs, mainFrame::OnSaveBatchSettingsAs)
  // Never reached: the entry above for the same identifier handles the event first.
  EVT_MENU(mainFrame::kIdEncodeTool, mainFrame::OnMenuEncodeBatch)
  EVT_MENU(mainFrame::kIdLoadSettings, mainFrame::OnLoadSettings)
  EVT_MENU(mainFrame::kIdSaveSettings, mainFrame::OnSaveSettings)
  EVT_MENU(mainFrame::kIdSaveSettingsAs, mainFrame::OnSaveSettingsAs)
  EVT_MENU(mainFrame::kIdMenuEncode, mainFrame::OnMenuEncode)
  EVT_MENU(mainFrame::kIdSecretPhrase, mainFrame::OnSecretPhrase)
  EVT_MENU(mainFrame::kIdSecurityFileManager, mainFrame::OnSecurityFileManager)
  EVT_MENU(mainFrame::kIdVideoSourcePreview, mainFrame::OnVideoSourcePreview)
  EVT_MENU(mainFrame::kIdSelectTempPath, mainFrame::OnSelectTempPath)
  EVT_MENU(mainFrame::kIdOnlineHelp, mainFrame::OnOnlineHelp)
  EVT_MENU(mainFrame::kIdCheckForUpdates, mainFrame::OnCheckForUpdates)
  EVT_MENU(mainFrame::kIdVisitWebSite, mainFrame::OnVisitWebSite)
  EVT_MENU(mainFrame::kIdAbout, mainFrame::OnAbout)
  EVT_NOTEBOOK_PAGE_CHANGED(mainFrame::kIdNotebook, mainFrame::OnPageChanged)
  EVT_NOTEBOOK_PAGE_CHANGING(mainFrame::kIdNotebook, mainFrame::OnPageChanging)
  EVT_GRID_CMD_CELL_CHANGED(mainFrame::kIdBatchGrid, mainFrame::OnBatchCellChanged)
  EVT_GRID_CMD_RANGE_SELECTED(mainFrame::kIdBatchGrid, mainFrame::OnBatchRowSelected)
  EVT_BUTTON(mainFrame::kIdAddVideo, mainFrame::OnAddVideo)
  EVT_BUTTON(mainFrame::kIdRemoveVideo, mainFrame::OnRemoveVideo)
  EVT_BUTTON(mainFrame::kIdEncodeBatchButton, mainFrame::OnEncodeBatchButton)
  EVT_TEXT(mainFrame::kIdInput, mainFrame::OnInputChanged)
  EVT_BUTTON(mainFrame::kIdBrowseInput, mainFrame::OnBrowseInput)
  EVT_TEXT(mainFrame::kIdOutput, mainFrame::OnOutputChanged)
  EVT_BUTTON(mainFrame::kIdBrowseOutput, mainFrame::OnBrowseOutput)
  EVT_TEXT(mainFrame::kIdStartTime, mainFrame::OnStartTimeChanged)
  EVT_BUTTON(mainFrame::kIdSetStart, mainFrame::OnSetStartTime)
  EVT_TEXT(mainFrame::kIdEndTime, mainFrame::OnEndTimeChanged)
  EVT_BUTTON(mainFrame::kIdSetEnd, mainFrame::OnSetEndTime)
  EVT_TEXT(mainFrame::kIdCropTop, mainFrame::OnCropTopChanged)
  EVT_TEXT(mainFrame::kIdCropRight, mainFrame::OnCropRightChanged)
  EVT_TEXT(mainFrame::kIdCropLeft, mainFrame::OnCropLeftChanged)
  EVT_TEXT(mainFrame::kIdCropBottom, mainFrame::OnCropBottomChanged)
  EVT_SLIDER(mainFrame::kIdAudioGain, mainFrame::OnAudioGainChanged)
  EVT_CHECKBOX(mainFrame::kIdSecureVideo, mainFrame::OnSecureVideo)
  EVT_CHECKBOX(mainFrame::kIdEnableExpireDate, mainFrame::OnEnableExpireDate)
  EVT_DATE_CHANGED(mainFrame::kIdExpireDate, mainFrame::OnExpireDateChanged)
  EVT_GRID_CMD_CELL_CHANGED(mainFrame::kIdStreamsGrid, mainFrame::OnStreamsCellChanged)
  EVT_BUTTON(mainFrame::kIdClearStreams, mainFrame::OnClearStreamRows)
  EVT_BUTTON(mainFrame::kIdSaveDefaultStreams, mainFrame::OnSaveDefaultStreams)
  EVT_BUTTON(mainFrame::kIdDefaultStreams, mainFrame::OnLoadDefaultStreams)
  EVT_BUTTON(mainFrame::kIdResetStreams, mainFrame::OnResetFactoryStreams)
  EVT_CHECKBOX(mainFrame::kIdMaintainAspectRatio, mainFrame::OnMaintainAspectRatio)
  EVT_CHECKBOX(mainFrame::kIdMaintainSourceDimension, mainFrame::OnMaintainSourceDimension)
  EVT_CHECKBOX(mainFrame::kIdEncodeAudioOnly, mainFrame::OnEncodeAudioOnly)
  EVT_CHECKBOX(mainFrame::kIdGenerateHtml, mainFrame::OnGenerateHtmlPage)
  EVT_CHECKBOX(mainFrame::kIdShowVideo, mainFrame::OnShowVideo)
  EVT_CHECKBOX(mainFrame::kIdGraphicToolbar, mainFrame::OnGraphicToolbar)
  EVT_CHECKBOX(mainFrame::kIdManageIIS, mainFrame::OnManageIIS)
  EVT_BUTTON(mainFrame::kIdEncodeButton, mainFrame::OnEncodeButton)
  EVT_MENU(13001, mainFrame::OnRecentSettingsFile)
  EVT_MENU(13002, mainFrame::OnRecentSettingsFile)
  EVT_MENU(13003, mainFrame::OnRecentSettingsFile)
  EVT_MENU(13004, mainFrame::OnRecentSettingsFile)
  EVT_MENU(13005, mainFrame::OnRecentSettingsFile)
  EVT_MENU(13006, mainFrame::OnRecentSettingsFile)
  EVT_MENU(13007, mainFrame::OnRecentSettingsFile)
  EVT_MENU(13008, mainFrame::OnRecentSettingsFile)
  EVT_MENU(13009, mainFrame::OnRecentSettingsFile)
  EVT_MENU(14001, mainFrame::OnRecentBatchFile)
  EVT_MENU(14002, mainFrame::OnRecentBatchFile)
  EVT_MENU(14003, mainFrame::OnRecentBatchFile)
  EVT_MENU(14004, mainFrame::OnRecentBatchFile)
  EVT_MENU(14005, mainFrame::OnRecentBatchFile)
  EVT_MENU(14006, mainFrame::OnRecentBatchFile)
  EVT_MENU(14007, mainFrame::OnRecentBatchFile)
  EVT_MENU(14008, mainFrame::OnRecentBatchFile)
  EVT_MENU(14009, mainFrame::OnRecentBatchFile)
  EVT_GRID_CELL_CHANGED(mainFrame::OnGridCellChanged)
  EVT_MEDIA_LOADED(mainFrame::kIdMediaPreview, mainFrame::OnMediaEvent)
wxEND_EVENT_TABLE()
// clang-format on

// The batch run's view of the window: its rules are the runner's.
class mainFrame::BatchWindow : public BatchRunView {
 public:
  explicit BatchWindow(mainFrame& frame) : m_frame(frame) {}

  wxWindow* window() override { return &m_frame; }
  void setBatchButtonLabel(const wxString& label) override { m_frame.m_encodeBatchButton->SetLabel(label); }
  void setBatchProgress(const wxString& text) override { m_frame.m_batchProgressText->SetLabel(text); }
  void enableBatchMenu(bool enabled) override { m_frame.GetMenuBar()->EnableTop(kMenuEncodeBatch, enabled); }
  void enableMenusForShownPage() override { m_frame.enableMenusForPage(m_frame.m_notebook->GetSelection() == 0); }
  void setBatchRunning(bool running) override { m_frame.holdForBatch(running); }
  void clearBatchSelection() override { m_frame.m_batchGrid->ClearSelection(); }
  void showBatchRow(int row) override {
    m_frame.selectBatchRow(row);
    m_frame.loadSelectedBatchRow();
  }
  bool isEncodingRunning() const override { return m_frame.m_batchEncodingFlag->IsChecked(); }
  bool takeSourcePreview() override {
    wxMenuBar* menuBar = m_frame.GetMenuBar();
    const bool ticked = menuBar->IsChecked(kIdVideoSourcePreview);
    menuBar->Check(kIdVideoSourcePreview, false);
    return ticked;
  }
  void restoreSourcePreview() override { m_frame.GetMenuBar()->Check(kIdVideoSourcePreview, true); }
  bool checkShownJob() override {
    m_frame.bindJobControls(m_frame.jobSettings());
    return m_frame.validateJob(&m_frame) && m_frame.checkStreamProfiles();
  }
  bool encodeShownJob(bool validate) override {
    // A run whose worker could not start has said so; every later row would say it again.
    const std::optional<RunOutcome> outcome = m_frame.encodeShownJob(true, !validate);
    return outcome && *outcome != RunOutcome::kNotStarted;
  }
  void setJobCancel(bool cancel) override { m_frame.setCancelRequested(cancel); }
  bool isJobCancelled() const override { return m_frame.isCancelRequested(); }
  void setBatchSeconds(int seconds) override { m_frame.setBatchSeconds(seconds); }
  int batchSeconds() const override { return m_frame.batchSeconds(); }
  wxString withWebPageProblems(const wxString& report) override { return m_frame.withWebPageProblems(report); }

 private:
  mainFrame& m_frame;
};

mainFrame::mainFrame(AppServices& services)
    : abstractMainFrame(services), m_settingsFiles(services.prompts, services.config) {}

mainFrame::mainFrame(AppServices& services, wxWindow* parent, wxWindowID id, const wxString& caption,
                     const wxPoint& pos, const wxSize& size, long style)
    : abstractMainFrame(services), m_settingsFiles(services.prompts, services.config) {
  setTempDirDialog([this](wxWindow* owner) { showTempDirDialog(owner); });
  Create(parent, id, caption, pos, size, style);
  m_tempDir = getTempDir(this);
}

// Out of line: the batch window's class is complete only here.
mainFrame::~mainFrame() = default;

bool mainFrame::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                       long style) {
  initEngineSupport();
  m_settingsFiles.setRecentChanged([this](ConfigStore::RecentList list) { rebuildRecentMenus(list); });
  wxFrame::Create(parent, id, caption, pos, size, style, "frame");
  SetFont(AppFonts::MainWindow());
  buildControls();
  m_batchWindow = std::make_unique<BatchWindow>(*this);
  m_batchRunner = std::make_unique<BatchRunner>(m_batch, m_services.prompts, *m_batchWindow, *m_runView);
  fixFrameSize();
  Centre(wxBOTH);
  if (showsToolTips()) SetToolTip(_("Framewell, a Brightmoor Works solution"));
  SetIcon(wxICON(framewell_ico));
  // With notification: the page-changed handler switches the menus to the "Video" page.
  m_notebook->SetSelection(1);
  loadRecentFiles(true);
  return true;
}

// ---- Streams table ------------------------------------------------------------------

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
  if (!StreamProfilesFile::Save(StreamProfilesFile::SavePath(m_services.paths), streamRows())) {
    m_services.prompts.ShowError("Error saving <default_streams.xml>:\n", "Error", nullptr);
  }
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

// ---- The audio-only data file ---------------------------------------------------------

void mainFrame::checkAudioOnlySupport() {
  // Looked for among the data the program ships, by its absolute path: the process's
  // current directory stays as it was.
  const wxString path = JobPaths::join(m_services.paths.sharedDataDir(), kAudioOnlyDataName);
  if (wxFileName::FileExists(path)) {
    m_encodeAudioOnly->Enable();
    m_audioOnlyDataPath = path;
    return;
  }
  m_services.prompts.ShowError(
      "Some files are unavailable or corrupted\nAudioOnly feature not available\nReinstall the software", "Error",
      nullptr);
  m_audioOnlyDataPath.clear();
  m_encodeAudioOnly->Disable();
}

void mainFrame::enableMenusForPage(bool batchPage) {
  if (isEncodingRunning()) return;
  wxMenuBar* menuBar = GetMenuBar();
  menuBar->EnableTop(kMenuEncodeBatch, batchPage);
  menuBar->EnableTop(kMenuEncode, !batchPage);
  menuBar->Refresh();
  Refresh();
}

bool mainFrame::isEncodingRunning() const { return m_encodingFlag && m_encodingFlag->IsChecked(); }

// ---- Handlers built here ------------------------------------------------------------

void mainFrame::OnClose(wxCloseEvent& event) {
  // A batch runs on this window for its whole length, also between its rows and during
  // its check, when no encoding runs: it is refused as an encoding is. The window and
  // the run stay; a close that cannot be refused is ignored.
  if (isBatchBusy()) {
    if (event.CanVeto()) event.Veto();
    return;
  }
  unregisterFilterModule();
  Destroy();
}

void mainFrame::OnExit(wxCommandEvent& /*event*/) {
  // Disabled while a run is on; a command that arrives all the same is refused as the
  // close request is.
  if (isBatchBusy()) return;
  unregisterFilterModule();
  Destroy();
}

void mainFrame::OnAbout(wxCommandEvent& /*event*/) {
  auto* about = new About(this, 10022, _("About Framewell"), wxDefaultPosition, wxSize(420, 450),
                          wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
  about->ShowModal();
  about->Destroy();
}

void mainFrame::OnSecretPhrase(wxCommandEvent& /*event*/) { showSecretPhraseDialog(); }

void mainFrame::OnToolSecretPhrase(wxCommandEvent& /*event*/) { showSecretPhraseDialog(); }

void mainFrame::showSecretPhraseDialog() {
  auto* dialog =
      new securityKeyDialog(m_services.prompts, m_services.config, this, 10000, _("Secret Phrase"), wxDefaultPosition,
                            wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
  dialog->ShowModal();
  dialog->Destroy();
}

void mainFrame::OnSecurityFileManager(wxCommandEvent& /*event*/) { showSecurityFileManager(); }

void mainFrame::OnToolSecurityFileManager(wxCommandEvent& /*event*/) { showSecurityFileManager(); }

void mainFrame::showSecurityFileManager() { securityDialog::showModal(m_services.prompts, m_services.config, this); }

// The width and height rule runs after the entry above, which lets the event go on.
void mainFrame::OnStreamsCellChanged(wxGridEvent& event) {
  setModified(true);
  event.Skip();
}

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

// ---- Single encoding --------------------------------------------------------------

void mainFrame::startEncoding() {
  const wxString title = AppIdentity::kProductTitle;
  if (isEncodingRunning()) {
    if (m_services.prompts.AskYesNo(_("Cancel encoding ?"), wxGetTranslation(title), false, this)) {
      setCancelRequested(true);
    }
    return;
  }
  // The batch owns the page between its rows and during its check: no other encoding
  // starts inside its pauses.
  if (isBatchRunning()) return;
  if (!m_services.prompts.AskYesNo(_("Start encoding ?"), wxGetTranslation(title), false, this)) return;

  setCancelRequested(false);
  if (!encodeShownJob(false, false)) return;
  // The input field may have changed while the run was on, when nothing was probed.
  if (m_inputText->GetValue() != probedInput()) {
    probeInputFile();
    if (isAudioOnlySelected()) applyAudioOnlyState();
  }
}

void mainFrame::buildEncodingJob() {
  m_jobFactory = std::make_unique<aeEngineFactory>();
  // The key as the output wants it: the phrase's bytes and a terminating NUL, wiped
  // once the output has its own copy.
  std::vector<char> key;
  if (m_secureVideo->IsChecked()) {
    if (const std::optional<SecretBytes> phrase = readSecretPhrase(m_services.config)) {
      key.assign(phrase->view().begin(), phrase->view().end());
      key.push_back('\0');
    } else {
      m_services.prompts.ShowPlain("Secret phrase is empty - unable to apply security to this video!", this);
    }
  }
  buildJob(*m_jobFactory, key.empty() ? nullptr : key.data());
  if (!key.empty()) explicit_bzero(key.data(), key.size());
}

JobSettings mainFrame::jobSettings() const {
  return JobSettings::fromVideoSettings(videoSettings(), m_audioOnlyDataPath);
}

void mainFrame::setBusyState() {
  wxMenuBar* menuBar = GetMenuBar();
  wxToolBar* toolbar = GetToolBar();
  menuBar->EnableTop(kMenuFile, false);
  for (int id : {kIdMenuEncode, kIdExit, kIdCheckForUpdates, kIdSelectTempPath, kIdSecretPhrase}) {
    menuBar->Enable(id, false);
  }
  for (int id : {kIdToolOpen, kIdToolSave, kIdToolSecretPhrase, kIdEncodeTool, kIdToolCheckForUpdates}) {
    toolbar->EnableTool(id, false);
  }
  menuBar->EnableTop(kMenuEncodeBatch, false);
  menuBar->EnableTop(kMenuEncode, false);
  m_encodingFlag->SetValue(true);
  m_batchEncodingFlag->SetValue(true);
  m_encodeButton->SetLabel("Cancel");
}

void mainFrame::setIdleState() {
  wxMenuBar* menuBar = GetMenuBar();
  wxToolBar* toolbar = GetToolBar();
  menuBar->EnableTop(kMenuFile, true);
  for (int id : {kIdMenuEncode, kIdExit, kIdCheckForUpdates, kIdSelectTempPath}) menuBar->Enable(id, true);
  m_runView->setStatusRed(false);
  m_runView->setStatus(_("0 Stream(s) : Done 0 %"));
  m_runView->setGauge(0);
  m_encodingFlag->SetValue(false);
  m_encodeButton->SetLabel(_("Encode"));
  m_runView->setElapsed("00:00:00");
  m_runView->setRemaining("00:00:00");
  m_batchEncodingFlag->SetValue(false);
  m_encodeBatchButton->SetLabel(_("Encode"));
  m_runView->setBatchGauge(0);
  menuBar->Enable(kIdSecretPhrase, true);
  for (int id : {kIdToolOpen, kIdToolSave, kIdToolSecretPhrase, kIdEncodeTool, kIdToolCheckForUpdates}) {
    toolbar->EnableTool(id, true);
  }
  const int page = m_notebook->GetSelection();
  if (page == 0) menuBar->EnableTop(kMenuEncodeBatch, true);
  if (page == 1) menuBar->EnableTop(kMenuEncode, true);
  // Between the rows of a batch the batch still holds the window.
  if (isBatchRunning()) holdForBatch(true);
}

void mainFrame::probeInputFile() {
  m_encodeAudioOnly->SetValue(false);
  const wxString input = m_inputText->GetValue();
  if (!wxFileName::FileExists(input)) return;
  m_sourceWidth->ChangeValue("0");
  m_sourceHeight->ChangeValue("0");
  m_sourceDuration->ChangeValue("0:0");
  // Nothing of the previous file may stay beside the new one's values.
  m_sourceFps->ChangeValue(wxEmptyString);
  m_sourceChannels->ChangeValue(wxEmptyString);
  m_sourceSampleRate->ChangeValue(wxEmptyString);
  Refresh();
  Update();

  const bool audioOnlyUsable = m_encodeAudioOnly->IsShown() && m_encodeAudioOnly->IsThisEnabled();
  const std::optional<ProbeReport> report = probeInput(input, audioOnlyUsable, this);
  if (!report) return;
  m_sourceWidth->ChangeValue(report->width);
  m_sourceHeight->ChangeValue(report->height);
  m_sourceDuration->ChangeValue(report->duration);
  m_sourceFps->ChangeValue(report->frameRate);
  m_sourceChannels->ChangeValue(report->channels);
  m_sourceSampleRate->ChangeValue(report->sampleRate);

  const bool encodable = report->outcome.encodable;
  m_encodeAudioOnly->SetValue(report->outcome.audioOnlyTicked);
  m_encodeButton->Enable(encodable);
  m_encodeBatchButton->Enable(encodable);
  // A file that can be encoded makes the tool usable again after one that could not.
  GetToolBar()->EnableTool(kIdEncodeTool, encodable);

  // A file that cannot be encoded is not shown, and neither is the file before it: the
  // preview shows what "Input" names or nothing.
  if (GetMenuBar()->IsChecked(kIdVideoSourcePreview) && encodable) {
    m_mediaPreview.loadAndPlay(input);
  } else {
    m_mediaPreview.clear();
  }
}

void mainFrame::showTempDirDialog(wxWindow* parent) {
  auto* dialog = new tmpFileRootDialog(m_services.prompts, m_services.config, parent, 10085,
                                       _("Temporary files directory"), wxDefaultPosition, wxSize(630, 150),
                                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
  dialog->ShowModal();
  dialog->Destroy();
}

void mainFrame::OnToolEncode(wxCommandEvent& /*event*/) {
  const int page = m_notebook->GetSelection();
  if (page == 1) startEncoding();
  if (page == 0) runBatch();
}

void mainFrame::OnMenuEncode(wxCommandEvent& /*event*/) { startEncoding(); }

void mainFrame::OnEncodeButton(wxCommandEvent& /*event*/) { startEncoding(); }

void mainFrame::OnSelectTempPath(wxCommandEvent& /*event*/) { chooseTempDir(this); }

void mainFrame::OnInputChanged(wxCommandEvent& /*event*/) {
  // A run keeps the job it was built with; the new input is probed once the run is over.
  if (!isEncodingRunning()) {
    probeInputFile();
    if (isAudioOnlySelected()) applyAudioOnlyState();
  }
  // The rows of a running batch stay as they are; the batch itself shows each row here.
  if (m_batch.batchMode() && !isBatchRunning()) updateBatchRowPath();
  setModified(true);
}

void mainFrame::OnBrowseInput(wxCommandEvent& /*event*/) {
  wxString input = m_inputText->GetValue();
  wxString output = m_outputText->GetValue();
  if (!chooseInputFile(input, output, this)) return;
  m_inputText->SetValue(input);
  m_outputText->SetValue(output);
}

void mainFrame::OnBrowseOutput(wxCommandEvent& /*event*/) {
  wxString output = m_outputText->GetValue();
  chooseOutputFile(output, this);
  if (output != m_outputText->GetValue()) m_outputText->SetValue(output);
}

// ---- Settings files ------------------------------------------------------------------

namespace {

const char kBatchModeWarning[] =
    "Batch mode is active and you are saving a single XML video setting\nPay attention to XML file name.";

// A menu label shows a path as it is: "&" would otherwise mark a mnemonic and a tab start
// an accelerator.
wxString RecentLabel(int n, const wxString& path) {
  wxString shown = wxControl::EscapeMnemonics(path);
  shown.Replace("\t", " ");
  return wxString::Format("%d. ", n) + shown;
}

}  // namespace

VideoSettings mainFrame::videoSettings() const {
  VideoSettings s;
  s.input = m_inputText->GetValue();
  s.output = m_outputText->GetValue();
  s.start = m_startTime->GetValue();
  s.end = m_endTime->GetValue();
  s.cropTop = m_cropTop->GetValue();
  s.cropRight = m_cropRight->GetValue();
  s.cropBottom = m_cropBottom->GetValue();
  s.cropLeft = m_cropLeft->GetValue();
  s.deinterlace = m_deinterlace->IsChecked();
  s.audioOnly = m_encodeAudioOnly->IsChecked();
  s.keepAspect = m_maintainAspectRatio->IsChecked();
  s.keepSourceSize = m_maintainSourceDimension->IsChecked();
  s.generateHtml = m_generateHtml->IsChecked();
  s.showVideo = m_showVideo->IsChecked();
  s.graphicToolbar = m_graphicToolbar->IsChecked();
  s.secureVideo = m_secureVideo->IsChecked();
  s.manageIIS = m_manageIIS->IsChecked();
  s.audioGain = m_audioGain->GetValue();
  s.expireEnabled = m_enableExpireDate->IsChecked();
  s.expireDate = m_expireDate->GetValue();
  s.streams = streamRows();
  return s;
}

XmlTreeNode mainFrame::buildVideoSettingsElements(const XmlTreeNode& root) const {
  VideoSettingsFile::buildElements(root, videoSettings());
  return root;
}

wxString mainFrame::getExpireDateText() const { return VideoSettingsFile::expireDateText(m_expireDate->GetValue()); }

void mainFrame::clearStreamsGrid() {
  setStreamRows(StreamsTable::Rows());
  setStreamsColumnAttr(streamProfile::kEncode, false);
}

void mainFrame::applyVideoSettings(const XmlTreeDocument& document) {
  if (!VideoSettingsFile::isSettingsDocument(document)) return;
  VideoSettings s = VideoSettingsFile::read(document.GetRoot());
  VideoSettingsFile::normalizeLoaded(s);
  clearStreamsGrid();

  // As if typed: the input is probed, and every field marks the page as changed.
  m_inputText->SetValue(s.input);
  m_outputText->SetValue(s.output);
  m_startTime->SetValue(s.start);
  m_endTime->SetValue(s.end);
  m_cropBottom->SetValue(s.cropBottom);
  m_cropLeft->SetValue(s.cropLeft);
  m_cropRight->SetValue(s.cropRight);
  m_cropTop->SetValue(s.cropTop);

  // Check boxes, the slider, the date and the cells are set without their handlers.
  m_deinterlace->SetValue(s.deinterlace);
  // Without the audio-only data the box stays disabled, and as the probe left it.
  if (m_encodeAudioOnly->IsThisEnabled()) m_encodeAudioOnly->SetValue(s.audioOnly);
  m_generateHtml->SetValue(s.generateHtml);
  m_showVideo->SetValue(s.showVideo);
  m_graphicToolbar->SetValue(s.graphicToolbar);
  m_showVideo->Enable(s.generateHtml);
  m_graphicToolbar->Enable(s.generateHtml);
  m_manageIIS->SetValue(s.manageIIS);
  setMediaExtension(VideoSettingsFile::mediaExtension(s.manageIIS));
  m_secureVideo->SetValue(s.secureVideo);
  m_enableExpireDate->Enable(s.secureVideo);
  m_audioGain->SetValue(s.audioGain);
  m_enableExpireDate->SetValue(s.expireEnabled);
  if (s.expireEnabled) m_expireDate->SetValue(s.expireDate);
  m_expireDate->Enable(s.expireEnabled);
  setStreamRows(s.streams);

  showInterlockState(interlockState(),
                     VideoSettingsFile::interlockState(m_encodeAudioOnly->IsChecked(), s.keepAspect, s.keepSourceSize));
  Refresh();
}

SettingsFileFlow::Writer mainFrame::videoSettingsWriter() const {
  return [settings = videoSettings()](const wxString& file) { return VideoSettingsFile::save(file, settings); };
}

SettingsFileFlow::Writer mainFrame::batchSettingsWriter() const {
  return [this](const wxString& file) { return BatchSettingsFile::save(file, m_batch.rowDocuments()); };
}

void mainFrame::loadVideoSettings(const wxString& path) {
  // The file is read and checked whole before the page changes at all.
  const std::optional<XmlTreeDocument> document = m_settingsFiles.readVideoSettings(path, this);
  if (!document) return;
  applyVideoSettings(*document);
  setModified(true);
}

bool mainFrame::writeVideoSettingsFile(const wxString& path) {
  return m_settingsFiles.write(SettingsFileFlow::Kind::kVideoSettings, path, videoSettingsWriter());
}

void mainFrame::warnIfBatchMode() {
  if (m_batch.batchMode()) m_services.prompts.ShowWarning(kBatchModeWarning, AppIdentity::kProductTitle, this);
}

void mainFrame::saveVideoSettings() {
  warnIfBatchMode();
  m_settingsFiles.save(SettingsFileFlow::Kind::kVideoSettings, m_outputText->GetValue(), videoSettingsWriter(), this);
}

void mainFrame::saveVideoSettingsAs() {
  warnIfBatchMode();
  m_settingsFiles.saveAs(SettingsFileFlow::Kind::kVideoSettings, m_outputText->GetValue(), videoSettingsWriter(), this);
}

void mainFrame::loadBatchSettings(const wxString& path) {
  // The rows of a run or of its check stay as they are until it ends.
  if (isBatchBusy()) return;
  // The whole file is read and checked before the batch held now is touched.
  const std::optional<std::vector<BatchSettingsFile::Row>> rows = m_settingsFiles.readBatchSettings(path, this);
  if (!rows) return;
  m_batch.setBatchMode(true);
  std::vector<XmlTreeDocument> documents;
  for (const BatchSettingsFile::Row& row : *rows) documents.push_back(row.document);
  m_batch.replaceAll(std::move(documents));
  // No row of the new list is selected; the row to come back to stays remembered.
  m_batchGrid->ClearSelection();
  if (!showBatchRows()) m_services.prompts.ShowPlain("Impossible to add new video file", nullptr);
}

bool mainFrame::writeBatchSettingsFile(const wxString& path) {
  return m_settingsFiles.write(SettingsFileFlow::Kind::kBatchSettings, path, batchSettingsWriter());
}

void mainFrame::saveBatchSettings() {
  m_settingsFiles.save(SettingsFileFlow::Kind::kBatchSettings, m_outputText->GetValue(), batchSettingsWriter(), this);
}

void mainFrame::saveBatchSettingsAs() {
  m_settingsFiles.saveAs(SettingsFileFlow::Kind::kBatchSettings, m_outputText->GetValue(), batchSettingsWriter(), this);
}

// ---- Recent-file lists --------------------------------------------------------------

void mainFrame::addRecentFile(ConfigStore::RecentList list, const wxString& path) {
  m_settingsFiles.addRecentFile(list, path);
}

void mainFrame::loadRecentFiles(bool /*firstBuild*/) {
  // Items already there are replaced, so a first build needs no flag of its own.
  rebuildRecentMenus(m_notebook->GetSelection() == 0 ? ConfigStore::RecentList::kBatchFiles
                                                     : ConfigStore::RecentList::kSettingsFiles);
}

void mainFrame::rebuildRecentMenus(ConfigStore::RecentList list) {
  const bool settings = list == ConfigStore::RecentList::kSettingsFiles;
  wxMenu* menu = settings ? m_encodeMenu : m_encodeBatchMenu;
  const int base = settings ? kIdRecentSettingsFirst - 1 : kIdRecentBatchFirst - 1;
  for (int n = 1; n <= recentList::kSlots; ++n) {
    if (menu->FindItem(base + n)) menu->Destroy(base + n);
  }
  const std::vector<wxString> paths = recentList::entries(m_services.config, list);
  for (size_t i = 0; i < paths.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    menu->Append(base + n, RecentLabel(n, paths[i]), wxEmptyString, wxITEM_NORMAL);
  }
}

void mainFrame::OnRecentSettingsFile(wxCommandEvent& event) {
  const int n = event.GetId() - (kIdRecentSettingsFirst - 1);
  loadVideoSettings(m_services.config.RecentFile(ConfigStore::RecentList::kSettingsFiles, n));
}

void mainFrame::OnRecentBatchFile(wxCommandEvent& event) {
  const int n = event.GetId() - (kIdRecentBatchFirst - 1);
  loadBatchSettings(m_services.config.RecentFile(ConfigStore::RecentList::kBatchFiles, n));
}

// ---- Batch list ---------------------------------------------------------------------

namespace {

const char kNoRowSelected[] =
    "NESSUNA RIGA SELEZIONATA \n\n le modifiche qui apportate non verrano considerate al fine delle impostazioni "
    "dell'encoding in batch dei file\n ";

}  // namespace

int mainFrame::getBatchRowCount() const { return m_batchGrid->GetNumberRows(); }

bool mainFrame::showBatchRows() {
  const int rows = m_batch.rowCount();
  const int shown = m_batchGrid->GetNumberRows();
  if (shown > rows) m_batchGrid->DeleteRows(rows, shown - rows);
  const bool all = shown >= rows || m_batchGrid->AppendRows(rows - shown);
  for (int row = 0; row < std::min(rows, m_batchGrid->GetNumberRows()); ++row) {
    m_batchGrid->SetCellValue(row, 0, m_batch.rowPath(row));
  }
  m_batchGrid->ForceRefresh();
  return all;
}

int mainFrame::selectedListRow() const {
  const wxArrayInt rows = m_batchGrid->GetSelectedRows();
  int first = -1;
  for (int row : rows) {
    if (row >= 0 && row < m_batchGrid->GetNumberRows() && (first < 0 || row < first)) first = row;
  }
  return first;
}

int mainFrame::selectedDocumentRow() const {
  const int row = selectedListRow();
  return m_batch.hasRow(row) ? row : -1;
}

void mainFrame::selectBatchRow(int row) {
  m_batchGrid->ClearSelection();
  m_batchGrid->SelectRow(row);
  m_batchGrid->MakeCellVisible(row, 0);
  m_batch.setSelectedRow(row);
}

bool mainFrame::isBatchRunning() const { return m_batch.batchRunning() || m_batch.checkRunning(); }

bool mainFrame::isBatchBusy() const { return isBatchRunning() || isEncodingRunning(); }

void mainFrame::holdForBatch(bool held) {
  wxMenuBar* menuBar = GetMenuBar();
  menuBar->EnableTop(kMenuFile, !held);
  for (int id : {kIdExit, kIdCheckForUpdates, kIdMenuEncode}) menuBar->Enable(id, !held);
  GetToolBar()->EnableTool(kIdToolCheckForUpdates, !held);
}

void mainFrame::addBatchVideo() {
  m_batchGrid->ClearSelection();
  wxString input = m_inputText->GetValue();
  wxString output = m_outputText->GetValue();
  if (!chooseInputFile(input, output, this)) return;
  // No row is selected: the input's change handler writes no row's path.
  m_inputText->SetValue(input);
  m_outputText->SetValue(output);

  m_batch.setBatchMode(true);
  m_batchGrid->ClearSelection();
  loadDefaultStreams();
  resetVideoControls();
  const int n = m_batch.rowCount();
  m_batch.appendRow(VideoSettingsFile::createDocument(videoSettings()));
  if (!showBatchRows()) {
    // A row the list cannot show is no row: rows and list stay in step.
    m_services.prompts.ShowPlain("Impossible to add new video file", nullptr);
    m_batch.removeRow(n);
    showBatchRows();
    return;
  }
  selectBatchRow(n);
  m_rowSettingsAsShown = videoSettings();
}

void mainFrame::removeBatchVideos() {
  for (int row = m_batchGrid->GetNumberRows() - 1; row >= 0; --row) {
    if (!m_batchGrid->IsInSelection(row, 0)) continue;
    if (!m_batch.removeRow(row)) m_services.prompts.ShowPlain("Impossible to remove video file", nullptr);
  }
  m_batchGrid->ClearSelection();
  showBatchRows();
  m_rowSettingsAsShown.reset();
  if (m_batchGrid->GetNumberRows() > 0) {
    selectBatchRow(0);
  } else {
    m_batch.setBatchMode(false);
  }
}

void mainFrame::resetVideoControls() {
  for (wxTextCtrl* field : {m_startTime, m_endTime, m_cropTop, m_cropRight, m_cropLeft, m_cropBottom}) {
    field->SetValue("0");
  }
  m_enableExpireDate->SetValue(false);
  m_expireDate->Disable();
  for (wxCheckBox* box : {m_maintainSourceDimension, m_deinterlace, m_showVideo, m_graphicToolbar, m_secureVideo}) {
    box->SetValue(false);
  }
  // An unsecured video has no expiry to enable.
  m_enableExpireDate->Disable();
  applyAspectRatioState();
  applyAudioOnlyState();
}

void mainFrame::loadSelectedBatchRow() {
  const int row = selectedDocumentRow();
  if (row < 0) {
    m_services.prompts.ShowPlain(kNoRowSelected, nullptr);
    setModified(false);
    m_rowSettingsAsShown.reset();
    return;
  }
  applyVideoSettings(m_batch.rowDocument(row));
  Refresh();
  Update();
  // What a row shows is no edit of it: only changes made from now on are stored back.
  setModified(false);
  m_rowSettingsAsShown = videoSettings();
}

void mainFrame::storeBatchRowSettings() {
  const int row = selectedDocumentRow();
  if (row < 0) return;
  const VideoSettings shown = videoSettings();
  m_batch.replaceRow(row, VideoSettingsFile::createDocument(shown));
  m_rowSettingsAsShown = shown;
}

void mainFrame::updateBatchRowPath() {
  const int row = selectedListRow();
  if (m_batch.setRowPath(row, m_inputText->GetValue())) m_batchGrid->SetCellValue(row, 0, m_batch.rowPath(row));
}

void mainFrame::OnBatchRowSelected(wxGridRangeSelectEvent& event) {
  // Only a selection is remembered; clearing one leaves the row to come back to.
  if (event.Selecting()) m_batch.setSelectedRow(event.GetTopRow());
  event.Skip();
}

void mainFrame::OnBatchCellChanged(wxGridEvent& event) { event.Skip(); }

void mainFrame::OnPageChanging(wxBookCtrlEvent& event) {
  if (m_batch.batchMode() && selectedListRow() < 0) {
    const int row = m_batch.selectedRow();
    if (row < m_batchGrid->GetNumberRows()) m_batchGrid->SelectRow(row, false);
  }
  event.Skip();
}

void mainFrame::OnPageChanged(wxBookCtrlEvent& event) {
  const int page = event.GetSelection();
  // While a run or its check is on, they own the page's contents: the page only changes.
  const bool busy = isBatchBusy();
  if (page == 0) {
    enableMenusForPage(true);
    if (m_batch.batchMode() && !busy) {
      // A control without a change handler (such as "Deinterlace") is an edit too.
      const bool edited = isModified() || (m_rowSettingsAsShown && *m_rowSettingsAsShown != videoSettings());
      if (edited) storeBatchRowSettings();
      setModified(false);
    }
  }
  if (page == 1) {
    if (m_batch.batchMode() && !busy) loadSelectedBatchRow();
    enableMenusForPage(false);
  }
}

void mainFrame::OnAddVideo(wxCommandEvent& /*event*/) {
  if (!isBatchBusy()) addBatchVideo();
}

void mainFrame::OnRemoveVideo(wxCommandEvent& /*event*/) {
  if (!isBatchBusy()) removeBatchVideos();
}

// ---- Batch run ----------------------------------------------------------------------

bool mainFrame::checkStreamProfiles() {
  if (hasStreamProfiles()) return true;
  m_services.prompts.ShowPlain(_("No stream selected"), this);
  return false;
}

std::optional<abstractMainFrame::RunOutcome> mainFrame::encodeShownJob(bool batch, bool skipValidation) {
  bindJobControls(jobSettings());
  bindProgressControls(*m_runView);
  if (!waitAndValidate(skipValidation, this) || !checkStreamProfiles()) return std::nullopt;
  setBusyState();
  buildEncodingJob();
  const RunOutcome outcome =
      runJob(batch, m_generateHtml->IsChecked(), m_graphicToolbar->IsChecked(), m_showVideo->IsChecked(), this);
  m_jobFactory.reset();
  setIdleState();
  return outcome;
}

bool mainFrame::checkBatchFiles() { return m_batchRunner->checkBatchFiles(); }

bool mainFrame::checkBatchOutputs() { return m_batchRunner->checkBatchOutputs(); }

void mainFrame::runBatch() { m_batchRunner->runBatch(); }

void mainFrame::OnEncodeBatchButton(wxCommandEvent& /*event*/) {
  // During the per-file check the button asks the check to stop after its current row.
  if (m_batch.checkRunning()) {
    m_batch.setCheckRunning(false);
    return;
  }
  runBatch();
}

// The table's second entry for the "Encode Batch" command, after the one that handles it.
void mainFrame::OnMenuEncodeBatch(wxCommandEvent& event) { OnEncodeBatchButton(event); }

// ---- Commands of the settings files and the Video page's change handlers --------------

void mainFrame::OnToolOpen(wxCommandEvent& /*event*/) {
  const int page = m_notebook->GetSelection();
  if (page == 1) loadVideoSettings(wxString());
  if (page == 0) loadBatchSettings(wxString());
}

void mainFrame::OnToolSave(wxCommandEvent& /*event*/) {
  const int page = m_notebook->GetSelection();
  if (page == 1) saveVideoSettings();
  if (page == 0) saveBatchSettings();
}

void mainFrame::OnLoadSettings(wxCommandEvent& /*event*/) { loadVideoSettings(wxString()); }
void mainFrame::OnSaveSettings(wxCommandEvent& /*event*/) { saveVideoSettings(); }
void mainFrame::OnSaveSettingsAs(wxCommandEvent& /*event*/) { saveVideoSettingsAs(); }
void mainFrame::OnLoadBatchSettings(wxCommandEvent& /*event*/) { loadBatchSettings(wxString()); }
void mainFrame::OnSaveBatchSettings(wxCommandEvent& /*event*/) { saveBatchSettings(); }
void mainFrame::OnSaveBatchSettingsAs(wxCommandEvent& /*event*/) { saveBatchSettingsAs(); }

void mainFrame::OnOutputChanged(wxCommandEvent& event) {
  setModified(true);
  event.Skip();
}

void mainFrame::OnStartTimeChanged(wxCommandEvent& event) {
  setModified(true);
  event.Skip();
}

void mainFrame::OnEndTimeChanged(wxCommandEvent& event) {
  setModified(true);
  event.Skip();
}

void mainFrame::OnCropTopChanged(wxCommandEvent& event) {
  setModified(true);
  event.Skip();
}

void mainFrame::OnCropRightChanged(wxCommandEvent& event) {
  setModified(true);
  event.Skip();
}

void mainFrame::OnCropLeftChanged(wxCommandEvent& event) {
  setModified(true);
  event.Skip();
}

void mainFrame::OnCropBottomChanged(wxCommandEvent& event) {
  setModified(true);
  event.Skip();
}

void mainFrame::OnAudioGainChanged(wxCommandEvent& event) {
  setModified(true);
  event.Skip();
}

void mainFrame::OnExpireDateChanged(wxDateEvent& event) {
  setModified(true);
  event.Skip();
}

// ---- Page options, the preview, web links, updates, the web-server extension --------

void mainFrame::OnGenerateHtmlPage(wxCommandEvent& /*event*/) {
  const bool ticked = m_generateHtml->IsChecked();
  if (!ticked) {
    m_showVideo->SetValue(false);
    m_graphicToolbar->SetValue(false);
  }
  m_showVideo->Enable(ticked);
  m_graphicToolbar->Enable(ticked);
}

void mainFrame::OnSecureVideo(wxCommandEvent& /*event*/) {
  const bool ticked = m_secureVideo->IsChecked();
  if (!ticked) {
    m_enableExpireDate->SetValue(false);
    m_expireDate->Disable();
  }
  m_enableExpireDate->Enable(ticked);
}

void mainFrame::OnEnableExpireDate(wxCommandEvent& /*event*/) { m_expireDate->Enable(m_enableExpireDate->IsChecked()); }

// Set as if typed: the field's own change handler runs.
void mainFrame::OnSetStartTime(wxCommandEvent& /*event*/) {
  m_startTime->SetValue(MediaPreview::wholeSecondsText(m_mediaPreview.positionMs()));
}

void mainFrame::OnSetEndTime(wxCommandEvent& /*event*/) {
  m_endTime->SetValue(MediaPreview::wholeSecondsText(m_mediaPreview.positionMs()));
}

void mainFrame::OnVideoSourcePreview(wxCommandEvent& /*event*/) {
  // Unticking leaves the preview as it is.
  if (!GetMenuBar()->IsChecked(kIdVideoSourcePreview)) return;
  const wxString input = m_inputText->GetValue();
  if (wxFileName::FileExists(input)) m_mediaPreview.loadAndPlay(input);
}

void mainFrame::OnMediaEvent(wxMediaEvent& /*event*/) { m_mediaPreview.stop(); }

void mainFrame::openWebLink(const wxString& url) {
  // Told as a failed start of the updater is: a command that does nothing says why.
  if (!utils().openUrlInBrowser(url)) {
    m_services.prompts.ShowError(_("Unable to start the web browser:") + "\n" + url, "Error", nullptr);
  }
}

void mainFrame::OnVisitWebSite(wxCommandEvent& /*event*/) { openWebLink(AppLinks::getHomeUrl()); }

void mainFrame::OnOnlineHelp(wxCommandEvent& /*event*/) { openWebLink(AppLinks::getSupportUrl()); }

void mainFrame::OnToolHelp(wxCommandEvent& /*event*/) { openWebLink(AppLinks::getSupportUrl()); }

void mainFrame::OnCheckForUpdates(wxCommandEvent& /*event*/) { askUpdateCheck(); }

void mainFrame::OnToolCheckForUpdates(wxCommandEvent& /*event*/) { askUpdateCheck(); }

void mainFrame::askUpdateCheck() {
  // Its Yes closes the window, which a run refuses: it is not asked then.
  if (isBatchBusy()) return;
  AppLinks(m_services.prompts, m_services.config, m_services.paths.programDir()).askUpdateCheck([this] {
    Close(true);
  });
}

void mainFrame::OnManageIIS(wxCommandEvent& /*event*/) { chooseWebExtension(m_outputText, m_manageIIS, this); }

void mainFrame::chooseWebExtension(wxTextCtrl* output, wxCheckBox* box, wxWindow* parent) {
  auto* dialog =
      new iisManager(m_services.browser, parent, 10085, _("IIS Manager"), wxDefaultPosition, wxSize(650, 100),
                     wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, box, "fwf");
  dialog->ShowModal();
  // A dialog that ended without Ok or Cancel chose nothing: that is its Cancel, never
  // an empty extension.
  if (dialog->getExtension().empty()) dialog->applyCancel();
  setMediaExtension(dialog->getExtension());
  const wxString path = output->GetValue();
  if (!path.empty()) output->SetValue(JobPaths::replaceExtension(path, mediaExtension()));
  box->SetValue(dialog->getResult());
  dialog->Destroy();
}

// ---- Handlers not built yet: they do nothing, or only let the event go on -----------

void mainFrame::OnShowVideo(wxCommandEvent& event) { event.Skip(); }
void mainFrame::OnGraphicToolbar(wxCommandEvent& event) { event.Skip(); }
