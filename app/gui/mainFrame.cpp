#include "app/gui/mainFrame.h"

#include "app/core/AppIdentity.h"
#include "app/core/AppLinks.h"
#include "app/core/AppPaths.h"
#include "app/core/BatchSettingsFile.h"
#include "app/core/JobPaths.h"
#include "app/core/JobSettings.h"
#include "app/core/VideoSettingsFile.h"
#include "app/core/recentList.h"
#include "app/gui/About.h"
#include "app/gui/AppFonts.h"
#include "app/gui/WxJobRunView.h"
#include "app/gui/iisManager.h"
#include "app/gui/tmpFileRootDialog.h"
#include "engine/aeEngineFactory.h"
#include "frameWellCommon/desktop/ConfigStore.h"
#include "frameWellCommon/desktop/UserPrompts.h"
#include "frameWellCommon/windows/WindowPlacement.h"
#include "security/SecurityKey.h"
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

#include <iterator>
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

// The batch page, its list and its run as the plain classes see the window: their rules
// are the batch list's and the runner's.
class mainFrame::BatchWindow : public BatchRunView, public BatchListView {
 public:
  // Usable before the controls exist, as long as nothing is asked of the list.
  explicit BatchWindow(mainFrame& frame) : m_frame(frame) {}

  // ---- BatchRunView
  wxWindow* window() override { return &m_frame; }
  void setBatchButtonLabel(const wxString& label) override { m_frame.m_encodeBatchButton->SetLabel(label); }
  void setBatchProgress(const wxString& text) override { m_frame.m_batchProgressText->SetLabel(text); }
  void enableBatchMenu(bool enabled) override { m_frame.GetMenuBar()->EnableTop(kMenuEncodeBatch, enabled); }
  void enableMenusForShownPage() override { m_frame.enableMenusForPage(m_frame.m_notebook->GetSelection() == 0); }
  void setBatchRunning(bool running) override { m_frame.holdForBatch(running); }
  void clearBatchSelection() override { list().ClearSelection(); }
  void showBatchRow(int row) override {
    m_frame.m_batchList->selectRow(row);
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

  // ---- BatchListView
  int listRowCount() const override { return list().GetNumberRows(); }
  bool appendListRows(int count) override { return list().AppendRows(count); }
  void deleteListRows(int first, int count) override { list().DeleteRows(first, count); }
  void setListRowText(int row, const wxString& text) override { list().SetCellValue(row, 0, text); }
  void refreshList() override { list().ForceRefresh(); }
  std::vector<int> selectedListRows() const override {
    const wxArrayInt rows = list().GetSelectedRows();
    return std::vector<int>(rows.begin(), rows.end());
  }
  bool isListRowInSelection(int row) const override { return list().IsInSelection(row, 0); }
  void clearListSelection() override { list().ClearSelection(); }
  void selectListRow(int row) override { list().SelectRow(row); }
  void scrollToListRow(int row) override { list().MakeCellVisible(row, 0); }
  VideoSettings pageSettings() const override { return m_frame.videoSettings(); }
  void showOnPage(const XmlTreeDocument& document) override {
    m_frame.applyVideoSettings(document);
    m_frame.Refresh();
    m_frame.Update();
  }

 private:
  wxGrid& list() const { return *m_frame.m_batchGrid; }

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
  m_designedSize = size;
  SetFont(AppFonts::MainWindow());
  // Before the controls: adding the pages already runs the page handlers.
  m_batchWindow = std::make_unique<BatchWindow>(*this);
  m_batchList = std::make_unique<BatchList>(m_batch, m_services.prompts, *m_batchWindow);
  buildControls();
  m_batchRunner = std::make_unique<BatchRunner>(m_batch, m_services.prompts, *m_batchWindow, *m_runView);
  fixFrameSize();
  WindowPlacement::CentreWhenShown(*this, [this] { fitShownFrameToPages(); });
  if (showsToolTips()) SetToolTip(_("Framewell, a Brightmoor Works solution"));
  SetIcon(wxICON(framewell_ico));
  // With notification: the page-changed handler switches the menus to the "Video" page.
  m_notebook->SetSelection(1);
  loadRecentFiles(true);
  return true;
}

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
  std::optional<SecretBytes> key;
  if (m_secureVideo->IsChecked()) {
    key = securityKeyFromStoredPhrase(m_services.config);
    if (!key) m_services.prompts.ShowPlain("Secret phrase is empty - unable to apply security to this video!", this);
  }
  buildJob(*m_jobFactory, key ? reinterpret_cast<const char*>(key->data()) : nullptr);
}

JobSettings mainFrame::jobSettings() const {
  return JobSettings::fromVideoSettings(videoSettings(), m_audioOnlyDataPath);
}

namespace {

// Where the window has each command a run takes away.
struct RunCommandControl {
  enum class Kind { kTopMenu, kMenuItem, kTool };
  RunCommands::Command command;
  Kind kind;
  int id;
};

using Control = RunCommandControl::Kind;
const RunCommandControl kRunCommandControls[] = {
    {RunCommands::kFileMenu, Control::kTopMenu, mainFrame::kMenuFile},
    {RunCommands::kEncodeBatchMenu, Control::kTopMenu, mainFrame::kMenuEncodeBatch},
    {RunCommands::kEncodeMenu, Control::kTopMenu, mainFrame::kMenuEncode},
    {RunCommands::kEncodeItem, Control::kMenuItem, mainFrame::kIdMenuEncode},
    {RunCommands::kExitItem, Control::kMenuItem, mainFrame::kIdExit},
    {RunCommands::kUpdateItem, Control::kMenuItem, mainFrame::kIdCheckForUpdates},
    {RunCommands::kTempDirItem, Control::kMenuItem, mainFrame::kIdSelectTempPath},
    {RunCommands::kSecretPhraseItem, Control::kMenuItem, mainFrame::kIdSecretPhrase},
    {RunCommands::kOpenTool, Control::kTool, mainFrame::kIdToolOpen},
    {RunCommands::kSaveTool, Control::kTool, mainFrame::kIdToolSave},
    {RunCommands::kSecretPhraseTool, Control::kTool, mainFrame::kIdToolSecretPhrase},
    {RunCommands::kEncodeTool, Control::kTool, mainFrame::kIdEncodeTool},
    {RunCommands::kUpdateTool, Control::kTool, mainFrame::kIdToolCheckForUpdates},
};
static_assert(std::size(kRunCommandControls) == RunCommands::kCommandCount, "every command has its control");

}  // namespace

void mainFrame::enableRunCommands(const RunCommands::Moment& now, bool heldByBatchOnly) {
  wxMenuBar* menuBar = GetMenuBar();
  wxToolBar* toolbar = GetToolBar();
  for (const RunCommandControl& control : kRunCommandControls) {
    if (heldByBatchOnly && !RunCommands::isHeldByBatch(control.command)) continue;
    const bool enabled = RunCommands::isEnabled(control.command, now);
    switch (control.kind) {
      case Control::kTopMenu: menuBar->EnableTop(control.id, enabled); break;
      case Control::kMenuItem: menuBar->Enable(control.id, enabled); break;
      case Control::kTool: toolbar->EnableTool(control.id, enabled); break;
    }
  }
}

void mainFrame::setBusyState() {
  enableRunCommands({true, isBatchRunning(), m_notebook->GetSelection() == 0}, false);
  m_encodingFlag->SetValue(true);
  m_batchEncodingFlag->SetValue(true);
  m_encodeButton->SetLabel("Cancel");
}

void mainFrame::setIdleState() {
  // Between the rows of a batch the batch still holds the window.
  enableRunCommands({false, isBatchRunning(), m_notebook->GetSelection() == 0}, false);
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
}

void mainFrame::probeInputFile() {
  m_encodeAudioOnly->SetValue(false);
  const wxString input = m_inputText->GetValue();
  // The preview shows what "Input" names or nothing: no file, no preview.
  if (!wxFileName::FileExists(input)) {
    m_mediaPreview.clear();
    return;
  }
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
  if (!report) {
    m_mediaPreview.clear();
    return;
  }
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
  showVideoOptions(VideoOptionInterlocks::loaded(s));
  if (s.expireEnabled) m_expireDate->SetValue(s.expireDate);
  m_manageIIS->SetValue(s.manageIIS);
  setMediaExtension(VideoSettingsFile::mediaExtension(s.manageIIS));
  m_audioGain->SetValue(s.audioGain);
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
  std::vector<XmlTreeDocument> documents;
  for (const BatchSettingsFile::Row& row : *rows) documents.push_back(row.document);
  m_batchList->replaceRows(std::move(documents));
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

int mainFrame::getBatchRowCount() const { return m_batchGrid->GetNumberRows(); }

bool mainFrame::isBatchRunning() const { return m_batch.batchRunning() || m_batch.checkRunning(); }

bool mainFrame::isBatchBusy() const { return isBatchRunning() || isEncodingRunning(); }

void mainFrame::holdForBatch(bool held) { enableRunCommands({false, held, m_notebook->GetSelection() == 0}, true); }

void mainFrame::addBatchVideo() {
  // No row is selected: the input's change handler writes no row's path.
  m_batchGrid->ClearSelection();
  wxString input = m_inputText->GetValue();
  wxString output = m_outputText->GetValue();
  if (!chooseInputFile(input, output, this)) return;
  m_inputText->SetValue(input);
  m_outputText->SetValue(output);
  loadDefaultStreams();
  resetVideoControls();
  m_batchList->addPageAsRow();
}

void mainFrame::removeBatchVideos() { m_batchList->removeSelectedRows(); }

void mainFrame::resetVideoControls() {
  for (wxTextCtrl* field : {m_startTime, m_endTime, m_cropTop, m_cropRight, m_cropLeft, m_cropBottom}) {
    field->SetValue("0");
  }
  m_maintainSourceDimension->SetValue(false);
  m_deinterlace->SetValue(false);
  VideoOptionInterlocks::State options = videoOptionState();
  VideoOptionInterlocks::reset(options);
  showVideoOptions(options);
  applyAspectRatioState();
  applyAudioOnlyState();
}

void mainFrame::loadSelectedBatchRow() { m_batchList->loadSelectedRow(); }

void mainFrame::storeBatchRowSettings() { m_batchList->storeSelectedRow(); }

void mainFrame::updateBatchRowPath() { m_batchList->setSelectedRowPath(m_inputText->GetValue()); }

void mainFrame::OnBatchRowSelected(wxGridRangeSelectEvent& event) {
  m_batchList->listSelectionChanged(event.GetTopRow(), event.Selecting());
  event.Skip();
}

void mainFrame::OnBatchCellChanged(wxGridEvent& event) { event.Skip(); }

void mainFrame::OnPageChanging(wxBookCtrlEvent& event) {
  m_batchList->reselectRememberedRow();
  event.Skip();
}

void mainFrame::OnPageChanged(wxBookCtrlEvent& event) {
  const int page = event.GetSelection();
  // While a run or its check is on, they own the page's contents: the page only changes.
  const bool busy = isBatchBusy();
  if (page == 0) {
    enableMenusForPage(true);
    if (!busy) m_batchList->leaveVideoPage();
  }
  if (page == 1) {
    if (!busy) m_batchList->enterVideoPage();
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

// Every change the user makes on the "Video" page is an edit; the event goes on.
void mainFrame::markModified(wxEvent& event) {
  setModified(true);
  event.Skip();
}

void mainFrame::OnOutputChanged(wxCommandEvent& event) { markModified(event); }
void mainFrame::OnStartTimeChanged(wxCommandEvent& event) { markModified(event); }
void mainFrame::OnEndTimeChanged(wxCommandEvent& event) { markModified(event); }
void mainFrame::OnCropTopChanged(wxCommandEvent& event) { markModified(event); }
void mainFrame::OnCropRightChanged(wxCommandEvent& event) { markModified(event); }
void mainFrame::OnCropLeftChanged(wxCommandEvent& event) { markModified(event); }
void mainFrame::OnCropBottomChanged(wxCommandEvent& event) { markModified(event); }
void mainFrame::OnAudioGainChanged(wxCommandEvent& event) { markModified(event); }
void mainFrame::OnExpireDateChanged(wxDateEvent& event) { markModified(event); }

// ---- Page options, the preview, web links, updates, the web-server extension --------

VideoOptionInterlocks::State mainFrame::videoOptionState() const {
  VideoOptionInterlocks::State state;
  state.generateHtml = m_generateHtml->IsChecked();
  state.showVideoTicked = m_showVideo->IsChecked();
  state.showVideoEnabled = m_showVideo->IsThisEnabled();
  state.graphicToolbarTicked = m_graphicToolbar->IsChecked();
  state.graphicToolbarEnabled = m_graphicToolbar->IsThisEnabled();
  state.secureVideo = m_secureVideo->IsChecked();
  state.expiryTicked = m_enableExpireDate->IsChecked();
  state.expiryEnabled = m_enableExpireDate->IsThisEnabled();
  state.expireDateEnabled = m_expireDate->IsThisEnabled();
  return state;
}

void mainFrame::showVideoOptions(const VideoOptionInterlocks::State& state) {
  // Check boxes set this way run no handler.
  m_generateHtml->SetValue(state.generateHtml);
  m_showVideo->SetValue(state.showVideoTicked);
  m_showVideo->Enable(state.showVideoEnabled);
  m_graphicToolbar->SetValue(state.graphicToolbarTicked);
  m_graphicToolbar->Enable(state.graphicToolbarEnabled);
  m_secureVideo->SetValue(state.secureVideo);
  m_enableExpireDate->SetValue(state.expiryTicked);
  m_enableExpireDate->Enable(state.expiryEnabled);
  m_expireDate->Enable(state.expireDateEnabled);
}

void mainFrame::applyVideoOption(void (*rule)(VideoOptionInterlocks::State&)) {
  VideoOptionInterlocks::State state = videoOptionState();
  rule(state);
  showVideoOptions(state);
}

void mainFrame::OnGenerateHtmlPage(wxCommandEvent& /*event*/) {
  applyVideoOption(VideoOptionInterlocks::applyGenerateHtml);
}

void mainFrame::OnSecureVideo(wxCommandEvent& /*event*/) { applyVideoOption(VideoOptionInterlocks::applySecureVideo); }

void mainFrame::OnEnableExpireDate(wxCommandEvent& /*event*/) { applyVideoOption(VideoOptionInterlocks::applyExpiry); }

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

// ---- Options read where they are used --------------------------------------------
// A tick of "Show video" or "Graphic Toolbar" needs nothing done at once: the boxes are
// read when the settings are saved and when the HTML page is written after a run. The
// event goes on.

void mainFrame::OnShowVideo(wxCommandEvent& event) { event.Skip(); }
void mainFrame::OnGraphicToolbar(wxCommandEvent& event) { event.Skip(); }
