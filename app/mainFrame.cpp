#include "app/mainFrame.h"

#include "app/About.h"
#include "app/AppFonts.h"
#include "app/AppIdentity.h"
#include "app/BatchSettingsFile.h"
#include "app/AppLinks.h"
#include "app/AppPaths.h"
#include "app/ChoiceLists.h"
#include "app/ConfigStore.h"
#include "app/JobPaths.h"
#include "app/JobSettings.h"
#include "app/StreamChoiceEditor.h"
#include "app/StreamProfilesFile.h"
#include "app/UserPrompts.h"
#include "app/VideoSettingsFile.h"
#include "app/WxJobRunView.h"
#include "app/recentList.h"
#include "app/iisManager.h"
#include "app/tmpFileRootDialog.h"
#include "engine/aeEngineFactory.h"
#include "security/SecretPhrase.h"
#include "security/securityDialog.h"
#include "security/securityKeyDialog.h"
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

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "app/_images/exefile.xpm"
#include "app/_images/framewell_ico.xpm"
#include "app/_images/help.xpm"
#include "app/_images/open.xpm"
#include "app/_images/save.xpm"
#include "app/_images/secret_file_manager.xpm"
#include "app/_images/secret_phrase.xpm"
#include "frameWellCommon/find.xpm"

namespace {

// The headings of the two columns of the "Video" page.
wxColour Navy() { return wxColour(0, 0, 128); }
// Spacing in pixels used around most controls and groups in the sizers below.
constexpr int kBorder = 5;

// Controls are built with the sizes the window is designed with, but GTK themes draw
// entries and buttons larger than those; the designed size is kept as a minimum, and a
// control grows only as far as the theme needs to show its text whole.
void AtLeastDesignSize(wxWindow* window, const wxSize& design) {
  // The best size is the toolkit's own estimate for the current theme and text. For example, a
  // design of (60, -1) against a best size of (72, 27) gives a minimum of (72, 27): a -1 design
  // height always gives way to the theme's height.
  const wxSize best = window->GetBestSize();
  window->SetMinSize(wxSize(std::max(design.x, best.x), std::max(design.y, best.y)));
}

// A text field keeps its designed width unless its initial text needs more; its height
// is the theme's.
void FitTextField(wxTextCtrl* field, const wxSize& design) {
  // GetSizeFromTextSize turns the pixel extent of the current text into the size of a whole
  // control that shows it. With a design of (350, 18) and a short initial text, the width stays
  // 350 and only the height follows the theme.
  const wxSize needed = field->GetSizeFromTextSize(field->GetTextExtent(field->GetValue()));
  field->SetMinSize(wxSize(std::max(design.x, needed.x), std::max(design.y, field->GetBestSize().y)));
}

// Callers pass untranslated keys: the lookup happens here, so a text missing from the catalogue
// shows as given.
wxStaticText* Label(wxWindow* parent, const char* text, int id = wxID_STATIC, long style = 0) {
  return new wxStaticText(parent, id, wxGetTranslation(text), wxDefaultPosition, wxDefaultSize, style, "staticText");
}

wxStaticBoxSizer* GroupBox(wxWindow* parent, const char* caption, int orient) {
  // Callers give child controls the static box itself (GetStaticBox) as their parent, which is the
  // parenting the toolkit expects for controls inside a box sizer.
  auto* box = new wxStaticBox(parent, wxID_ANY, wxGetTranslation(caption), wxDefaultPosition, wxDefaultSize, 0,
                              "groupBox");
  return new wxStaticBoxSizer(box, orient);
}

wxButton* Button(wxWindow* parent, int id, const char* text, const wxSize& size = wxDefaultSize) {
  // A button with a designed size fits its label rather than the theme's standard width.
  const long style = size == wxDefaultSize ? 0 : wxBU_EXACTFIT;
  auto* button =
      new wxButton(parent, id, wxGetTranslation(text), wxDefaultPosition, size, style, wxDefaultValidator, "button");
  // Only buttons given a designed size get a minimum; a default-sized button is left entirely to
  // the theme.
  if (size != wxDefaultSize) AtLeastDesignSize(button, size);
  return button;
}

wxCheckBox* CheckBox(wxWindow* parent, int id, const char* text, bool checked, const wxSize& size = wxDefaultSize) {
  // The value is set after creation, so a box created ticked sends no check-box event and runs no
  // handler.
  auto* box =
      new wxCheckBox(parent, id, wxGetTranslation(text), wxDefaultPosition, size, 0, wxDefaultValidator, "check");
  box->SetValue(checked);
  return box;
}

wxTextCtrl* TextField(wxWindow* parent, int id, const wxString& value, const wxSize& size, long style = 0) {
  auto* field = new wxTextCtrl(parent, id, value, wxDefaultPosition, size, style, wxDefaultValidator, "text");
  // The fit uses the initial value only; later text beyond the width scrolls inside the field
  // instead of widening it.
  FitTextField(field, size);
  return field;
}

// A read-only source-information value: bold, right-aligned, disabled.
wxTextCtrl* ValueField(wxWindow* parent, int id, const char* value) {
  // The field is first fitted in the window's normal font by TextField.
  auto* field = TextField(parent, id, wxGetTranslation(value), wxSize(60, 18), wxTE_RIGHT);
  field->SetFont(AppFonts::MainWindow(wxFONTWEIGHT_BOLD));
  // Fitted a second time because the bold font just set widens the text extent, and the first fit
  // was measured without it.
  FitTextField(field, wxSize(60, 18));
  // Disabled rather than read-only, so the user cannot focus it; probeInputFile still writes it
  // with ChangeValue, which sends no text event.
  field->Disable();
  return field;
}

wxGauge* Gauge(wxWindow* parent, int id) {
  // A range of 100 makes the gauge's value a percentage; the -1 width leaves the width to the
  // sizer, which expands it.
  auto* gauge = new wxGauge(parent, id, 100, wxDefaultPosition, wxSize(-1, 20), wxGA_HORIZONTAL, wxDefaultValidator,
                            "gauge");
  gauge->SetValue(0);
  return gauge;
}

// The seven toolbar images by the names the toolbar asks for.
struct ToolbarImage {
  // Must match, character for character, the names buildToolbar passes, as bitmapByName compares
  // them exactly.
  const char* name;
  const char* const* xpm;
};
// Looked up by bitmapByName when the toolbar is built; a name not listed here yields an empty
// bitmap rather than an error.
const ToolbarImage kToolbarImages[] = {
    {"_images/open.xpm", open_xpm},
    {"_images/save.xpm", save_xpm},
    {"_images/exefile.xpm", exefile_xpm},
    {"_images/secret_phrase.xpm", secret_phrase_xpm},
    {"_images/secret_file_manager.xpm", secret_file_manager_xpm},
    {"../frameWellCommon/find.xpm", find_xpm},
    {"_images/help.xpm", help_xpm},
};

}  // namespace

// Without a resize border or maximize box the user cannot change the window's size; fixFrameSize
// sets the one size it keeps.
const long mainFrame::kStyle =
    wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxSUNKEN_BORDER | wxTAB_TRAVERSAL;

// Gives the class the toolkit's runtime type information, so it can be identified by class at run
// time.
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

mainFrame::mainFrame(AppServices& services)
    : abstractMainFrame(services), m_settingsFiles(services.prompts, services.config) {}

// The constructor that builds the window: the other constructor only initialises members and
// leaves Create to be called.
mainFrame::mainFrame(AppServices& services, wxWindow* parent, wxWindowID id, const wxString& caption,
                     const wxPoint& pos, const wxSize& size, long style)
    : abstractMainFrame(services), m_settingsFiles(services.prompts, services.config) {
  // Installed before Create and before getTempDir below, so the temporary-directory dialog
  // callback is in place by the time either can ask for it.
  setTempDirDialog([this](wxWindow* owner) { showTempDirDialog(owner); });
  Create(parent, id, caption, pos, size, style);
  // Read once the frame exists, so the frame can serve as parent to anything shown while the
  // directory is obtained.
  m_tempDir = getTempDir(this);
}

// Out of line: the batch window's class is complete only here.
mainFrame::~mainFrame() = default;

bool mainFrame::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                       const wxSize& size, long style) {
  // Runs before any control is built.
  initEngineSupport();
  // Set before the controls and menus exist, so any later change to a recent list rebuilds that
  // list's menu items through rebuildRecentMenus.
  m_settingsFiles.setRecentChanged([this](ConfigStore::RecentList list) { rebuildRecentMenus(list); });
  // The native window must exist before any child control is created with this frame as parent.
  wxFrame::Create(parent, id, caption, pos, size, style, "frame");
  // Set before buildControls so that controls created afterwards take the window's font.
  SetFont(AppFonts::MainWindow());
  buildControls();
  // Needs the finished controls: the frame size is derived from the panel's best size.
  fixFrameSize();
  Centre(wxBOTH);
  if (showsToolTips()) SetToolTip(_("Framewell, a Brightmoor Works solution"));
  SetIcon(wxICON(framewell_ico));
  // With notification: the page-changed handler switches the menus to the "Video" page.
  m_notebook->SetSelection(1);
  // The notebook now shows "Video", so this fills the settings-file recent list; buildControls
  // already filled the batch list while "Batch" was current.
  loadRecentFiles(true);
  return true;
}

// Every tooltip in the window goes through here, so turning tooltips off covers them all; the text
// is a translation key.
void mainFrame::tip(wxWindow* window, const char* text) {
  if (showsToolTips()) window->SetToolTip(wxGetTranslation(text));
}

void mainFrame::buildControls() {
  // Menus come first: m_helpMenu is relabelled further down, and page changes enable top-level
  // menus by position.
  buildMenus();
  buildToolbar();
  buildStatusBar();

  m_mainPanel = new wxPanel(this, kIdMainPanel, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxTAB_TRAVERSAL,
                            "panel");
  auto* panelSizer = new wxBoxSizer(wxVERTICAL);
  auto* notebookBox = new wxBoxSizer(wxVERTICAL);
  // Proportion 1 lets the notebook's column take all the panel's height; only 2 pixels are kept at
  // the left and right.
  panelSizer->Add(notebookBox, 1, wxLEFT | wxRIGHT | wxEXPAND, 2);
  m_mainPanel->SetSizer(panelSizer);

  // The pages are built with the notebook as their parent, so it must exist before buildBatchPage
  // and buildVideoPage run.
  m_notebook = new wxNotebook(m_mainPanel, kIdNotebook, wxDefaultPosition, wxDefaultSize, wxNB_TOP, "notebook");
  // The first page added becomes current. GTK sends no page notification for it, so the
  // menus take their state from the selection of "Video" at the end of creation.
  m_notebook->AddPage(buildBatchPage(), _("Batch"), false);
  m_notebook->AddPage(buildVideoPage(), _("Video"), false);
  notebookBox->Add(m_notebook, 1, wxALIGN_CENTER_HORIZONTAL | wxALL, kBorder);

  // Characters that cannot belong to a number are refused as they are typed.
  for (wxTextCtrl* field : {m_startTime, m_endTime, m_cropTop, m_cropRight, m_cropLeft, m_cropBottom}) {
    // The validator filters characters as they are typed; values set through SetValue, as when a
    // settings file is applied, are not filtered by it.
    field->SetValidator(wxTextValidator(wxFILTER_NUMERIC));
  }

  // Possible only now: m_previewSizer and m_videoPage are created inside buildVideoPage, and the
  // preview goes into that sizer.
  wxWindow* preview = m_mediaPreview.Create(m_videoPage, kIdMediaPreview, wxSize(400, 310), m_services.mediaBackend);
  m_previewSizer->Add(preview, 1, wxEXPAND | wxALL, 4);
  wxSizer* previewControls = m_mediaPreview.CreateControls(m_videoPage);
  m_previewSizer->Add(previewControls, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
  // The player's row shares the preview's designed area rather than making the page taller.
  preview->SetMinSize(wxSize(400, 310 - previewControls->GetMinSize().y - 4));

  // Column sizes, editors and the click binding go in before any profile is loaded into the grid.
  setupStreamsGrid();
  // Fills the profile grid from the saved defaults, or from the factory profiles when there are
  // none.
  loadDefaultStreams();
  // Removes the placeholder row and sets the list's selection rules; the Batch list starts empty.
  finishBatchGrid();
  // The notebook still shows its first page here, so this fills the batch-file recent list.
  loadRecentFiles(true);
  // Applies the initial tick of "Maintain Aspect Ratio" to the other boxes and to the stream
  // columns' locks.
  applyAspectRatioState();
  m_notebook->SetBackgroundColour(m_mainPanel->GetBackgroundColour());
  // Shows an error at start-up if the audio-only data file cannot be found, and disables the
  // audio-only box in that case.
  checkAudioOnlySupport();

  m_helpMenu->SetLabel(kIdVisitWebSite, _("Visit Brightmoor Works WebSite"));
  // The status bar was created with three fields, numbered 0 to 2 here.
  m_statusBar->SetStatusText(_("Framewell Streaming Solution"), 0);
  m_statusBar->SetStatusText(wxEmptyString, 1);
  m_statusBar->SetStatusText(wxEmptyString, 2);
  m_mainPanel->Layout();

  // Hands the run view the labels and gauges a run updates; all of them were created by the page
  // builders above.
  WxJobRunView::Controls progress;
  progress.mainWindow = this;
  progress.elapsed = m_elapsedTime;
  progress.remaining = m_remainingTime;
  progress.total = m_totalTime;
  progress.status = m_encodingStatus;
  progress.gauge = m_encodingGauge;
  progress.batchGauge = m_batchGauge;
  progress.batchTotal = m_batchTotalTime;
  progress.preview = &m_mediaPreview;
  // The run view must exist before the runner, which holds it by reference.
  m_runView = std::make_unique<WxJobRunView>(progress);
  // The batch window and the runner below keep references to m_batch, the prompts and the run
  // view, so they are created last and kept for the frame's lifetime.
  m_batchWindow = std::make_unique<BatchWindow>(*this);
  m_batchRunner = std::make_unique<BatchRunner>(m_batch, m_services.prompts, *m_batchWindow, *m_runView);
}

void mainFrame::buildMenus() {
  // Labels are translation keys; each item is created with an empty help string.
  auto item = [](wxMenu* menu, int id, const char* text) { menu->Append(id, wxGetTranslation(text), wxEmptyString); };

  auto* fileMenu = new wxMenu;
  item(fileMenu, kIdExit, "Exit");

  m_encodeBatchMenu = new wxMenu;
  item(m_encodeBatchMenu, kIdLoadBatchSettings, "Load Batch settings");
  item(m_encodeBatchMenu, kIdSaveBatchSettings, "Save Batch settings");
  item(m_encodeBatchMenu, kIdSaveBatchSettingsAs, "Save Batch settings As");
  m_encodeBatchMenu->AppendSeparator();
  // Shares kIdEncodeTool with the toolbar's Encode tool, so this item is dispatched to
  // OnToolEncode like the tool.
  item(m_encodeBatchMenu, kIdEncodeTool, "Encode Batch");
  // Recent batch files are appended by rebuildRecentMenus after this trailing separator.
  m_encodeBatchMenu->AppendSeparator();

  m_encodeMenu = new wxMenu;
  item(m_encodeMenu, kIdLoadSettings, "Load settings");
  item(m_encodeMenu, kIdSaveSettings, "Save settings");
  item(m_encodeMenu, kIdSaveSettingsAs, "Save settings As");
  m_encodeMenu->AppendSeparator();
  item(m_encodeMenu, kIdMenuEncode, "Encode");
  // Recent settings files are appended by rebuildRecentMenus after this trailing separator.
  m_encodeMenu->AppendSeparator();

  m_securityMenu = new wxMenu;
  item(m_securityMenu, kIdSecretPhrase, "Security Phrase");
  item(m_securityMenu, kIdSecurityFileManager, "Security File Manager");

  m_optionsMenu = new wxMenu;
  m_optionsMenu->AppendCheckItem(kIdVideoSourcePreview, _("Video source preview"), wxEmptyString);
  // Ticked by default; probeInputFile plays a probed file in the preview only while this item is
  // ticked.
  m_optionsMenu->Check(kIdVideoSourcePreview, true);
  item(m_optionsMenu, kIdSelectTempPath, "Select path for temporary files");

  m_helpMenu = new wxMenu;
  item(m_helpMenu, kIdOnlineHelp, "OnLine help");
  item(m_helpMenu, kIdCheckForUpdates, "Check for Updates");
  item(m_helpMenu, kIdVisitWebSite, "Visit Brightmoor Works WebSite");
  m_helpMenu->AppendSeparator();
  item(m_helpMenu, kIdAbout, "About");

  // EnableTop addresses top-level menus by position, so the kMenu constants used with it depend on
  // the order of the Append calls below.
  auto* menuBar = new wxMenuBar;
  menuBar->Append(fileMenu, _("File"));
  menuBar->Append(m_encodeBatchMenu, _("Encode Batch"));
  menuBar->Append(m_encodeMenu, _("Encode"));
  menuBar->Append(m_securityMenu, _("Security"));
  menuBar->Append(m_optionsMenu, _("Options"));
  menuBar->Append(m_helpMenu, _("Help"));
  SetMenuBar(menuBar);
}

void mainFrame::buildToolbar() {
  wxToolBar* toolbar = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL, kIdToolbar, "toolbar");
  // Short help is left empty when tooltips are turned off, so the toolbar shows no tip either.
  auto tool = [&](int id, const char* image, const char* shortHelp) {
    toolbar->AddTool(id, wxEmptyString, bitmapByName(image), wxNullBitmap, wxITEM_NORMAL,
                     showsToolTips() ? wxGetTranslation(shortHelp) : wxString(), wxEmptyString);
  };
  // The tool shares its load and save handlers with the page-dependent menu commands: OnToolOpen
  // and OnToolSave choose by the shown page.
  tool(kIdToolOpen, "_images/open.xpm", "Load settings");
  tool(kIdToolSave, "_images/save.xpm", "Save settings");
  toolbar->AddSeparator();
  // OnToolEncode runs a single encoding on the Video page and the batch on the Batch page.
  tool(kIdEncodeTool, "_images/exefile.xpm", "Encode");
  toolbar->AddSeparator();
  tool(kIdToolSecretPhrase, "_images/secret_phrase.xpm", "Security Phrase");
  tool(kIdToolSecurityFileManager, "_images/secret_file_manager.xpm", "Security File Manager");
  toolbar->AddSeparator();
  tool(kIdToolCheckForUpdates, "../frameWellCommon/find.xpm", "Check for Updates");
  tool(kIdToolHelp, "_images/help.xpm", "OnLine Help");
  // Tools added to a toolbar are not shown until Realize lays them out.
  toolbar->Realize();
}

void mainFrame::buildStatusBar() {
  // No size grip: the window cannot be resized.
  m_statusBar = CreateStatusBar(3, 0, kIdStatusBar, "statusBar");
}

wxBitmap mainFrame::bitmapByName(const wxString& name) {
  // A linear search by exact name over kToolbarImages; an unknown name returns an empty bitmap,
  // which leaves the tool without an image.
  for (const ToolbarImage& image : kToolbarImages) {
    if (name == image.name) return wxBitmap(image.xpm);
  }
  return wxNullBitmap;
}

wxPanel* mainFrame::buildBatchPage() {
  // The 800-pixel width sets the page's designed width; the height comes from the sizer.
  m_batchPage = new wxPanel(m_notebook, kIdBatchPage, wxDefaultPosition, wxSize(800, -1), wxTAB_TRAVERSAL, "panel");
  auto* column = new wxBoxSizer(wxVERTICAL);
  m_batchPage->SetSizer(column);

  m_batchGrid = new wxGrid(m_batchPage, kIdBatchGrid, wxDefaultPosition, wxSize(-1, 400), wxHSCROLL | wxSIMPLE_BORDER,
                           "grid");
  // Created with one row and one column; finishBatchGrid deletes the row later, so the list starts
  // with one column and no rows.
  m_batchGrid->CreateGrid(1, 1);
  // Wider than the 800-pixel page, so long paths stay on one line and the grid scrolls
  // horizontally instead.
  m_batchGrid->SetDefaultColSize(853, true);
  m_batchGrid->SetDefaultRowSize(20, true);
  m_batchGrid->SetColLabelSize(20);
  m_batchGrid->SetRowLabelSize(30);
  column->Add(m_batchGrid, 0, wxEXPAND | wxBOTTOM, kBorder);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_addVideoButton = Button(m_batchPage, kIdAddVideo, "Add Video");
  tip(m_addVideoButton, "Add a video to the list");
  m_removeVideoButton = Button(m_batchPage, kIdRemoveVideo, "Remove Video");
  tip(m_removeVideoButton, "Remove the selected videos from the list");
  buttons->Add(m_addVideoButton, 0, wxALL, kBorder);
  buttons->Add(m_removeVideoButton, 0, wxALL, kBorder);
  column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kBorder);

  wxStaticBoxSizer* info = GroupBox(m_batchPage, "Encoding info", wxVERTICAL);
  wxWindow* box = info->GetStaticBox();
  // Updated during a batch through BatchWindow::setBatchProgress.
  m_batchProgressText = Label(box, "Video 0 of 0", kIdBatchProgress);
  info->Add(m_batchProgressText, 0, wxALL, kBorder);
  // Filled through the run view's batch gauge while a batch runs, and set back to 0 by
  // setIdleState.
  m_batchGauge = Gauge(box, kIdBatchGauge);
  info->Add(m_batchGauge, 0, wxEXPAND | wxALL, kBorder);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* times = new wxFlexGridSizer(3, 2, 0, 0);
  times->Add(Label(box, "Total Time:", kIdBatchTotalLabel, wxALIGN_RIGHT), 0, wxALIGN_RIGHT | wxALL, kBorder);
  // Shown by the run view as the batch's total time.
  m_batchTotalTime = Label(box, "00:00:00", kIdBatchTotal);
  times->Add(m_batchTotalTime, 0, wxALL, kBorder);
  row->Add(times, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  row->Add(5, 5, 0, wxALL, kBorder);
  // The same button starts a batch and, while the batch's per-file check runs, asks that check to
  // stop (OnEncodeBatchButton).
  m_encodeBatchButton = Button(box, kIdEncodeBatchButton, "Encode Batch");
  row->Add(m_encodeBatchButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  // Ticked while an encoding runs; never shown.
  m_batchEncodingFlag = CheckBox(box, kIdBatchEncodingFlag, "Checkbox", false);
  m_batchEncodingFlag->Hide();
  row->Add(m_batchEncodingFlag, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  info->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kBorder);
  column->Add(info, 0, wxEXPAND | wxALL, kBorder);
  return m_batchPage;
}

wxPanel* mainFrame::buildVideoPage() {
  m_videoPage = new wxPanel(m_notebook, kIdVideoPage, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  auto* column = new wxBoxSizer(wxVERTICAL);
  m_videoPage->SetSizer(column);

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(buildFileInformation(m_videoPage), 0, wxALIGN_TOP);
  top->Add(15, 5);
  top->Add(buildVideoInformation(m_videoPage), 0, wxALIGN_TOP);
  column->Add(top, 0, wxLEFT | wxRIGHT, kBorder);

  // Column 0 is growable, so the preview column takes any extra width while the streams column
  // keeps its own width.
  auto* bottom = new wxFlexGridSizer(1, 2, 0, 0);
  bottom->AddGrowableRow(0);
  bottom->AddGrowableCol(0);
  bottom->Add(buildPreviewColumn(m_videoPage), 1, wxEXPAND);
  bottom->Add(buildStreamsColumn(m_videoPage), 0, wxEXPAND);
  column->Add(bottom, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 1);
  return m_videoPage;
}

wxSizer* mainFrame::buildFileInformation(wxWindow* page) {
  wxStaticBoxSizer* group = GroupBox(page, "File information", wxVERTICAL);
  wxWindow* box = group->GetStaticBox();
  // Two rows of label, path field and Browse button; the path fields keep at least 350 pixels.
  auto* rows = new wxFlexGridSizer(2, 3, 0, 0);

  rows->Add(Label(box, "Input"), 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  m_inputText = TextField(box, kIdInput, wxEmptyString, wxSize(350, 18));
  tip(m_inputText, "Input video path");
  rows->Add(m_inputText, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  m_browseInputButton = Button(box, kIdBrowseInput, "Browse", wxSize(60, -1));
  tip(m_browseInputButton, "Locate your source video file");
  rows->Add(m_browseInputButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);

  rows->Add(Label(box, "Output"), 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  m_outputText = TextField(box, kIdOutput, wxEmptyString, wxSize(350, 18));
  tip(m_outputText, "Video output path");
  rows->Add(m_outputText, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  m_browseOutputButton = Button(box, kIdBrowseOutput, "Browse", wxSize(60, -1));
  tip(m_browseOutputButton, "Locate the target for you video file");
  rows->Add(m_browseOutputButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);

  group->Add(rows);
  return group;
}

wxSizer* mainFrame::buildVideoInformation(wxWindow* page) {
  wxStaticBoxSizer* group = GroupBox(page, "Video Information", wxHORIZONTAL);
  wxWindow* box = group->GetStaticBox();
  // Builds three label and value rows from parallel arrays: entry i of each array belongs to the
  // same row. Fields are passed by address so the new controls are stored straight into the
  // members.
  auto values = [&](const char* const labels[3], wxTextCtrl** fields[3], const int ids[3], const char* const texts[3]) {
    auto* grid = new wxFlexGridSizer(3, 2, 0, 0);
    for (int i = 0; i < 3; ++i) {
      grid->Add(Label(box, labels[i]), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
      *fields[i] = ValueField(box, ids[i], texts[i]);
      grid->Add(*fields[i], 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    }
    return grid;
  };
  // Entry i of the four left-hand arrays describes the same row; the right-hand arrays pair up in
  // the same way.
  static const char* const kLeftLabels[] = {"Width:", "Height:", "Duration:"};
  static const char* const kLeftTexts[] = {"0", "0", "00:00:00"};
  static const int kLeftIds[] = {kIdSourceWidth, kIdSourceHeight, kIdSourceDuration};
  wxTextCtrl** leftFields[] = {&m_sourceWidth, &m_sourceHeight, &m_sourceDuration};
  static const char* const kRightLabels[] = {"Fps:", "Audio Channels:", "Audio Sample Rate:"};
  static const char* const kRightTexts[] = {"00.00", "Stereo", "0"};
  static const int kRightIds[] = {kIdSourceFps, kIdSourceChannels, kIdSourceSampleRate};
  wxTextCtrl** rightFields[] = {&m_sourceFps, &m_sourceChannels, &m_sourceSampleRate};

  group->Add(2, 5);
  group->Add(values(kLeftLabels, leftFields, kLeftIds, kLeftTexts));
  group->Add(2, 5);
  group->Add(values(kRightLabels, rightFields, kRightIds, kRightTexts));
  return group;
}

wxSizer* mainFrame::buildPreviewColumn(wxWindow* page) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  wxStaticText* heading = Label(page, "Video source");
  heading->SetForegroundColour(Navy());
  heading->SetFont(AppFonts::MainWindow(wxFONTWEIGHT_BOLD));
  column->Add(heading, 0, wxALL, kBorder);

  m_previewSizer = new wxBoxSizer(wxVERTICAL);
  // wxSHAPED makes the sizer keep the proportions of the preview area's minimum size when it is
  // given more room.
  column->Add(m_previewSizer, 1, wxSHAPED | wxALL, 4);

  auto* timeAndCrop = new wxBoxSizer(wxHORIZONTAL);
  wxStaticBoxSizer* timeGroup = GroupBox(page, "Time range (seconds)", wxVERTICAL);
  wxWindow* timeBox = timeGroup->GetStaticBox();
  auto* timeGrid = new wxFlexGridSizer(2, 3, 0, 0);
  // Start and end times are whole seconds as text, passed unchanged into JobSettings and the
  // settings files.
  m_startTime = TextField(timeBox, kIdStartTime, _("0"), wxSize(49, 18), wxTE_RIGHT);
  tip(m_startTime, "Start encoding at (n) seconds");
  m_setStartButton = Button(timeBox, kIdSetStart, "Set", wxSize(30, 20));
  m_endTime = TextField(timeBox, kIdEndTime, _("0"), wxSize(49, 18), wxTE_RIGHT);
  // The tooltip states the rule that the encoder applies: an end time of 0 means the end of the
  // file.
  tip(m_endTime, "End encoding at (n) seconds; 0 means End of File");
  m_setEndButton = Button(timeBox, kIdSetEnd, "Set", wxSize(30, 20));
  timeGrid->Add(m_startTime, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  timeGrid->Add(Label(timeBox, "Start Time       "), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  timeGrid->Add(m_setStartButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  timeGrid->Add(m_endTime, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  timeGrid->Add(Label(timeBox, "End Time"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  timeGrid->Add(m_setEndButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  timeGroup->Add(timeGrid);
  timeAndCrop->Add(timeGroup, 0, wxALL, 2);

  wxStaticBoxSizer* cropGroup = GroupBox(page, "Crop (pixels)", wxVERTICAL);
  wxWindow* cropBox = cropGroup->GetStaticBox();
  auto* cropGrid = new wxFlexGridSizer(2, 4, 0, 0);
  // Each crop field is paired with its label in one grid row; the fields start at "0" and are
  // right-aligned.
  auto crop = [&](int id, const char* toolTip, const char* label) {
    wxTextCtrl* field = TextField(cropBox, id, _("0"), wxSize(49, 18), wxTE_RIGHT);
    tip(field, toolTip);
    cropGrid->Add(field, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    cropGrid->Add(Label(cropBox, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    return field;
  };
  m_cropTop = crop(kIdCropTop, "Cut Top (n) pixels ", "Top");
  m_cropRight = crop(kIdCropRight, "Cut Right (n) pixels ", "Right");
  m_cropLeft = crop(kIdCropLeft, "Cut Left (n) pixels ", "Left");
  m_cropBottom = crop(kIdCropBottom, "Cut Bottom (n) pixels ", "Bottom");
  cropGroup->Add(cropGrid);
  timeAndCrop->Add(cropGroup, 0, wxALL, 2);
  column->Add(timeAndCrop);

  auto* gainAndSecure = new wxBoxSizer(wxHORIZONTAL);
  wxStaticBoxSizer* gainGroup = GroupBox(page, "Audio Gain", wxVERTICAL);
  m_audioGainSizer = gainGroup;
  // Gain runs from -36 to 36 with 0 at start-up; the slider value is stored as an integer by
  // jobSettings and videoSettings.
  m_audioGain = new wxSlider(gainGroup->GetStaticBox(), kIdAudioGain, 0, -36, 36, wxDefaultPosition, wxSize(179, -1),
                             wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_LABELS | wxSL_TOP, wxDefaultValidator, "slider");
  tip(m_audioGain, "Increase or decrease audio gain");
  gainGroup->Add(m_audioGain, 0, wxALL, 2);
  gainAndSecure->Add(gainGroup, 0, wxALL, 2);

  wxStaticBoxSizer* secureGroup = GroupBox(page, "Secure Options", wxVERTICAL);
  m_secureOptionsSizer = secureGroup;
  wxWindow* secureBox = secureGroup->GetStaticBox();
  m_secureVideo = CheckBox(secureBox, kIdSecureVideo, "Secure this Video", false, wxSize(174, -1));
  tip(m_secureVideo, "Video will be crypted according to security file manager");
  // Enabled only while "Secure this Video" is ticked (OnSecureVideo and applyVideoSettings).
  m_enableExpireDate = CheckBox(secureBox, kIdEnableExpireDate, "Enable Video expire date", false);
  m_enableExpireDate->Disable();
  // No initial date: the control shows today.
  m_expireDate = new wxDatePickerCtrl(secureBox, kIdExpireDate, wxDefaultDateTime, wxDefaultPosition, wxSize(80, -1),
                                      wxDP_DEFAULT, wxDefaultValidator, "datectrl");
  AtLeastDesignSize(m_expireDate, wxSize(80, -1));
  // The date picker is enabled only while the expiry box is ticked.
  m_expireDate->Disable();
  secureGroup->Add(m_secureVideo, 0, wxALL, 2);
  secureGroup->Add(m_enableExpireDate, 0, wxALL, 2);
  secureGroup->Add(m_expireDate, 0, wxALL, 2);
  gainAndSecure->Add(secureGroup, 0, wxALL, 2);
  column->Add(gainAndSecure);
  return column;
}

wxSizer* mainFrame::buildStreamsColumn(wxWindow* page) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  wxStaticText* heading = Label(page, "Available Streams");
  heading->SetForegroundColour(Navy());
  heading->SetFont(AppFonts::MainWindow(wxFONTWEIGHT_BOLD));
  column->Add(heading, 0, wxALL, kBorder);

  m_streamsGridSizer = new wxBoxSizer(wxVERTICAL);
  m_streamsGrid =
      new wxGrid(page, kIdStreamsGrid, wxDefaultPosition, wxSize(425, 245), wxHSCROLL | wxSUNKEN_BORDER, "grid");
  // streamRows and setStreamRows walk StreamsTable::kRows by streamProfile::kColumnCount cells, so
  // this grid must have at least that many rows and columns.
  m_streamsGrid->CreateGrid(9, 7);
  m_streamsGrid->SetDefaultColSize(50, true);
  m_streamsGrid->SetDefaultRowSize(22, true);
  m_streamsGrid->SetColLabelSize(30);
  m_streamsGrid->SetRowLabelSize(15);
  // Keeps the designed grid size as the minimum, so the sizer never shrinks the grid below 425 by
  // 245.
  m_streamsGrid->SetMinSize(wxSize(425, 245));
  m_streamsGridSizer->Add(m_streamsGrid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kBorder);
  column->Add(m_streamsGridSizer, 0, wxALIGN_CENTER_HORIZONTAL);

  m_streamsButtonsSizer = new wxBoxSizer(wxHORIZONTAL);
  auto streamButton = [&](int id, const char* text, const char* toolTip) {
    wxButton* button = Button(page, id, text, wxSize(49, 19));
    tip(button, toolTip);
    return button;
  };
  m_clearStreamsButton = streamButton(kIdClearStreams, "Clear", "Clear the selected row/s");
  m_saveStreamsButton = streamButton(kIdSaveDefaultStreams, "Save", "Save streams settings as default");
  m_defaultStreamsButton = streamButton(kIdDefaultStreams, "Default", "Load default streams settings");
  m_resetStreamsButton = streamButton(kIdResetStreams, "Reset", "Reset to factory streams settings");
  m_streamsButtonsSizer->Add(m_clearStreamsButton, 0, wxLEFT | wxRIGHT, 2);
  m_streamsButtonsSizer->Add(m_saveStreamsButton, 0, wxLEFT | wxRIGHT, 2);
  // A stretchable spacer pushes "Default" and "Reset" to the right, apart from "Clear" and "Save".
  m_streamsButtonsSizer->Add(185, 5, 1);
  m_streamsButtonsSizer->Add(m_defaultStreamsButton, 0, wxLEFT | wxRIGHT, 2);
  m_streamsButtonsSizer->Add(m_resetStreamsButton, 0, wxLEFT | wxRIGHT, 2);
  column->Add(m_streamsButtonsSizer, 0, wxEXPAND | wxLEFT | wxRIGHT, kBorder);

  auto* options = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);
  auto* right = new wxBoxSizer(wxVERTICAL);
  auto option = [&](wxSizer* side, int id, const char* text, bool checked, const char* toolTip) {
    wxCheckBox* box = CheckBox(page, id, text, checked);
    tip(box, toolTip);
    side->Add(box, 0, wxALL, 1);
    return box;
  };
  // Ticked at start-up; buildControls then applies this tick to the stream grid's column locks
  // through applyAspectRatioState.
  m_maintainAspectRatio = option(left, kIdMaintainAspectRatio, "Maintain Aspect Ratio", true,
                                 "Maintain Aspect Ratio as original source video");
  m_maintainSourceDimension = option(left, kIdMaintainSourceDimension, "Maintain Source Dimension", false,
                                     "Maintain dimension as original source video");
  // Enabled and disabled together with the four crop fields by showInterlockState, which uses this
  // box as the state of the whole group.
  m_deinterlace = option(left, kIdDeinterlace, "Deinterlace", false, "Reduce interlacing effects (interpolation)");
  m_encodeAudioOnly = option(left, kIdEncodeAudioOnly, "Encode audio only", false, "Encode audio only");
  // Ticked at start-up; unticking it unticks and disables "Show video" and "Graphic Toolbar"
  // (OnGenerateHtmlPage).
  m_generateHtml =
      option(right, kIdGenerateHtml, "Generate HTML page", true, "Generate HTML page ready for surfing");
  m_showVideo = option(right, kIdShowVideo, "Show video", false, "Show video inside the generate HTML page");
  m_graphicToolbar =
      option(right, kIdGraphicToolbar, "Graphic Toolbar", false, "Generate graphic Toobar using JPG image");
  m_manageIIS = option(right, kIdManageIIS, "Manage IIS", false, "Set file Extension for IIS Web Server");
  options->Add(left);
  options->Add(85, 5);
  options->Add(right);
  column->Add(options, 0, wxALL, kBorder);

  wxStaticBoxSizer* info = GroupBox(page, "Encoding info", wxVERTICAL);
  wxWindow* box = info->GetStaticBox();
  // The run view writes the per-stream progress here, and setIdleState puts this text back after a
  // run.
  m_encodingStatus = Label(box, "0 Stream(s) : Done 0 %", kIdEncodingStatus);
  info->Add(m_encodingStatus, 0, wxLEFT | wxRIGHT, kBorder);
  m_encodingGauge = Gauge(box, kIdEncodingGauge);
  info->Add(m_encodingGauge, 0, wxEXPAND | wxLEFT | wxRIGHT, kBorder);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* times = new wxFlexGridSizer(3, 2, 0, 0);
  // Each call adds one label and value row to the three-row grid and returns the value label for
  // the run view.
  auto time = [&](int labelId, const char* label, int valueId) {
    times->Add(Label(box, label, labelId, wxALIGN_RIGHT), 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT, 2);
    wxStaticText* value = Label(box, "00:00:00", valueId, wxALIGN_CENTER_HORIZONTAL);
    times->Add(value, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 2);
    return value;
  };
  m_elapsedTime = time(kIdElapsedLabel, "Elapsed Time:", kIdElapsed);
  m_remainingTime = time(kIdRemainingLabel, "Remaining Time:", kIdRemaining);
  m_totalTime = time(kIdTotalLabel, "Total Time:", kIdTotal);
  row->Add(times, 0, wxALIGN_CENTER_VERTICAL);
  row->Add(5, 5);
  // Its label becomes "Cancel" while a run is on, and a click then reaches startEncoding's cancel
  // question.
  m_encodeButton = Button(box, kIdEncodeButton, "Encode", wxSize(60, -1));
  row->Add(m_encodeButton, 0, wxALIGN_CENTER_VERTICAL);
  // Clear of the group box's lower edge.
  info->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 4);
  // Ticked while an encoding runs, read by the close handler; never shown.
  m_encodingFlag = CheckBox(box, kIdEncodingFlag, "Checkbox", false);
  m_encodingFlag->Hide();
  info->Add(m_encodingFlag);
  column->Add(info, 0, wxEXPAND | wxLEFT | wxRIGHT, kBorder);
  return column;
}

void mainFrame::finishBatchGrid() {
  // A row is one video: a click selects the whole row, which is what the batch reads.
  m_batchGrid->SetSelectionMode(wxGrid::wxGridSelectRows);
  // The list is not edited in place: a row's path changes only through the Video page's input
  // field (updateBatchRowPath).
  m_batchGrid->EnableEditing(false);
  m_batchGrid->DisableCellEditControl();
  m_batchGrid->SetColLabelValue(0, _("Video input file pathname"));
  // The grid draws a selection it does not have the focus of in the theme's light grey,
  // in the selection's text colour (white): dark text on a light highlight reads either way.
  m_batchGrid->SetSelectionBackground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT).ChangeLightness(170));
  m_batchGrid->SetSelectionForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
  // The column label is set first, while the one placeholder row still exists; deleting that row
  // leaves the list empty.
  m_batchGrid->DeleteRows(0, 1);
  m_batchGrid->DisableDragRowSize();
  m_batchGrid->DisableDragColSize();
  m_batchGrid->DisableDragGridSize();
}

void mainFrame::fixFrameSize() {
  // The window is never resized. It takes the designed size, or more where the theme's
  // taller controls need it, and keeps it.
  const wxSize decoration = GetSize() - GetClientSize();
  // For example, a designed size of 860 by 640, a decoration of 0 by 60 and a panel best size of
  // 850 by 620 give needed 850 by 680, hence a final 860 by 680.
  const wxSize needed = m_mainPanel->GetBestSize() + decoration;
  const wxSize designed = GetSize();
  const wxSize size(std::max(designed.x, needed.x), std::max(designed.y, needed.y));
  SetSize(size);
  // Equal minimum and maximum hints keep the frame at this one size.
  SetSizeHints(size, size);
}

// ---- Streams table ------------------------------------------------------------------

void mainFrame::setupStreamsGrid() {
  m_streamsGrid->DisableDragGridSize();
  m_streamsGrid->DisableDragRowSize();
  m_streamsGrid->DisableDragColSize();
  // White column and row labels.
  m_streamsGrid->SetLabelBackgroundColour(wxColour(255, 255, 255, 255));
  // In the toolkit's bold labels "Encode", "Height" and "Audio Bitrate" fill their narrow
  // columns edge to edge; the window's own font leaves them a margin.
  m_streamsGrid->SetLabelFont(AppFonts::MainWindow());
  // Overrides the 15 pixels set when the grid was created, to leave room for the row numbers.
  m_streamsGrid->SetRowLabelSize(18);
  m_streamsGrid->SetDefaultRowSize(22, false);
  // Entry i describes grid column i, so the order must follow streamProfile's column indices; "\n"
  // gives two-line labels, which the 30-pixel label height leaves room for.
  static const struct {
    int width;
    const char* label;
  } kColumns[streamProfile::kColumnCount] = {{50, "Encode"},       {80, "Stream"},         {50, "Width"},
                                             {50, "Height"},       {50, "Frame\nRate"},    {60, "Video\nBitrate"},
                                             {50, "Audio\nBitrate"}};
  for (int column = 0; column < streamProfile::kColumnCount; ++column) {
    m_streamsGrid->SetColSize(column, kColumns[column].width);
    m_streamsGrid->SetColLabelValue(column, wxGetTranslation(kColumns[column].label));
  }
  // Every column starts unlocked; showInterlockState later replaces the attributes of columns
  // whose lock changes.
  for (int column = 0; column < streamProfile::kColumnCount; ++column) setStreamsColumnAttr(column, false);
  // Bound on the grid itself, ahead of the grid's own click handling, which runs only if the
  // handler skips the event.
  m_streamsGrid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &mainFrame::toggleEncodeCell, this);
}

void mainFrame::toggleEncodeCell(wxGridEvent& event) {
  // The grid's own click only makes a cell current, and a second one ticks it: a tick
  // box takes one click. Clicks that extend a selection stay the grid's.
  const int row = event.GetRow();
  const int column = event.GetCol();
  if (column != streamProfile::kEncode || event.ShiftDown() || event.ControlDown() ||
      m_streamsGrid->IsReadOnly(row, column)) {
    // Skipping lets the grid handle the click itself: selection, cursor moves and the editors of
    // other columns.
    event.Skip();
    return;
  }
  m_streamsGrid->SetGridCursor(row, column);
  // Sets the text directly, so the bool editor is never opened for this cell.
  m_streamsGrid->SetCellValue(row, column, m_streamsGrid->GetCellValue(row, column).empty() ? "1" : "");
  // Reported as any edit of a cell is, so everything that follows an edit follows.
  wxGridEvent changed(m_streamsGrid->GetId(), wxEVT_GRID_CELL_CHANGED, m_streamsGrid, row, column);
  // SetCellValue sends no change event, so one is built and sent through the grid: it reaches
  // OnStreamsCellChanged, which marks the page modified and skips, and then OnGridCellChanged.
  m_streamsGrid->ProcessWindowEvent(changed);
}

void mainFrame::setStreamsColumnAttr(int column, bool locked) {
  // A new attribute each call; SetColAttr below gives it to the grid, replacing the column's
  // previous attribute with its editor and renderer.
  auto* attr = new wxGridCellAttr;
  switch (column) {
    case streamProfile::kEncode:
      // Keeps "1" for ticked and "" for unticked, the texts the files store.
      attr->SetEditor(new wxGridCellBoolEditor);
      attr->SetRenderer(new wxGridCellBoolRenderer);
      break;
    case streamProfile::kWidth:
    case streamProfile::kHeight:
      attr->SetEditor(new StreamChoiceEditor(ChoiceLists::frameSizeChoices()));
      break;
    case streamProfile::kFrameRate:
      attr->SetEditor(new StreamChoiceEditor(ChoiceLists::frameRateChoices()));
      break;
    case streamProfile::kVideoBitrate:
      // Video bitrate is typed as a number limited to 24 through 2000.
      attr->SetEditor(new wxGridCellNumberEditor(24, 2000));
      break;
    case streamProfile::kAudioBitrate:
      attr->SetEditor(new StreamChoiceEditor(ChoiceLists::audioBitrateChoices()));
      break;
    default:  // the name keeps the grid's text editor
      break;
  }
  // The number display only aligns: the grid's string cells are drawn as their text.
  if (column >= streamProfile::kWidth) attr->SetRenderer(new wxGridCellNumberRenderer);
  // A read-only column refuses the grid's editors; toggleEncodeCell tests the same flag before
  // ticking.
  attr->SetReadOnly(locked);
  // A locked value is hidden by drawing it in the cell's own background colour; taking
  // both colours from the grid keeps that true, and the text readable, in dark themes.
  attr->SetTextColour(locked ? m_streamsGrid->GetDefaultCellBackgroundColour()
                             : m_streamsGrid->GetDefaultCellTextColour());
  m_streamsGrid->SetColAttr(column, attr);
}

StreamsTable::Rows mainFrame::streamRows() const {
  // A fixed-size copy of every cell's text, row by row; empty cells stay empty strings.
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
      // SetCellValue sends no change event, so loading profiles neither marks the page modified
      // nor runs the width and height rounding in OnGridCellChanged.
      m_streamsGrid->SetCellValue(row, column, rows[row].cells[column]);
    }
  }
}

void mainFrame::loadFactoryStreams() { setStreamRows(StreamsTable::factoryStreamProfiles()); }

void mainFrame::loadDefaultStreams() {
  // The file messages are not translated.
  StreamsTable::Rows rows;
  wxString errors;
  // Load fills rows only on success; errors receives the parser's text for a corrupt file.
  switch (StreamProfilesFile::Load(StreamProfilesFile::LoadPath(m_services.paths), &rows, &errors)) {
    case StreamProfilesFile::Outcome::kLoaded:
      setStreamRows(rows);
      return;
    case StreamProfilesFile::Outcome::kMissing:
      m_services.prompts.ShowError("Unable to locate <default_streams.xml>\n", "Error", nullptr);
      // A missing file is reported and replaced by the factory profiles straight away.
      loadFactoryStreams();
      return;
    case StreamProfilesFile::Outcome::kCorrupt:
      // The parser's messages are text, never a format.
      m_services.prompts.ShowError("<default_streams.xml> corrupted:\n" + errors, "Error", nullptr);
      // Falls through to the check below, like the wrong-root case.
      break;
    case StreamProfilesFile::Outcome::kWrongRoot:
      m_services.prompts.ShowPlain("Loaded file is not a video setting file", nullptr);
      break;
  }
  // A damaged or foreign file takes nothing away: profiles the table holds stay. Only a
  // table holding none, as at start-up, gets the factory profiles, as for a missing file.
  const StreamsTable::Rows current = streamRows();
  // For example, at start-up with a corrupt file the grid is empty, so the factory profiles are
  // loaded; with profiles already showing, the table is left untouched.
  if (std::any_of(current.begin(), current.end(), [](const streamProfile& p) { return p.isNamed(); })) return;
  loadFactoryStreams();
}

void mainFrame::saveDefaultStreams() {
  // Writes every row of the grid, including empty ones, to the save path given by the app paths.
  if (!StreamProfilesFile::Save(StreamProfilesFile::SavePath(m_services.paths), streamRows())) {
    // The message has no detail after its colon: Save reports only success or failure.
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
    // Column locks are set per column through column attributes, so row 0 stands for the whole
    // column.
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
  // The crop fields and "Deinterlace" change together, and only when the group's state differs, so
  // an unchanged group is not touched.
  if (after.videoOptionsEnabled != before.videoOptionsEnabled) {
    for (wxWindow* option : {static_cast<wxWindow*>(m_cropTop), static_cast<wxWindow*>(m_cropRight),
                             static_cast<wxWindow*>(m_cropLeft), static_cast<wxWindow*>(m_cropBottom),
                             static_cast<wxWindow*>(m_deinterlace)}) {
      option->Enable(after.videoOptionsEnabled);
    }
  }
  for (int column = 0; column < streamProfile::kColumnCount; ++column) {
    // Only columns whose lock changed get a new attribute; the others keep theirs.
    if (after.locked[column] != before.locked[column]) setStreamsColumnAttr(column, after.locked[column]);
  }
  // Redraws every cell so that newly locked columns hide their text and unlocked ones show it
  // again.
  m_streamsGrid->ForceRefresh();
}

// Every interlock change is a snapshot, a change to a copy and a display of the difference: the
// rules live in StreamsInterlocks and this class only reads and shows the controls.
void mainFrame::applyInterlock(const std::function<void(StreamsInterlocks::State&)>& change) {
  const StreamsInterlocks::State before = interlockState();
  StreamsInterlocks::State after = before;
  change(after);
  showInterlockState(before, after);
}

void mainFrame::applyAudioOnlyState() {
  const bool audioOnly = m_encodeAudioOnly->IsChecked();
  // The box's tick is read before the rule runs, so the rule works on the state the user has just
  // set.
  applyInterlock([audioOnly](StreamsInterlocks::State& state) { StreamsInterlocks::applyAudioOnlyState(state, audioOnly); });
}

// A function taking the state passes directly as the change.
void mainFrame::applyAspectRatioState() { applyInterlock(StreamsInterlocks::applyAspectRatioState); }

void mainFrame::applySourceDimensionState() { applyInterlock(StreamsInterlocks::applySourceDimensionState); }

// ---- The audio-only data file ---------------------------------------------------------

void mainFrame::checkAudioOnlySupport() {
  // Looked for among the data the program ships, by its absolute path: the process's
  // current directory stays as it was.
  const wxString path = JobPaths::join(m_services.paths.sharedDataDir(), kAudioOnlyDataName);
  if (wxFileName::FileExists(path)) {
    m_encodeAudioOnly->Enable();
    // jobSettings passes this path on; it is cleared when the file is absent, so a job then
    // carries an empty path.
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
  // While a run is on, setBusyState has disabled both encode menus and setIdleState restores them
  // for the shown page, so nothing is changed here.
  if (isEncodingRunning()) return;
  wxMenuBar* menuBar = GetMenuBar();
  // The "Encode Batch" menu is usable only on the Batch page and "Encode" only on the Video page.
  menuBar->EnableTop(kMenuEncodeBatch, batchPage);
  menuBar->EnableTop(kMenuEncode, !batchPage);
  menuBar->Refresh();
  Refresh();
}

// The null test lets this be called before buildStreamsColumn has created the flag.
bool mainFrame::isEncodingRunning() const { return m_encodingFlag && m_encodingFlag->IsChecked(); }

// ---- Handlers built here ------------------------------------------------------------

void mainFrame::OnClose(wxCloseEvent& event) {
  // A close that cannot be vetoed, such as one forced by Close(true), leaves the window and the
  // run as they are.
  if (isEncodingRunning()) {
    // The window and the encoding stay; a close that cannot be refused is ignored.
    if (event.CanVeto()) event.Veto();
    return;
  }
  // Unregisters the filter module before the window goes.
  unregisterFilterModule();
  Destroy();
}

void mainFrame::OnExit(wxCommandEvent& /*event*/) {
  // The Exit item is among those setBusyState disables, so no running-encoding check is made here.
  unregisterFilterModule();
  Destroy();
}

void mainFrame::OnAbout(wxCommandEvent& /*event*/) {
  // Created on the heap, shown modally and then destroyed explicitly, as the toolkit expects of
  // modal dialogs created with new.
  auto* about = new About(this, 10022, _("About Framewell"), wxDefaultPosition, wxSize(420, 450),
                          wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
  about->ShowModal();
  about->Destroy();
}

void mainFrame::OnSecretPhrase(wxCommandEvent& /*event*/) { showSecretPhraseDialog(); }

void mainFrame::OnToolSecretPhrase(wxCommandEvent& /*event*/) { showSecretPhraseDialog(); }

void mainFrame::showSecretPhraseDialog() {
  // Gets the prompts and configuration it works with; it is destroyed as soon as the modal loop
  // ends.
  auto* dialog = new securityKeyDialog(m_services.prompts, m_services.config, this, 10000, _("Secret Phrase"),
                                       wxDefaultPosition, wxSize(400, 300),
                                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
  dialog->ShowModal();
  dialog->Destroy();
}

void mainFrame::OnSecurityFileManager(wxCommandEvent& /*event*/) { showSecurityFileManager(); }

void mainFrame::OnToolSecurityFileManager(wxCommandEvent& /*event*/) { showSecurityFileManager(); }

void mainFrame::showSecurityFileManager() {
  // The menu item and the toolbar tool share this one entry point.
  securityDialog::showModal(m_services.prompts, m_services.config, this);
}


// The width and height rule runs after the entry above, which lets the event go on.
void mainFrame::OnStreamsCellChanged(wxGridEvent& event) {
  // Skipping passes the event on to OnGridCellChanged, the table's general entry for cell changes.
  setModified(true);
  event.Skip();
}

void mainFrame::OnGridCellChanged(wxGridEvent& event) {
  // Any grid's change arrives here; only the streams table has a Width or Height column.
  const int row = event.GetRow();
  const int column = event.GetCol();
  if (event.GetId() == kIdStreamsGrid && row >= 0 && row < StreamsTable::kRows &&
      (column == streamProfile::kWidth || column == streamProfile::kHeight)) {
    // roundUpTo16 returns no value for text it does not accept, and the cell then keeps the text
    // as typed.
    if (const auto rounded = StreamsTable::roundUpTo16(m_streamsGrid->GetCellValue(row, column))) {
      // SetCellValue sends no change event, so the rounded value does not come back into this
      // handler.
      m_streamsGrid->SetCellValue(row, column, *rounded);
    }
  }
  setModified(true);
}

void mainFrame::OnClearStreamRows(wxCommandEvent& /*event*/) {
  // IsSelection also counts a single selected cell, so one selected cell in the Encode column is
  // enough to clear its row.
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
    // SetCellValue sends no change events, so clearing rows does not mark the page modified.
    for (int column = 0; column < streamProfile::kColumnCount; ++column) m_streamsGrid->SetCellValue(row, column, "");
  }
}

void mainFrame::OnSaveDefaultStreams(wxCommandEvent& /*event*/) {
  // Asked with no parent window and default answer false; the file is written only on Yes.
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
    // Replaces every row of the grid with the factory profiles, discarding whatever the grid held.
    loadFactoryStreams();
  }
}

void mainFrame::OnMaintainAspectRatio(wxCommandEvent& /*event*/) {
  // The rule runs first, so the page is marked modified with the boxes and locks already updated.
  applyAspectRatioState();
  setModified(true);
}

void mainFrame::OnMaintainSourceDimension(wxCommandEvent& /*event*/) {
  applySourceDimensionState();
  setModified(true);
}

void mainFrame::OnEncodeAudioOnly(wxCommandEvent& /*event*/) {
  // Applies the audio-only rule to the other boxes, the crop group and the column locks, then
  // marks the page modified.
  applyAudioOnlyState();
  setModified(true);
}

// ---- Single encoding --------------------------------------------------------------

void mainFrame::startEncoding() {
  const wxString title = AppIdentity::kProductTitle;
  // A second request during a run only asks to cancel; the run itself reads the cancel request and
  // ends.
  if (isEncodingRunning()) {
    if (m_services.prompts.AskYesNo(_("Cancel encoding ?"), wxGetTranslation(title), false, this)) {
      setCancelRequested(true);
    }
    return;
  }
  if (!m_services.prompts.AskYesNo(_("Start encoding ?"), wxGetTranslation(title), false, this)) return;

  // A cancel left over from an earlier run must not stop this one.
  setCancelRequested(false);
  // The job and progress controls are bound before validation, which reads them.
  bindJobControls(jobSettings());
  bindProgressControls(*m_runView);
  // Returns without changing the window's state when validation fails or is refused.
  if (!waitAndValidate(false, this)) return;
  if (!hasStreamProfiles()) {
    m_services.prompts.ShowPlain(_("No stream selected"), this);
    return;
  }
  // Busy before the run starts, so menus, tools and the close handler see the run from its first
  // moment.
  setBusyState();
  buildEncodingJob();
  // The code treats runJob's return as the end of the run: the factory is released and the window
  // made idle straight after.
  runJob(false, m_generateHtml->IsChecked(), m_graphicToolbar->IsChecked(), m_showVideo->IsChecked(), this);
  m_jobFactory.reset();
  setIdleState();
  // The input field may have changed while the run was on, when nothing was probed.
  if (m_inputText->GetValue() != probedInput()) {
    probeInputFile();
    // Re-applies the audio-only rule when the new probe leaves the audio-only box ticked.
    if (isAudioOnlySelected()) applyAudioOnlyState();
  }
}

void mainFrame::buildEncodingJob() {
  // A new factory for every run; startEncoding and BatchWindow::encodeShownJob release it right
  // after runJob.
  m_jobFactory = std::make_unique<aeEngineFactory>();
  // The key as the output wants it: the phrase's bytes and a terminating NUL, wiped
  // once the output has its own copy.
  std::vector<char> key;
  if (m_secureVideo->IsChecked()) {
    // With "Secure this Video" ticked and no stored phrase, the user is told and the job is built
    // without a key.
    if (const std::optional<SecretBytes> phrase = readSecretPhrase(m_services.config)) {
      key.assign(phrase->view().begin(), phrase->view().end());
      key.push_back('\0');
    } else {
      m_services.prompts.ShowPlain("Secret phrase is empty - unable to apply security to this video!", this);
    }
  }
  // An empty key means no key: the job gets a null pointer rather than an empty string.
  buildJob(*m_jobFactory, key.empty() ? nullptr : key.data());
  // Written through a volatile pointer so that the compiler cannot drop the zeroing as stores that
  // are never read.
  volatile char* wipe = key.data();
  for (size_t i = 0; i < key.size(); ++i) wipe[i] = 0;
}

// Every value is read from the Video page's controls as they are now; the crop, time and stream
// values stay text.
JobSettings mainFrame::jobSettings() const {
  JobSettings job;
  job.input = m_inputText->GetValue();
  job.output = m_outputText->GetValue();
  job.start = m_startTime->GetValue();
  job.end = m_endTime->GetValue();
  job.cropTop = m_cropTop->GetValue();
  job.cropRight = m_cropRight->GetValue();
  job.cropLeft = m_cropLeft->GetValue();
  job.cropBottom = m_cropBottom->GetValue();
  job.audioOnly = m_encodeAudioOnly->IsChecked();
  job.keepAspect = m_maintainAspectRatio->IsChecked();
  job.keepSourceSize = m_maintainSourceDimension->IsChecked();
  job.deinterlace = m_deinterlace->IsChecked();
  job.audioGain = m_audioGain->GetValue();
  job.expireEnabled = m_enableExpireDate->IsChecked();
  // Day, month and four-digit year joined by hyphens; the date is formatted even when the expiry
  // box is unticked.
  job.expireDate = m_expireDate->GetValue().Format("%d-%m-%Y");
  job.streams = streamRows();
  // Empty when the audio-only data file was not found at start-up.
  job.audioOnlyDataPath = m_audioOnlyDataPath;
  return job;
}

void mainFrame::setBusyState() {
  wxMenuBar* menuBar = GetMenuBar();
  wxToolBar* toolbar = GetToolBar();
  // Disables the whole File menu, so Exit cannot be chosen during a run.
  menuBar->EnableTop(kMenuFile, false);
  for (int id : {kIdMenuEncode, kIdExit, kIdCheckForUpdates, kIdSelectTempPath, kIdSecretPhrase}) {
    menuBar->Enable(id, false);
  }
  for (int id : {kIdToolOpen, kIdToolSave, kIdToolSecretPhrase, kIdEncodeTool, kIdToolCheckForUpdates}) {
    toolbar->EnableTool(id, false);
  }
  menuBar->EnableTop(kMenuEncodeBatch, false);
  menuBar->EnableTop(kMenuEncode, false);
  // Both flags are set for any run, single or batch: isEncodingRunning reads the first,
  // BatchWindow::isEncodingRunning the second.
  m_encodingFlag->SetValue(true);
  m_batchEncodingFlag->SetValue(true);
  // With this label the same button asks to cancel the run, through startEncoding.
  m_encodeButton->SetLabel("Cancel");
}

void mainFrame::setIdleState() {
  wxMenuBar* menuBar = GetMenuBar();
  wxToolBar* toolbar = GetToolBar();
  menuBar->EnableTop(kMenuFile, true);
  // Re-enables the items setBusyState disabled; the File menu comes back first.
  for (int id : {kIdMenuEncode, kIdExit, kIdCheckForUpdates, kIdSelectTempPath}) menuBar->Enable(id, true);
  // The run view may have turned the status red; it is reset with the rest of the progress
  // display.
  m_runView->setStatusRed(false);
  m_runView->setStatus(_("0 Stream(s) : Done 0 %"));
  m_runView->setGauge(0);
  m_encodingFlag->SetValue(false);
  m_encodeButton->SetLabel(_("Encode"));
  m_runView->setElapsed("00:00:00");
  m_runView->setRemaining("00:00:00");
  // Clearing the batch flag here ends the running state for the batch runner's view as well.
  m_batchEncodingFlag->SetValue(false);
  m_encodeBatchButton->SetLabel(_("Encode"));
  m_runView->setBatchGauge(0);
  menuBar->Enable(kIdSecretPhrase, true);
  for (int id : {kIdToolOpen, kIdToolSave, kIdToolSecretPhrase, kIdEncodeTool, kIdToolCheckForUpdates}) {
    toolbar->EnableTool(id, true);
  }
  // setBusyState disabled both encode menus; only the one belonging to the page now shown is
  // enabled again.
  const int page = m_notebook->GetSelection();
  if (page == 0) menuBar->EnableTop(kMenuEncodeBatch, true);
  if (page == 1) menuBar->EnableTop(kMenuEncode, true);
}

void mainFrame::probeInputFile() {
  // Unticked first, so a path that does not exist leaves the box unticked, while the source values
  // from an earlier file stay shown.
  m_encodeAudioOnly->SetValue(false);
  const wxString input = m_inputText->GetValue();
  if (!wxFileName::FileExists(input)) return;
  m_sourceWidth->ChangeValue("0");
  m_sourceHeight->ChangeValue("0");
  // Placeholder values for the duration while the probe runs.
  m_sourceDuration->ChangeValue("0:0");
  // Nothing of the previous file may stay beside the new one's values.
  m_sourceFps->ChangeValue(wxEmptyString);
  m_sourceChannels->ChangeValue(wxEmptyString);
  m_sourceSampleRate->ChangeValue(wxEmptyString);
  // Refresh followed by Update paints the cleared values at once, before the probe takes its time.
  Refresh();
  Update();

  // The probe is told whether audio-only can be offered: the box must be both shown and enabled.
  const bool audioOnlyUsable = m_encodeAudioOnly->IsShown() && m_encodeAudioOnly->IsThisEnabled();
  const std::optional<ProbeReport> report = probeInput(input, audioOnlyUsable, this);
  // A failed probe leaves the placeholder values in the fields.
  if (!report) return;
  m_sourceWidth->ChangeValue(report->width);
  m_sourceHeight->ChangeValue(report->height);
  m_sourceDuration->ChangeValue(report->duration);
  // A file that gave neither a picture nor a sound (one that cannot be read) has no
  // frame rate, channels or sample rate to show.
  const bool readNothing = report->width == "0" && report->height == "0" && report->sampleRate == "0";
  if (!readNothing) {
    m_sourceFps->ChangeValue(report->frameRate);
    m_sourceChannels->ChangeValue(report->channels);
    m_sourceSampleRate->ChangeValue(report->sampleRate);
  }

  const bool encodable = report->outcome.encodable;
  m_encodeAudioOnly->SetValue(report->outcome.audioOnlyTicked);
  // Both encode buttons follow the probe: a file that cannot be encoded disables them.
  m_encodeButton->Enable(encodable);
  m_encodeBatchButton->Enable(encodable);
  // A file that can be encoded makes the tool usable again after one that could not.
  GetToolBar()->EnableTool(kIdEncodeTool, encodable);

  // The preview plays only an encodable file with the preview item ticked; anything else stops it.
  if (GetMenuBar()->IsChecked(kIdVideoSourcePreview) && encodable) {
    m_mediaPreview.loadAndPlay(input);
  } else {
    m_mediaPreview.stop();
  }
}

void mainFrame::showTempDirDialog(wxWindow* parent) {
  // Shown modally with the given parent and destroyed once closed; getTempDir and chooseTempDir
  // reach it through the callback set in the constructor.
  auto* dialog = new tmpFileRootDialog(m_services.prompts, m_services.config, parent, 10085,
                                       _("Temporary files directory"), wxDefaultPosition, wxSize(630, 150),
                                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
  dialog->ShowModal();
  dialog->Destroy();
}

void mainFrame::OnToolEncode(wxCommandEvent& /*event*/) {
  // Page 0 is "Batch", page 1 is "Video".
  const int page = m_notebook->GetSelection();
  if (page == 1) startEncoding();
  // The "Encode Batch" menu item shares this identifier and is enabled only on the Batch page, so
  // it also comes here and runs the batch.
  if (page == 0) runBatch();
}

void mainFrame::OnMenuEncode(wxCommandEvent& /*event*/) { startEncoding(); }

void mainFrame::OnEncodeButton(wxCommandEvent& /*event*/) { startEncoding(); }

// The frame is passed as the parent of whatever chooseTempDir shows.
void mainFrame::OnSelectTempPath(wxCommandEvent& /*event*/) { chooseTempDir(this); }

// SetValue sends a text event too, so this runs both when the user types and when code sets the
// input field.
void mainFrame::OnInputChanged(wxCommandEvent& /*event*/) {
  // A run keeps the job it was built with; the new input is probed once the run is over.
  if (!isEncodingRunning()) {
    probeInputFile();
    if (isAudioOnlySelected()) applyAudioOnlyState();
  }
  // In batch mode the selected row's path follows the input field; with no row selected nothing is
  // written.
  if (m_batch.batchMode()) updateBatchRowPath();
  setModified(true);
}

void mainFrame::OnBrowseInput(wxCommandEvent& /*event*/) {
  wxString input = m_inputText->GetValue();
  wxString output = m_outputText->GetValue();
  // chooseInputFile may change both paths; on refusal neither field changes.
  if (!chooseInputFile(input, output, this)) return;
  // Set through SetValue so the input change handler probes the new file.
  m_inputText->SetValue(input);
  m_outputText->SetValue(output);
}

void mainFrame::OnBrowseOutput(wxCommandEvent& /*event*/) {
  wxString output = m_outputText->GetValue();
  chooseOutputFile(output, this);
  // Set only when changed, so an unchanged path does not mark the page modified.
  if (output != m_outputText->GetValue()) m_outputText->SetValue(output);
}

// ---- Settings files ------------------------------------------------------------------

namespace {

// Shown before a single video settings file is saved while batch mode is on.
const char kBatchModeWarning[] =
    "Batch mode is active and you are saving a single XML video setting\nPay attention to XML file name.";

// A menu label shows a path as it is: "&" would otherwise mark a mnemonic and a tab start
// an accelerator.
wxString RecentLabel(int n, const wxString& path) {
  // For example, n = 2 and the path /data/a&b.xml give the label "2. /data/a&&b.xml", which the
  // menu shows as the path itself.
  wxString shown = wxControl::EscapeMnemonics(path);
  shown.Replace("\t", " ");
  return wxString::Format("%d. ", n) + shown;
}

}  // namespace

// Holds more than JobSettings does: the web-page, security and web-extension options, and the
// expiry date as a date. Comparing two of these detects edits that ran no change handler
// (OnPageChanged).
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
  // Fills the given root from the page's current settings and returns that root.
  VideoSettingsFile::buildElements(root, videoSettings());
  return root;
}

// The text is formatted by VideoSettingsFile from the picker's current date.
wxString mainFrame::getExpireDateText() const { return VideoSettingsFile::expireDateText(m_expireDate->GetValue()); }

void mainFrame::clearStreamsGrid() {
  // Empty rows wipe every cell; the Encode column gets an unlocked attribute again.
  setStreamRows(StreamsTable::Rows());
  setStreamsColumnAttr(streamProfile::kEncode, false);
}

void mainFrame::applyVideoSettings(const XmlTreeDocument& document) {
  // A document that is not a video settings document changes nothing, and nothing is reported
  // here.
  if (!VideoSettingsFile::isSettingsDocument(document)) return;
  VideoSettings s = VideoSettingsFile::read(document.GetRoot());
  VideoSettingsFile::normalizeLoaded(s);
  // Cleared first, so rows that the document does not fill come out empty.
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
  // The media extension follows the web-extension box as loaded, through
  // VideoSettingsFile::mediaExtension.
  setMediaExtension(VideoSettingsFile::mediaExtension(s.manageIIS));
  m_secureVideo->SetValue(s.secureVideo);
  // Enables the expiry box only for a secured video, as OnSecureVideo does.
  m_enableExpireDate->Enable(s.secureVideo);
  m_audioGain->SetValue(s.audioGain);
  m_enableExpireDate->SetValue(s.expireEnabled);
  // An unticked expiry leaves the picker's date as it was.
  if (s.expireEnabled) m_expireDate->SetValue(s.expireDate);
  m_expireDate->Enable(s.expireEnabled);
  // The profiles are in place before the locks are applied, so locked columns hide the loaded
  // values.
  setStreamRows(s.streams);

  // The current state is the baseline: only what differs from the loaded choices is changed, with
  // the audio-only tick as the probe and the file left it.
  showInterlockState(interlockState(), VideoSettingsFile::interlockState(m_encodeAudioOnly->IsChecked(),
                                                                         s.keepAspect, s.keepSourceSize));
  Refresh();
}

SettingsFileFlow::Writer mainFrame::videoSettingsWriter() const {
  // The settings are copied when the writer is made, so edits made while the save dialog is open
  // are not written.
  return [settings = videoSettings()](const wxString& file) { return VideoSettingsFile::save(file, settings); };
}

SettingsFileFlow::Writer mainFrame::batchSettingsWriter() const {
  // Captures the frame, so the batch's row documents are read when the file is written, not when
  // the writer is made.
  return [this](const wxString& file) { return BatchSettingsFile::save(file, m_batch.rowDocuments()); };
}

void mainFrame::loadVideoSettings(const wxString& path) {
  // The file is read and checked whole before the page changes at all.
  const std::optional<XmlTreeDocument> document = m_settingsFiles.readVideoSettings(path, this);
  if (!document) return;
  applyVideoSettings(*document);
  // Applying the document goes through the controls, so the page is marked modified afterwards.
  setModified(true);
}

bool mainFrame::writeVideoSettingsFile(const wxString& path) {
  // Writes without any dialog, to the given path.
  return m_settingsFiles.write(SettingsFileFlow::Kind::kVideoSettings, path, videoSettingsWriter());
}

void mainFrame::warnIfBatchMode() {
  // Only a warning: the save goes on whatever the answer.
  if (m_batch.batchMode()) m_services.prompts.ShowWarning(kBatchModeWarning, AppIdentity::kProductTitle, this);
}

void mainFrame::saveVideoSettings() {
  warnIfBatchMode();
  // The output path is passed along with a writer holding the page's settings at this moment.
  m_settingsFiles.save(SettingsFileFlow::Kind::kVideoSettings, m_outputText->GetValue(), videoSettingsWriter(), this);
}

void mainFrame::saveVideoSettingsAs() {
  warnIfBatchMode();
  // The Save As form of the same call, with the same output path and writer.
  m_settingsFiles.saveAs(SettingsFileFlow::Kind::kVideoSettings, m_outputText->GetValue(), videoSettingsWriter(),
                         this);
}

void mainFrame::loadBatchSettings(const wxString& path) {
  // The rows of a run or of its check stay as they are until it ends.
  if (isBatchBusy()) return;
  // The whole file is read and checked before the batch held now is touched.
  const std::optional<std::vector<BatchSettingsFile::Row>> rows = m_settingsFiles.readBatchSettings(path, this);
  if (!rows) return;
  // Loading a batch file always turns batch mode on, even for a file with no rows.
  m_batch.setBatchMode(true);
  if (m_batchGrid->GetNumberRows() > 0) m_batchGrid->DeleteRows(0, m_batchGrid->GetNumberRows());
  std::vector<XmlTreeDocument> documents;
  // Row i of the grid and document i go together; a row that cannot be appended drops its document
  // with it.
  for (const BatchSettingsFile::Row& row : *rows) {
    const int n = m_batchGrid->GetNumberRows();
    if (!m_batchGrid->AppendRows(1)) {
      // A document without its row would put every later row out of step.
      m_services.prompts.ShowPlain("Impossible to add new video file", nullptr);
      continue;
    }
    m_batchGrid->SetCellValue(n, 0, row.input);
    documents.push_back(row.document);
  }
  // The whole set of documents replaces the batch's, in the grid's order.
  m_batch.replaceAll(std::move(documents));
  m_batchGrid->ForceRefresh();
}

bool mainFrame::writeBatchSettingsFile(const wxString& path) {
  return m_settingsFiles.write(SettingsFileFlow::Kind::kBatchSettings, path, batchSettingsWriter());
}

void mainFrame::saveBatchSettings() {
  // Saves every row document of the batch; the output field's path is passed along.
  m_settingsFiles.save(SettingsFileFlow::Kind::kBatchSettings, m_outputText->GetValue(), batchSettingsWriter(), this);
}

void mainFrame::saveBatchSettingsAs() {
  m_settingsFiles.saveAs(SettingsFileFlow::Kind::kBatchSettings, m_outputText->GetValue(), batchSettingsWriter(),
                         this);
}

// ---- Recent-file lists --------------------------------------------------------------

void mainFrame::addRecentFile(ConfigStore::RecentList list, const wxString& path) {
  // m_settingsFiles calls back through the callback installed in Create, which rebuilds that
  // list's menu.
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
  // Item n of a list has the identifier base + n, so n = 3 of the settings list is
  // kIdRecentSettingsFirst + 2; the event table sends only 13001 to 13009 and 14001 to 14009 to
  // the recent handlers, so the first identifiers and kSlots must stay within those.
  const int base = settings ? kIdRecentSettingsFirst - 1 : kIdRecentBatchFirst - 1;
  for (int n = 1; n <= recentList::kSlots; ++n) {
    // Removed only if present: Destroy of an identifier the menu lacks is an error.
    if (menu->FindItem(base + n)) menu->Destroy(base + n);
  }
  const std::vector<wxString> paths = recentList::entries(m_services.config, list);
  // Entries are numbered from 1 in the order recentList returns them.
  for (size_t i = 0; i < paths.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    menu->Append(base + n, RecentLabel(n, paths[i]), wxEmptyString, wxITEM_NORMAL);
  }
}

void mainFrame::OnRecentSettingsFile(wxCommandEvent& event) {
  // For example, the identifier kIdRecentSettingsFirst + 2 gives n = 3, the third entry of the
  // settings list.
  const int n = event.GetId() - (kIdRecentSettingsFirst - 1);
  loadVideoSettings(m_services.config.RecentFile(ConfigStore::RecentList::kSettingsFiles, n));
}

void mainFrame::OnRecentBatchFile(wxCommandEvent& event) {
  const int n = event.GetId() - (kIdRecentBatchFirst - 1);
  // Batch files load through loadBatchSettings, which does nothing while a batch or its check is
  // running.
  loadBatchSettings(m_services.config.RecentFile(ConfigStore::RecentList::kBatchFiles, n));
}

// ---- Batch list ---------------------------------------------------------------------

namespace {

// Shown by loadSelectedBatchRow when no list row with a stored document is selected.
const char kNoRowSelected[] =
    "NESSUNA RIGA SELEZIONATA \n\n le modifiche qui apportate non verrano considerate al fine delle impostazioni "
    "dell'encoding in batch dei file\n ";

}  // namespace

int mainFrame::getBatchRowCount() const { return m_batchGrid->GetNumberRows(); }

// GetSelectedRows reports rows selected whole, which the list's row selection mode makes every
// selection.
int mainFrame::selectedListRow() const {
  const wxArrayInt rows = m_batchGrid->GetSelectedRows();
  int first = -1;
  // The lowest selected row in range, or -1 for none: with five rows and {4, 2, 7} selected, 7 is
  // skipped and 2 is returned.
  for (int row : rows) {
    if (row >= 0 && row < m_batchGrid->GetNumberRows() && (first < 0 || row < first)) first = row;
  }
  return first;
}

int mainFrame::selectedDocumentRow() const {
  const int row = selectedListRow();
  // A selected list row without a matching document in m_batch counts as no row.
  return m_batch.hasRow(row) ? row : -1;
}

void mainFrame::selectBatchRow(int row) {
  // Cleared first so that exactly one row is left selected.
  m_batchGrid->ClearSelection();
  m_batchGrid->SelectRow(row);
  // Scrolls so that the chosen row is visible in the list.
  m_batchGrid->MakeCellVisible(row, 0);
  m_batch.setSelectedRow(row);
}

bool mainFrame::isBatchBusy() const {
  // Covers a batch run, its per-file check and a single encoding alike.
  return m_batch.batchRunning() || m_batch.checkRunning() || isEncodingRunning();
}

void mainFrame::addBatchVideo() {
  // Cleared so that, when the input field is set below, updateBatchRowPath finds no row and leaves
  // every row's path alone.
  m_batchGrid->ClearSelection();
  wxString input = m_inputText->GetValue();
  wxString output = m_outputText->GetValue();
  if (!chooseInputFile(input, output, this)) return;
  // No row is selected: the input's change handler writes no row's path.
  m_inputText->SetValue(input);
  m_outputText->SetValue(output);

  // Batch mode goes on before the row is added, so the handlers that follow treat the page as a
  // batch row.
  m_batch.setBatchMode(true);
  const int n = m_batchGrid->GetNumberRows();
  m_batchGrid->ClearSelection();
  const bool appended = m_batchGrid->AppendRows(1);
  if (appended) {
    // The grid holds the input path as the field now shows it, after chooseInputFile.
    m_batchGrid->SetCellValue(n, 0, m_inputText->GetValue());
  } else {
    m_services.prompts.ShowPlain("Impossible to add new video file", nullptr);
  }
  m_batchGrid->ForceRefresh();
  // Profiles and options go back to the defaults even when the row could not be added.
  loadDefaultStreams();
  resetVideoControls();
  if (!appended) return;
  // The new row's document records the reset page; the row is then selected, and its settings
  // become the baseline for edit detection.
  m_batch.appendRow(VideoSettingsFile::createDocument(videoSettings()));
  selectBatchRow(n);
  m_rowSettingsAsShown = videoSettings();
}

void mainFrame::removeBatchVideos() {
  // Deleting from the bottom up keeps the indices of rows not yet visited valid: with rows 1 and 3
  // selected, row 3 goes before row 1.
  for (int row = m_batchGrid->GetNumberRows() - 1; row >= 0; --row) {
    if (!m_batchGrid->IsInSelection(row, 0)) continue;
    if (m_batchGrid->DeleteRows(row, 1)) {
      // The grid row and its document are removed together, so the two lists stay in step.
      m_batch.removeRow(row);
    } else {
      m_services.prompts.ShowPlain("Impossible to remove video file", nullptr);
    }
  }
  // The old baseline belongs to a row that may be gone; it is dropped so no stale comparison is
  // made on the next page change.
  m_rowSettingsAsShown.reset();
  if (m_batchGrid->GetNumberRows() > 0) {
    selectBatchRow(0);
  } else {
    // Removing the last row ends batch mode.
    m_batch.setBatchMode(false);
  }
}

void mainFrame::resetVideoControls() {
  for (wxTextCtrl* field : {m_startTime, m_endTime, m_cropTop, m_cropRight, m_cropLeft, m_cropBottom}) {
    // SetValue runs each field's change handler, so this marks the page modified.
    field->SetValue("0");
  }
  m_enableExpireDate->SetValue(false);
  m_expireDate->Disable();
  // Aspect ratio, audio only and the web-page box are not touched here.
  for (wxCheckBox* box : {m_maintainSourceDimension, m_deinterlace, m_showVideo, m_graphicToolbar, m_secureVideo}) {
    box->SetValue(false);
  }
  // An unsecured video has no expiry to enable.
  m_enableExpireDate->Disable();
  // Check boxes set with SetValue run no handler, so the interlock rules are applied here by hand,
  // aspect ratio first and then audio only.
  applyAspectRatioState();
  applyAudioOnlyState();
}

void mainFrame::loadSelectedBatchRow() {
  const int row = selectedDocumentRow();
  if (row < 0) {
    m_services.prompts.ShowPlain(kNoRowSelected, nullptr);
    // With no row, the page's edits belong to no row: the modified mark and the baseline are both
    // dropped.
    setModified(false);
    m_rowSettingsAsShown.reset();
    return;
  }
  // Applying the document goes through the controls and marks the page modified; the mark is
  // cleared again below.
  applyVideoSettings(m_batch.rowDocument(row));
  Refresh();
  // Update paints the row's values at once, before the page appears.
  Update();
  // What a row shows is no edit of it: only changes made from now on are stored back.
  setModified(false);
  // The shown settings become the baseline that OnPageChanged compares against.
  m_rowSettingsAsShown = videoSettings();
}

void mainFrame::storeBatchRowSettings() {
  const int row = selectedDocumentRow();
  if (row < 0) return;
  const VideoSettings shown = videoSettings();
  // The stored document is built from the page as shown, and the baseline moves to match it.
  m_batch.replaceRow(row, VideoSettingsFile::createDocument(shown));
  m_rowSettingsAsShown = shown;
}

void mainFrame::updateBatchRowPath() {
  const int row = selectedListRow();
  // Changes only the list's text; the row's document is updated when the page is left
  // (storeBatchRowSettings).
  if (row >= 0) m_batchGrid->SetCellValue(row, 0, m_inputText->GetValue());
}

void mainFrame::OnBatchRowSelected(wxGridRangeSelectEvent& event) {
  // Only a selection is remembered; clearing one leaves the row to come back to.
  if (event.Selecting()) m_batch.setSelectedRow(event.GetTopRow());
  // Skipped so the grid goes on with its own selection handling.
  event.Skip();
}

// Passes the change on to OnGridCellChanged, where non-stream grids only mark the page modified.
void mainFrame::OnBatchCellChanged(wxGridEvent& event) { event.Skip(); }

void mainFrame::OnPageChanging(wxBookCtrlEvent& event) {
  // With no row selected, the remembered row is selected again so the Video page can load it after
  // the change.
  if (m_batch.batchMode() && selectedListRow() < 0) {
    const int row = m_batch.selectedRow();
    // The second argument false replaces any selection instead of adding to it.
    if (row < m_batchGrid->GetNumberRows()) m_batchGrid->SelectRow(row, false);
  }
  event.Skip();
}

void mainFrame::OnPageChanged(wxBookCtrlEvent& event) {
  // Page 0 is "Batch", page 1 is "Video".
  const int page = event.GetSelection();
  // While a run or its check is on, they own the page's contents: the page only changes.
  const bool busy = isBatchBusy();
  // Leaving the Video page: edits are stored into the selected row.
  if (page == 0) {
    enableMenusForPage(true);
    if (m_batch.batchMode() && !busy) {
      // A control without a change handler (such as "Deinterlace") is an edit too.
      const bool edited = isModified() || (m_rowSettingsAsShown && *m_rowSettingsAsShown != videoSettings());
      if (edited) storeBatchRowSettings();
      setModified(false);
    }
  }
  // Entering the Video page: the selected row's settings are loaded onto it.
  if (page == 1) {
    // Loaded before the menus change, so a run or check that is busy leaves the page as the run
    // has it.
    if (m_batch.batchMode() && !busy) loadSelectedBatchRow();
    enableMenusForPage(false);
  }
}

void mainFrame::OnAddVideo(wxCommandEvent& /*event*/) {
  // Quiet while a run or its check is busy; the button stays enabled.
  if (!isBatchBusy()) addBatchVideo();
}

void mainFrame::OnRemoveVideo(wxCommandEvent& /*event*/) {
  // Removes every selected row; quiet while a run or its check is busy.
  if (!isBatchBusy()) removeBatchVideos();
}

// ---- Batch run ----------------------------------------------------------------------

bool mainFrame::checkStreamProfiles() {
  // Used by both batch paths through BatchWindow, after validation.
  if (hasStreamProfiles()) return true;
  m_services.prompts.ShowPlain(_("No stream selected"), this);
  return false;
}

// The batch run's view of the window: its rules are the runner's.
class mainFrame::BatchWindow : public BatchRunView {
 public:
  explicit BatchWindow(mainFrame& frame) : m_frame(frame) {}

  wxWindow* window() override { return &m_frame; }
  void setBatchButtonLabel(const wxString& label) override { m_frame.m_encodeBatchButton->SetLabel(label); }
  void setBatchProgress(const wxString& text) override { m_frame.m_batchProgressText->SetLabel(text); }
  void enableBatchMenu(bool enabled) override { m_frame.GetMenuBar()->EnableTop(kMenuEncodeBatch, enabled); }
  // Enables the menus for whichever page is shown once the batch lets them go.
  void enableMenusForShownPage() override { m_frame.enableMenusForPage(m_frame.m_notebook->GetSelection() == 0); }
  void clearBatchSelection() override { m_frame.m_batchGrid->ClearSelection(); }
  // Selecting the row and then loading it puts that row's settings on the Video page, where
  // encodeShownJob reads them.
  void showBatchRow(int row) override {
    m_frame.selectBatchRow(row);
    m_frame.loadSelectedBatchRow();
  }
  // Reads the batch flag, which setBusyState and setIdleState set and clear with the single-run
  // flag.
  bool isEncodingRunning() const override { return m_frame.m_batchEncodingFlag->IsChecked(); }
  // Unticks the preview item for the batch and returns whether it was ticked, so that the runner
  // can decide about restoring it.
  bool takeSourcePreview() override {
    wxMenuBar* menuBar = m_frame.GetMenuBar();
    const bool ticked = menuBar->IsChecked(kIdVideoSourcePreview);
    menuBar->Check(kIdVideoSourcePreview, false);
    return ticked;
  }
  // Ticks the item back whatever takeSourcePreview found.
  void restoreSourcePreview() override { m_frame.GetMenuBar()->Check(kIdVideoSourcePreview, true); }
  bool checkShownJob() override {
    // Validates the job the page shows without running it or setting the busy state.
    m_frame.bindJobControls(m_frame.jobSettings());
    return m_frame.validateJob(&m_frame) && m_frame.checkStreamProfiles();
  }
  // The same steps as startEncoding without its questions: validate true passes false to
  // waitAndValidate, as startEncoding does, and validate false passes true.
  bool encodeShownJob(bool validate) override {
    m_frame.bindJobControls(m_frame.jobSettings());
    m_frame.bindProgressControls(*m_frame.m_runView);
    if (!m_frame.waitAndValidate(!validate, &m_frame) || !m_frame.checkStreamProfiles()) return false;
    m_frame.setBusyState();
    m_frame.buildEncodingJob();
    m_frame.runJob(true, m_frame.m_generateHtml->IsChecked(), m_frame.m_graphicToolbar->IsChecked(),
                   m_frame.m_showVideo->IsChecked(), &m_frame);
    m_frame.m_jobFactory.reset();
    m_frame.setIdleState();
    // True means the job ran; a cancel during the run is read by the runner through
    // isJobCancelled.
    return true;
  }
  void setJobCancel(bool cancel) override { m_frame.setCancelRequested(cancel); }
  bool isJobCancelled() const override { return m_frame.isCancelRequested(); }
  void setBatchSeconds(int seconds) override { m_frame.setBatchSeconds(seconds); }
  int batchSeconds() const override { return m_frame.batchSeconds(); }
  // The frame adds its web-page problems to the runner's report.
  wxString withWebPageProblems(const wxString& report) override { return m_frame.withWebPageProblems(report); }

 private:
  mainFrame& m_frame;
};

bool mainFrame::checkBatchFiles() { return m_batchRunner->checkBatchFiles(); }

bool mainFrame::checkBatchOutputs() { return m_batchRunner->checkBatchOutputs(); }

void mainFrame::runBatch() { m_batchRunner->runBatch(); }

void mainFrame::OnEncodeBatchButton(wxCommandEvent& /*event*/) {
  // During the per-file check the button asks the check to stop after its current row.
  if (m_batch.checkRunning()) {
    m_batch.setCheckRunning(false);
    return;
  }
  // Outside the check, the button starts a batch through the runner.
  runBatch();
}

// The table's second entry for the "Encode Batch" command, after the one that handles it.
void mainFrame::OnMenuEncodeBatch(wxCommandEvent& event) { OnEncodeBatchButton(event); }

// ---- Commands of the settings files and the Video page's change handlers --------------

void mainFrame::OnToolOpen(wxCommandEvent& /*event*/) {
  const int page = m_notebook->GetSelection();
  // An empty path is handed to the load call in place of a file name.
  if (page == 1) loadVideoSettings(wxString());
  if (page == 0) loadBatchSettings(wxString());
}

void mainFrame::OnToolSave(wxCommandEvent& /*event*/) {
  const int page = m_notebook->GetSelection();
  if (page == 1) saveVideoSettings();
  if (page == 0) saveBatchSettings();
}

// Each of these menu commands has a single settings call behind it; the toolbar tools reach the
// same calls through OnToolOpen and OnToolSave.
void mainFrame::OnLoadSettings(wxCommandEvent& /*event*/) { loadVideoSettings(wxString()); }
void mainFrame::OnSaveSettings(wxCommandEvent& /*event*/) { saveVideoSettings(); }
void mainFrame::OnSaveSettingsAs(wxCommandEvent& /*event*/) { saveVideoSettingsAs(); }
void mainFrame::OnLoadBatchSettings(wxCommandEvent& /*event*/) { loadBatchSettings(wxString()); }
void mainFrame::OnSaveBatchSettings(wxCommandEvent& /*event*/) { saveBatchSettings(); }
void mainFrame::OnSaveBatchSettingsAs(wxCommandEvent& /*event*/) { saveBatchSettingsAs(); }

// SetValue sends a text event, so this and the handlers below run for values set by code as well
// as for typing.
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

// A slider's SetValue sends no event, so loading a file or row runs this only for changes the user
// makes.
void mainFrame::OnAudioGainChanged(wxCommandEvent& event) {
  setModified(true);
  event.Skip();
}

// The picker's SetValue sends no event, so only a date the user picks reaches here.
void mainFrame::OnExpireDateChanged(wxDateEvent& event) {
  setModified(true);
  event.Skip();
}

// ---- Page options, the preview, web links, updates, the web-server extension --------

void mainFrame::OnGenerateHtmlPage(wxCommandEvent& /*event*/) {
  const bool ticked = m_generateHtml->IsChecked();
  // Unticking "Generate HTML page" unticks the two options that depend on it, and they are
  // disabled below until it is ticked again.
  if (!ticked) {
    m_showVideo->SetValue(false);
    m_graphicToolbar->SetValue(false);
  }
  m_showVideo->Enable(ticked);
  m_graphicToolbar->Enable(ticked);
}

void mainFrame::OnSecureVideo(wxCommandEvent& /*event*/) {
  const bool ticked = m_secureVideo->IsChecked();
  // An unsecured video keeps no expiry: the expiry box is unticked and the date picker disabled.
  if (!ticked) {
    m_enableExpireDate->SetValue(false);
    m_expireDate->Disable();
  }
  // Ticking enables only the expiry box; the date waits for that box to be ticked
  // (OnEnableExpireDate).
  m_enableExpireDate->Enable(ticked);
}

// No setModified here either; OnPageChanged catches the change by comparing settings with the
// baseline.
void mainFrame::OnEnableExpireDate(wxCommandEvent& /*event*/) { m_expireDate->Enable(m_enableExpireDate->IsChecked()); }

// Set as if typed: the field's own change handler runs.
void mainFrame::OnSetStartTime(wxCommandEvent& /*event*/) {
  // The preview's position in milliseconds becomes whole seconds as text.
  m_startTime->SetValue(MediaPreview::wholeSecondsText(m_mediaPreview.positionMs()));
}

void mainFrame::OnSetEndTime(wxCommandEvent& /*event*/) {
  m_endTime->SetValue(MediaPreview::wholeSecondsText(m_mediaPreview.positionMs()));
}

void mainFrame::OnVideoSourcePreview(wxCommandEvent& /*event*/) {
  // Unticking leaves the preview as it is.
  if (!GetMenuBar()->IsChecked(kIdVideoSourcePreview)) return;
  const wxString input = m_inputText->GetValue();
  // A ticked item plays the input only if the file exists; the encodability that probeInputFile
  // tests is not checked here.
  if (wxFileName::FileExists(input)) m_mediaPreview.loadAndPlay(input);
}

// The preview is stopped as soon as the media control reports a file loaded.
void mainFrame::OnMediaEvent(wxMediaEvent& /*event*/) { m_mediaPreview.stop(); }

void mainFrame::openWebLink(const wxString& url) {
  // Told as a failed start of the updater is: a command that does nothing says why.
  if (!utils().openUrlInBrowser(url)) {
    // The URL is part of the message, so the user can open it by hand.
    m_services.prompts.ShowError(_("Unable to start the web browser:") + "\n" + url, "Error", nullptr);
  }
}

void mainFrame::OnVisitWebSite(wxCommandEvent& /*event*/) { openWebLink(AppLinks::getHomeUrl()); }

void mainFrame::OnOnlineHelp(wxCommandEvent& /*event*/) { openWebLink(AppLinks::getSupportUrl()); }

void mainFrame::OnToolHelp(wxCommandEvent& /*event*/) { openWebLink(AppLinks::getSupportUrl()); }

void mainFrame::OnCheckForUpdates(wxCommandEvent& /*event*/) { askUpdateCheck(); }

void mainFrame::OnToolCheckForUpdates(wxCommandEvent& /*event*/) { askUpdateCheck(); }

void mainFrame::askUpdateCheck() {
  // Close(true) sends a close event that cannot be vetoed: OnClose then destroys the window, or,
  // while an encoding runs, leaves it and returns.
  AppLinks(m_services.prompts, m_services.config, m_services.paths.programDir()).askUpdateCheck([this] {
    Close(true);
  });
}

void mainFrame::OnManageIIS(wxCommandEvent& /*event*/) { chooseWebExtension(m_outputText, m_manageIIS, this); }

// Shown modally with the current tick of the box; the box and the output path are updated from the
// dialog's answer.
void mainFrame::chooseWebExtension(wxTextCtrl* output, wxCheckBox* box, wxWindow* parent) {
  auto* dialog = new iisManager(m_services.browser, parent, 10085, _("IIS Manager"), wxDefaultPosition,
                                wxSize(650, 100), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, box,
                                "fwf");
  dialog->ShowModal();
  // A dialog that ended without Ok or Cancel chose nothing: that is its Cancel, never
  // an empty extension.
  if (dialog->getExtension().empty()) dialog->applyCancel();
  // The chosen extension is stored first, and the output path below takes it from mediaExtension.
  setMediaExtension(dialog->getExtension());
  const wxString path = output->GetValue();
  // An empty output path stays empty; otherwise SetValue runs OnOutputChanged, which marks the
  // page modified.
  if (!path.empty()) output->SetValue(JobPaths::replaceExtension(path, mediaExtension()));
  // SetValue on the check box runs no handler, so setting it does not reopen this dialog.
  box->SetValue(dialog->getResult());
  dialog->Destroy();
}

// ---- Handlers not built yet: they do nothing, or only let the event go on -----------

void mainFrame::OnShowVideo(wxCommandEvent& event) { event.Skip(); }
void mainFrame::OnGraphicToolbar(wxCommandEvent& event) { event.Skip(); }
