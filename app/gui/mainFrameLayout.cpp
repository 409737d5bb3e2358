// The window's controls as it is designed: menus, toolbar, status bar and the two pages
// of the notebook with their sizers. The handlers and their wiring are in mainFrame.cpp.
#include "app/gui/mainFrame.h"

#include "app/core/ChoiceLists.h"
#include "app/gui/AppFonts.h"
#include "app/gui/StreamChoiceEditor.h"
#include "app/gui/WxJobRunView.h"
#include "frameWellCommon/windows/WindowPlacement.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/datectrl.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/valtext.h>

#include <algorithm>

#include "app/_images/exefile.xpm"
#include "app/_images/help.xpm"
#include "app/_images/open.xpm"
#include "app/_images/save.xpm"
#include "app/_images/secret_file_manager.xpm"
#include "app/_images/secret_phrase.xpm"
#include "frameWellCommon/find.xpm"

namespace {

constexpr int kBorder = 5;
constexpr int kScrollStep = 10;

// Controls are built with the sizes the window is designed with, but GTK themes draw
// entries and buttons larger than those; the designed size is kept as a minimum, and a
// control grows only as far as the theme needs to show its text whole.
void AtLeastDesignSize(wxWindow* window, const wxSize& design) {
  const wxSize best = window->GetBestSize();
  window->SetMinSize(wxSize(std::max(design.x, best.x), std::max(design.y, best.y)));
}

// A text field keeps its designed width unless its initial text needs more; its height
// is the theme's.
void FitTextField(wxTextCtrl* field, const wxSize& design) {
  const wxSize needed = field->GetSizeFromTextSize(field->GetTextExtent(field->GetValue()));
  field->SetMinSize(wxSize(std::max(design.x, needed.x), std::max(design.y, field->GetBestSize().y)));
}

wxStaticText* Label(wxWindow* parent, const char* text, int id = wxID_STATIC, long style = 0) {
  return new wxStaticText(parent, id, wxGetTranslation(text), wxDefaultPosition, wxDefaultSize, style, "staticText");
}

// The heading of a column of the "Video" page: bold and navy.
wxStaticText* Heading(wxWindow* parent, const char* text) {
  wxStaticText* heading = Label(parent, text);
  heading->SetForegroundColour(wxColour(0, 0, 128));
  heading->SetFont(AppFonts::MainWindow(wxFONTWEIGHT_BOLD));
  return heading;
}

wxStaticBoxSizer* GroupBox(wxWindow* parent, const char* caption, int orient) {
  auto* box =
      new wxStaticBox(parent, wxID_ANY, wxGetTranslation(caption), wxDefaultPosition, wxDefaultSize, 0, "groupBox");
  return new wxStaticBoxSizer(box, orient);
}

wxButton* Button(wxWindow* parent, int id, const char* text, const wxSize& size = wxDefaultSize) {
  // A button with a designed size fits its label rather than the theme's standard width.
  const long style = size == wxDefaultSize ? 0 : wxBU_EXACTFIT;
  auto* button =
      new wxButton(parent, id, wxGetTranslation(text), wxDefaultPosition, size, style, wxDefaultValidator, "button");
  if (size != wxDefaultSize) AtLeastDesignSize(button, size);
  return button;
}

wxCheckBox* CheckBox(wxWindow* parent, int id, const char* text, bool checked, const wxSize& size = wxDefaultSize) {
  auto* box =
      new wxCheckBox(parent, id, wxGetTranslation(text), wxDefaultPosition, size, 0, wxDefaultValidator, "check");
  box->SetValue(checked);
  return box;
}

wxTextCtrl* TextField(wxWindow* parent, int id, const wxString& value, const wxSize& size, long style = 0) {
  auto* field = new wxTextCtrl(parent, id, value, wxDefaultPosition, size, style, wxDefaultValidator, "text");
  FitTextField(field, size);
  return field;
}

// A read-only source-information value: bold, right-aligned, disabled.
wxTextCtrl* ValueField(wxWindow* parent, int id, const char* value) {
  auto* field = TextField(parent, id, wxGetTranslation(value), wxSize(60, 18), wxTE_RIGHT);
  field->SetFont(AppFonts::MainWindow(wxFONTWEIGHT_BOLD));
  FitTextField(field, wxSize(60, 18));
  field->Disable();
  return field;
}

wxGauge* Gauge(wxWindow* parent, int id) {
  auto* gauge =
      new wxGauge(parent, id, 100, wxDefaultPosition, wxSize(-1, 20), wxGA_HORIZONTAL, wxDefaultValidator, "gauge");
  gauge->SetValue(0);
  return gauge;
}

// The seven toolbar images by the names the toolbar asks for.
struct ToolbarImage {
  const char* name;
  const char* const* xpm;
};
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

void mainFrame::tip(wxWindow* window, const char* text) {
  if (showsToolTips()) window->SetToolTip(wxGetTranslation(text));
}

// Builds the menus, toolbar and status bar first, then the two pages. The steps after the pages
// depend on order: the validators, the preview and the run view all use controls and sizers that
// only exist once buildBatchPage and buildVideoPage have run.
void mainFrame::buildControls() {
  buildMenus();
  buildToolbar();
  buildStatusBar();

  // The pages scroll only on a screen too small for the whole window (fixFrameSize).
  m_mainPanel = new wxScrolledWindow(this, kIdMainPanel, wxDefaultPosition, wxDefaultSize,
                                     wxSUNKEN_BORDER | wxTAB_TRAVERSAL | wxVSCROLL | wxHSCROLL, "panel");
  // A nonzero scroll rate is what lets the panel scroll at all; each step moves 10 pixels.
  m_mainPanel->SetScrollRate(kScrollStep, kScrollStep);
  auto* panelSizer = new wxBoxSizer(wxVERTICAL);
  auto* notebookBox = new wxBoxSizer(wxVERTICAL);
  // Proportion 1 with wxEXPAND lets the notebook's box take all the height the panel gives it.
  panelSizer->Add(notebookBox, 1, wxLEFT | wxRIGHT | wxEXPAND, 2);
  m_mainPanel->SetSizer(panelSizer);

  m_notebook = new wxNotebook(m_mainPanel, kIdNotebook, wxDefaultPosition, wxDefaultSize, wxNB_TOP, "notebook");
  // The first page added becomes current. GTK sends no page notification for it, so the
  // menus take their state from the selection of "Video" at the end of creation.
  m_notebook->AddPage(buildBatchPage(), _("Batch"), false);
  m_notebook->AddPage(buildVideoPage(), _("Video"), false);
  notebookBox->Add(m_notebook, 1, wxALIGN_CENTER_HORIZONTAL | wxALL, kBorder);

  // Characters that cannot belong to a number are refused as they are typed.
  for (wxTextCtrl* field : {m_startTime, m_endTime, m_cropTop, m_cropRight, m_cropLeft, m_cropBottom}) {
    field->SetValidator(wxTextValidator(wxFILTER_NUMERIC));
  }

  // The preview goes on the video page, which buildVideoPage has already created, and it is
  // designed at 400x310.
  wxWindow* preview = m_mediaPreview.Create(m_videoPage, kIdMediaPreview, wxSize(400, 310), m_services.mediaBackend);
  // m_previewSizer is still empty at this point. buildPreviewColumn only reserved it, so the
  // preview and its controls are the sizer's only content.
  m_previewSizer->Add(preview, 1, wxEXPAND | wxALL, 4);
  wxSizer* previewControls = m_mediaPreview.CreateControls(m_videoPage);
  m_previewSizer->Add(previewControls, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
  // The player's row shares the preview's designed area rather than making the page taller.
  preview->SetMinSize(wxSize(400, 310 - previewControls->GetMinSize().y - 4));

  setupStreamsGrid();
  loadDefaultStreams();
  // After this call the batch grid has one column and no rows.
  finishBatchGrid();
  loadRecentFiles(true);
  applyAspectRatioState();
  // Without this the notebook may paint its own background, which can differ from the scrolled
  // panel behind it.
  m_notebook->SetBackgroundColour(m_mainPanel->GetBackgroundColour());
  checkAudioOnlySupport();

  m_helpMenu->SetLabel(kIdVisitWebSite, _("Visit Brightmoor Works WebSite"));
  // The status bar has three fields: the first gets a fixed caption and the other two start empty.
  m_statusBar->SetStatusText(_("Framewell Streaming Solution"), 0);
  m_statusBar->SetStatusText(wxEmptyString, 1);
  m_statusBar->SetStatusText(wxEmptyString, 2);
  // The layout runs once more here, because the preview, its controls and the grids' settings were
  // added after the pages were first sized.
  m_mainPanel->Layout();

  // The run view gets pointers to the progress controls of both pages. Every one of them is
  // created in buildBatchPage or buildStreamsColumn, so this block must stay after the pages are
  // built.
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
  m_runView = std::make_unique<WxJobRunView>(progress);
}

void mainFrame::buildMenus() {
  // Each plain menu item is translated and has no help string.
  auto item = [](wxMenu* menu, int id, const char* text) { menu->Append(id, wxGetTranslation(text), wxEmptyString); };

  auto* fileMenu = new wxMenu;
  item(fileMenu, kIdExit, "Exit");

  // The two encode menus, for a batch and for one video: the three commands of their
  // settings file, then the encode command between separators.
  struct Command {
    int id;
    const char* text;
  };
  // The array reference of exactly three commands makes the compiler reject a settings menu with
  // more or fewer file commands.
  auto encodeMenu = [&](const Command(&file)[3], const Command& encode) {
    auto* menu = new wxMenu;
    for (const Command& command : file) item(menu, command.id, command.text);
    menu->AppendSeparator();
    item(menu, encode.id, encode.text);
    menu->AppendSeparator();
    return menu;
  };
  m_encodeBatchMenu = encodeMenu({{kIdLoadBatchSettings, "Load Batch settings"},
                                  {kIdSaveBatchSettings, "Save Batch settings"},
                                  {kIdSaveBatchSettingsAs, "Save Batch settings As"}},
                                 {kIdEncodeTool, "Encode Batch"});
  m_encodeMenu = encodeMenu(
      {{kIdLoadSettings, "Load settings"}, {kIdSaveSettings, "Save settings"}, {kIdSaveSettingsAs, "Save settings As"}},
      {kIdMenuEncode, "Encode"});

  m_securityMenu = new wxMenu;
  item(m_securityMenu, kIdSecretPhrase, "Security Phrase");
  item(m_securityMenu, kIdSecurityFileManager, "Security File Manager");

  m_optionsMenu = new wxMenu;
  m_optionsMenu->AppendCheckItem(kIdVideoSourcePreview, _("Video source preview"), wxEmptyString);
  // The preview option is created as a check item and starts ticked.
  m_optionsMenu->Check(kIdVideoSourcePreview, true);
  item(m_optionsMenu, kIdSelectTempPath, "Select path for temporary files");

  m_helpMenu = new wxMenu;
  item(m_helpMenu, kIdOnlineHelp, "OnLine help");
  item(m_helpMenu, kIdCheckForUpdates, "Check for Updates");
  item(m_helpMenu, kIdVisitWebSite, "Visit Brightmoor Works WebSite");
  m_helpMenu->AppendSeparator();
  item(m_helpMenu, kIdAbout, "About");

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
  // CreateToolBar attaches the toolbar to the frame, so its height counts toward the frame's
  // decoration rather than the client area.
  wxToolBar* toolbar = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL, kIdToolbar, "toolbar");
  auto tool = [&](int id, const char* image, const char* shortHelp) {
    // The tool has no label, only its image. An image name missing from kToolbarImages gives
    // wxNullBitmap, so each name below must match a table entry exactly.
    toolbar->AddTool(id, wxEmptyString, bitmapByName(image), wxNullBitmap, wxITEM_NORMAL,
                     showsToolTips() ? wxGetTranslation(shortHelp) : wxString(), wxEmptyString);
  };
  tool(kIdToolOpen, "_images/open.xpm", "Load settings");
  tool(kIdToolSave, "_images/save.xpm", "Save settings");
  toolbar->AddSeparator();
  tool(kIdEncodeTool, "_images/exefile.xpm", "Encode");
  toolbar->AddSeparator();
  tool(kIdToolSecretPhrase, "_images/secret_phrase.xpm", "Security Phrase");
  tool(kIdToolSecurityFileManager, "_images/secret_file_manager.xpm", "Security File Manager");
  toolbar->AddSeparator();
  tool(kIdToolCheckForUpdates, "../frameWellCommon/find.xpm", "Check for Updates");
  tool(kIdToolHelp, "_images/help.xpm", "OnLine Help");
  // Tools added to a wxToolBar are not shown until Realize is called.
  toolbar->Realize();
}

void mainFrame::buildStatusBar() {
  // No size grip: the window cannot be resized.
  m_statusBar = CreateStatusBar(3, 0, kIdStatusBar, "statusBar");
}

// This is a linear, exact string match over the seven table entries; any other name returns
// wxNullBitmap.
wxBitmap mainFrame::bitmapByName(const wxString& name) {
  for (const ToolbarImage& image : kToolbarImages) {
    if (name == image.name) return wxBitmap(image.xpm);
  }
  return wxNullBitmap;
}

wxPanel* mainFrame::buildBatchPage() {
  // The batch page is designed 800 pixels wide; its height comes from its sizer.
  m_batchPage = new wxPanel(m_notebook, kIdBatchPage, wxDefaultPosition, wxSize(800, -1), wxTAB_TRAVERSAL, "panel");
  auto* column = new wxBoxSizer(wxVERTICAL);
  m_batchPage->SetSizer(column);

  m_batchGrid =
      new wxGrid(m_batchPage, kIdBatchGrid, wxDefaultPosition, wxSize(-1, 400), wxHSCROLL | wxSIMPLE_BORDER, "grid");
  // The grid is created with one row and one column. finishBatchGrid later deletes the row, so the
  // grid starts with no videos.
  m_batchGrid->CreateGrid(1, 1);
  // The true argument applies the 853-pixel width to the column that already exists, not only to
  // columns added later.
  m_batchGrid->SetDefaultColSize(853, true);
  m_batchGrid->SetDefaultRowSize(20, true);
  m_batchGrid->SetColLabelSize(20);
  m_batchGrid->SetRowLabelSize(30);
  // Proportion 0 keeps the grid at its designed height of 400 instead of stretching it with the
  // page.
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
  // The group's controls take the static box as their parent, not the page.
  wxWindow* box = info->GetStaticBox();
  m_batchProgressText = Label(box, "Video 0 of 0", kIdBatchProgress);
  info->Add(m_batchProgressText, 0, wxALL, kBorder);
  m_batchGauge = Gauge(box, kIdBatchGauge);
  info->Add(m_batchGauge, 0, wxEXPAND | wxALL, kBorder);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* times = new wxFlexGridSizer(3, 2, 0, 0);
  times->Add(Label(box, "Total Time:", kIdBatchTotalLabel, wxALIGN_RIGHT), 0, wxALIGN_RIGHT | wxALL, kBorder);
  m_batchTotalTime = Label(box, "00:00:00", kIdBatchTotal);
  times->Add(m_batchTotalTime, 0, wxALL, kBorder);
  row->Add(times, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  // A 5x5 spacer separates the total time from the button.
  row->Add(5, 5, 0, wxALL, kBorder);
  m_encodeBatchButton = Button(box, kIdEncodeBatchButton, "Encode Batch");
  row->Add(m_encodeBatchButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  // Ticked while an encoding runs; never shown.
  m_batchEncodingFlag = CheckBox(box, kIdBatchEncodingFlag, "Checkbox", false);
  m_batchEncodingFlag->Hide();
  // A hidden window takes no room in a sizer, so the flag leaves the row's layout unchanged.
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
  // A 15-pixel spacer separates the two information groups.
  top->Add(15, 5);
  top->Add(buildVideoInformation(m_videoPage), 0, wxALIGN_TOP);
  column->Add(top, 0, wxLEFT | wxRIGHT, kBorder);

  auto* bottom = new wxFlexGridSizer(1, 2, 0, 0);
  // Only row 0 and column 0 grow. Extra width goes to the preview column, while the streams column
  // keeps its natural width.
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
  // The grid has two rows of three cells; each fileRow call fills one row in the order label,
  // path, button.
  auto* rows = new wxFlexGridSizer(2, 3, 0, 0);

  // One row a file: its label, its path and its "Browse" button.
  auto fileRow = [&](const char* label, wxTextCtrl*& text, int textId, const char* textTip, wxButton*& browse,
                     int browseId, const char* browseTip) {
    rows->Add(Label(box, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    // The path field is designed 350 wide. With an empty initial value, FitTextField keeps that
    // width and takes its height from the theme.
    text = TextField(box, textId, wxEmptyString, wxSize(350, 18));
    tip(text, textTip);
    rows->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    browse = Button(box, browseId, "Browse", wxSize(60, -1));
    tip(browse, browseTip);
    rows->Add(browse, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  };
  fileRow("Input", m_inputText, kIdInput, "Input video path", m_browseInputButton, kIdBrowseInput,
          "Locate your source video file");
  fileRow("Output", m_outputText, kIdOutput, "Video output path", m_browseOutputButton, kIdBrowseOutput,
          "Locate the target for you video file");

  group->Add(rows);
  return group;
}

wxSizer* mainFrame::buildVideoInformation(wxWindow* page) {
  wxStaticBoxSizer* group = GroupBox(page, "Video Information", wxHORIZONTAL);
  wxWindow* box = group->GetStaticBox();
  // Builds a 3x2 grid of label/value pairs. Each created field is written through its
  // pointer-to-member, so the frame's member ends up holding the control.
  auto values = [&](const char* const labels[3], wxTextCtrl** fields[3], const int ids[3], const char* const texts[3]) {
    auto* grid = new wxFlexGridSizer(3, 2, 0, 0);
    for (int i = 0; i < 3; ++i) {
      grid->Add(Label(box, labels[i]), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
      *fields[i] = ValueField(box, ids[i], texts[i]);
      grid->Add(*fields[i], 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    }
    return grid;
  };
  static const char* const kLeftLabels[] = {"Width:", "Height:", "Duration:"};
  static const char* const kLeftTexts[] = {"0", "0", "00:00:00"};
  static const int kLeftIds[] = {kIdSourceWidth, kIdSourceHeight, kIdSourceDuration};
  // These hold the members' addresses, not their values, because the fields do not exist yet;
  // values() fills them in.
  wxTextCtrl** leftFields[] = {&m_sourceWidth, &m_sourceHeight, &m_sourceDuration};
  static const char* const kRightLabels[] = {"Fps:", "Audio Channels:", "Audio Sample Rate:"};
  static const char* const kRightTexts[] = {"00.00", "Stereo", "0"};
  static const int kRightIds[] = {kIdSourceFps, kIdSourceChannels, kIdSourceSampleRate};
  wxTextCtrl** rightFields[] = {&m_sourceFps, &m_sourceChannels, &m_sourceSampleRate};

  // The 2x5 spacers keep the two value grids off the group's edge and apart from each other.
  group->Add(2, 5);
  group->Add(values(kLeftLabels, leftFields, kLeftIds, kLeftTexts));
  group->Add(2, 5);
  group->Add(values(kRightLabels, rightFields, kRightIds, kRightTexts));
  return group;
}

wxSizer* mainFrame::buildPreviewColumn(wxWindow* page) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(Heading(page, "Video source"), 0, wxALL, kBorder);

  m_previewSizer = new wxBoxSizer(wxVERTICAL);
  // wxSHAPED keeps this area's width and height in the ratio of its minimum size as it grows. That
  // minimum is set only in buildControls, once the preview is added.
  column->Add(m_previewSizer, 1, wxSHAPED | wxALL, 4);

  auto* timeAndCrop = new wxBoxSizer(wxHORIZONTAL);
  wxStaticBoxSizer* timeGroup = GroupBox(page, "Time range (seconds)", wxVERTICAL);
  wxWindow* timeBox = timeGroup->GetStaticBox();
  // The grid has two rows of three cells, field, label and "Set" button, one row for the start
  // time and one for the end.
  auto* timeGrid = new wxFlexGridSizer(2, 3, 0, 0);
  m_startTime = TextField(timeBox, kIdStartTime, _("0"), wxSize(49, 18), wxTE_RIGHT);
  tip(m_startTime, "Start encoding at (n) seconds");
  m_setStartButton = Button(timeBox, kIdSetStart, "Set", wxSize(30, 20));
  m_endTime = TextField(timeBox, kIdEndTime, _("0"), wxSize(49, 18), wxTE_RIGHT);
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
  // The grid has four columns and each crop call adds a field and its label. Top and Right
  // therefore share the first row, and Left and Bottom share the second.
  auto* cropGrid = new wxFlexGridSizer(2, 4, 0, 0);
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
  // The slider starts at 0 and runs from -36 to 36, with its value labels drawn above it.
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
  m_enableExpireDate = CheckBox(secureBox, kIdEnableExpireDate, "Enable Video expire date", false);
  // The expire-date check box and its date control both start disabled.
  m_enableExpireDate->Disable();
  // No initial date: the control shows today.
  m_expireDate = new wxDatePickerCtrl(secureBox, kIdExpireDate, wxDefaultDateTime, wxDefaultPosition, wxSize(80, -1),
                                      wxDP_DEFAULT, wxDefaultValidator, "datectrl");
  // The design height of -1 never wins against the theme's best height, so only the 80-pixel width
  // acts as a floor.
  AtLeastDesignSize(m_expireDate, wxSize(80, -1));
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
  column->Add(Heading(page, "Available Streams"), 0, wxALL, kBorder);

  m_streamsGridSizer = new wxBoxSizer(wxVERTICAL);
  m_streamsGrid =
      new wxGrid(page, kIdStreamsGrid, wxDefaultPosition, wxSize(425, 245), wxHSCROLL | wxSUNKEN_BORDER, "grid");
  // The streams grid has 9 rows and 7 columns, each column 50 wide and each row 22 high.
  m_streamsGrid->CreateGrid(9, 7);
  m_streamsGrid->SetDefaultColSize(50, true);
  m_streamsGrid->SetDefaultRowSize(22, true);
  m_streamsGrid->SetColLabelSize(30);
  m_streamsGrid->SetRowLabelSize(15);
  // Setting the minimum to the designed size stops the sizer from shrinking the grid below
  // 425x245.
  m_streamsGrid->SetMinSize(wxSize(425, 245));
  m_streamsGridSizer->Add(m_streamsGrid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kBorder);
  column->Add(m_streamsGridSizer, 0, wxALIGN_CENTER_HORIZONTAL);

  m_streamsButtonsSizer = new wxBoxSizer(wxHORIZONTAL);
  auto streamButton = [&](int id, const char* text, const char* toolTip) {
    // Each stream button is designed at 49x19; through Button it fits its label and grows only as
    // far as the theme needs.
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
  // The stretching spacer, together with wxEXPAND on the row below, keeps Clear and Save at the
  // left and pushes Default and Reset to the right end.
  m_streamsButtonsSizer->Add(185, 5, 1);
  m_streamsButtonsSizer->Add(m_defaultStreamsButton, 0, wxLEFT | wxRIGHT, 2);
  m_streamsButtonsSizer->Add(m_resetStreamsButton, 0, wxLEFT | wxRIGHT, 2);
  column->Add(m_streamsButtonsSizer, 0, wxEXPAND | wxLEFT | wxRIGHT, kBorder);

  auto* options = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);
  auto* right = new wxBoxSizer(wxVERTICAL);
  // Each option check box goes into the given column with a 1-pixel border, and gets its tooltip
  // only when tooltips are shown.
  auto option = [&](wxSizer* side, int id, const char* text, bool checked, const char* toolTip) {
    wxCheckBox* box = CheckBox(page, id, text, checked);
    tip(box, toolTip);
    side->Add(box, 0, wxALL, 1);
    return box;
  };
  m_maintainAspectRatio = option(left, kIdMaintainAspectRatio, "Maintain Aspect Ratio", true,
                                 "Maintain Aspect Ratio as original source video");
  m_maintainSourceDimension = option(left, kIdMaintainSourceDimension, "Maintain Source Dimension", false,
                                     "Maintain dimension as original source video");
  m_deinterlace = option(left, kIdDeinterlace, "Deinterlace", false, "Reduce interlacing effects (interpolation)");
  m_encodeAudioOnly = option(left, kIdEncodeAudioOnly, "Encode audio only", false, "Encode audio only");
  m_generateHtml = option(right, kIdGenerateHtml, "Generate HTML page", true, "Generate HTML page ready for surfing");
  m_showVideo = option(right, kIdShowVideo, "Show video", false, "Show video inside the generate HTML page");
  m_graphicToolbar =
      option(right, kIdGraphicToolbar, "Graphic Toolbar", false, "Generate graphic Toobar using JPG image");
  m_manageIIS = option(right, kIdManageIIS, "Manage IIS", false, "Set file Extension for IIS Web Server");
  options->Add(left);
  // An 85-pixel spacer separates the two option columns.
  options->Add(85, 5);
  options->Add(right);
  column->Add(options, 0, wxALL, kBorder);

  wxStaticBoxSizer* info = GroupBox(page, "Encoding info", wxVERTICAL);
  wxWindow* box = info->GetStaticBox();
  m_encodingStatus = Label(box, "0 Stream(s) : Done 0 %", kIdEncodingStatus);
  info->Add(m_encodingStatus, 0, wxLEFT | wxRIGHT, kBorder);
  m_encodingGauge = Gauge(box, kIdEncodingGauge);
  info->Add(m_encodingGauge, 0, wxEXPAND | wxLEFT | wxRIGHT, kBorder);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* times = new wxFlexGridSizer(3, 2, 0, 0);
  // Each call adds one right-aligned label and one centred "00:00:00" value to the 3x2 grid and
  // returns the value. The three calls fill the grid's three rows.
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
  m_encodeButton = Button(box, kIdEncodeButton, "Encode", wxSize(60, -1));
  row->Add(m_encodeButton, 0, wxALIGN_CENTER_VERTICAL);
  // Clear of the group box's lower edge.
  info->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 4);
  // Ticked while an encoding runs, read by the close handler; never shown.
  m_encodingFlag = CheckBox(box, kIdEncodingFlag, "Checkbox", false);
  m_encodingFlag->Hide();
  // Hidden, so it adds no height to the group.
  info->Add(m_encodingFlag);
  column->Add(info, 0, wxEXPAND | wxLEFT | wxRIGHT, kBorder);
  return column;
}

void mainFrame::finishBatchGrid() {
  // A row is one video: a click selects the whole row, which is what the batch reads.
  m_batchGrid->SetSelectionMode(wxGrid::wxGridSelectRows);
  // Editing is switched off and any open cell editor is closed, so the paths can only change
  // through the Add and Remove buttons.
  m_batchGrid->EnableEditing(false);
  m_batchGrid->DisableCellEditControl();
  m_batchGrid->SetColLabelValue(0, _("Video input file pathname"));
  // The grid draws a selection it does not have the focus of in the theme's light grey,
  // in the selection's text colour (white): dark text on a light highlight reads either way.
  m_batchGrid->SetSelectionBackground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT).ChangeLightness(170));
  m_batchGrid->SetSelectionForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
  // This removes the row CreateGrid had to make, leaving one labelled column and no rows.
  m_batchGrid->DeleteRows(0, 1);
  // Row heights, column widths and the grid's overall size are all fixed against dragging.
  m_batchGrid->DisableDragRowSize();
  m_batchGrid->DisableDragColSize();
  m_batchGrid->DisableDragGridSize();
}

void mainFrame::fixFrameSize() {
  // The window is never resized by the user. It takes the designed size, or more where
  // the theme's taller controls need it, and keeps it; but never more than the screen
  // holds, title bar included: there the pages scroll, so every control can be reached.
  const wxSize decoration = GetSize() - GetClientSize();
  setFrameSize(pagesMinSize() + decoration);
}

void mainFrame::fitShownFrameToPages() {
  // Before the window is shown the toolkit may not know its title bar's height yet, and
  // then takes that from the pages' area: only now is known what the window holds
  // besides the pages.
  setFrameSize(GetSize() - m_mainPanel->GetSize() + pagesMinSize());
}

wxSize mainFrame::pagesMinSize() const {
  // What the pages need, not what the scrolled area would settle for.
  return m_mainPanel->GetSizer()->GetMinSize() + m_mainPanel->GetWindowBorderSize();
}

bool mainFrame::setFrameSize(const wxSize& needed) {
  // The designed size is a floor in each direction. A needed size of 820x590 against a designed
  // 800x600 gives 820x600.
  wxSize wanted(std::max(m_designedSize.x, needed.x), std::max(m_designedSize.y, needed.y));
  // Where the pages scroll one way, the scroll bar takes room the other way.
  const wxSize screen = WindowPlacement::UsableArea(*this).GetSize();
  // The vertical check comes first, so a vertical scroll bar that widens the window past the
  // screen also brings in the horizontal bar. For example, on a usable area of 1366x560, a wanted
  // 820x600 becomes 835x600 with a 15-pixel bar, and 835 still fits across.
  if (wanted.y > screen.y) wanted.x += wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
  if (wanted.x > screen.x) wanted.y += wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this);
  // The size actually used is whatever WindowPlacement::WithinScreen returns for the wanted size.
  const wxSize size = WindowPlacement::WithinScreen(*this, wanted);
  // Returns false and touches nothing when the window already has this size.
  if (size == GetSize()) return false;
  // The old hints are cleared first because they pin minimum and maximum to the previous size and
  // would stop SetSize from changing it.
  SetSizeHints(wxDefaultSize, wxDefaultSize);
  SetSize(size);
  // Making the minimum equal to the maximum fixes the size, so the user cannot resize the window.
  SetSizeHints(size, size);
  return true;
}
