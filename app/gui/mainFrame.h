#pragma once

#include "app/core/BatchList.h"
#include "app/core/BatchRunner.h"
#include "app/core/RunCommands.h"
#include "app/core/SettingsFileFlow.h"
#include "app/core/StreamsInterlocks.h"
#include "app/core/StreamsTable.h"
#include "app/core/VideoOptionInterlocks.h"
#include "app/core/VideoSettings.h"
#include "app/core/abstractMainFrame.h"
#include "app/core/batchState.h"
#include "app/gui/MediaPreview.h"
#include "frameWellCommon/desktop/ConfigStore.h"

#include <wx/frame.h>

#include <functional>
#include <memory>
#include <optional>

class wxBookCtrlEvent;
class wxButton;
class wxCheckBox;
class wxDateEvent;
class wxDatePickerCtrl;
class wxGauge;
class wxGrid;
class wxGridEvent;
class wxGridRangeSelectEvent;
class wxMediaEvent;
class wxMenu;
class wxNotebook;
class wxPanel;
class wxScrolledWindow;
class wxSizer;
class wxSlider;
class wxStaticText;
class wxStatusBar;
class wxTextCtrl;
class WxJobRunView;
class XmlTreeDocument;
class XmlTreeNode;
class aeEngineFactory;
struct JobSettings;

// The program's only main window and, through abstractMainFrame, its job controller: a
// fixed-size frame with menus, toolbar and status bar around a notebook with the pages
// "Batch" and "Video". Every control has the identifier, label, tool tip and initial state
// the window is designed with; the static event table binds each of them to a handler.
//
// Creating the window runs the start-up steps that belong to it, in order: engine support
// (before any window exists), the controls, the "Video" page, the recent-file menu and the
// temporary-files step. Any of them may talk to the user through the prompts seam before
// the window is shown.
//
// The handlers hold the wiring only: the rules they apply are plain classes of the
// application core (the batch list and the batch run, the settings files, the streams
// table, the options that depend on another, the commands a run takes away, the job
// controller) and of the security package (the security key). The controls and their
// sizers are built in mainFrameLayout.cpp; the streams table is wired in
// mainFrameStreams.cpp. A few handlers have no work of their own (a batch-list cell
// change, "Show video", "Graphic Toolbar"): they let the event go on, so the chaining of
// entries holds (a streams-grid cell change runs its own entry and then the one for any
// grid).
// GUI thread only. The toolkit owns every control and destroys them with the frame.
class mainFrame : public wxFrame, public abstractMainFrame {
 public:
  enum : int {
    kIdFrame = 10000,
    kIdToolbar = 10001,
    kIdStartTime = 10002,
    kIdNotebook = 10003,
    kIdBatchPage = 10004,
    kIdVideoPage = 10005,
    kIdInput = 10006,
    kIdSetStart = 10007,
    kIdEndTime = 10008,
    kIdSetEnd = 10009,
    kIdCropTop = 10010,
    kIdCropRight = 10011,
    kIdCropLeft = 10012,
    kIdCropBottom = 10013,
    kIdAudioGain = 10014,
    kIdLoadSettings = 10015,
    kIdStatusBar = 10016,
    kIdExit = 10017,
    kIdSaveSettings = 10018,
    kIdVideoSourcePreview = 10019,
    kIdAbout = 10020,
    kIdVisitWebSite = 10021,
    kIdEnableExpireDate = 10022,
    kIdOnlineHelp = 10023,
    kIdExpireDate = 10025,
    kIdSecretPhrase = 10026,
    kIdToolOpen = 10027,
    kIdToolSave = 10028,
    kIdSecurityFileManager = 10029,
    kIdStreamsGrid = 10030,
    kIdClearStreams = 10031,
    kIdToolHelp = 10032,
    kIdSaveSettingsAs = 10033,
    kIdCheckForUpdates = 10034,
    kIdEncodeTool = 10035,
    kIdDefaultStreams = 10036,
    kIdMaintainAspectRatio = 10037,
    kIdMaintainSourceDimension = 10038,
    kIdBrowseInput = 10039,
    kIdOutput = 10040,
    kIdBrowseOutput = 10041,
    kIdDeinterlace = 10042,
    kIdGenerateHtml = 10043,
    kIdMainPanel = 10044,
    kIdShowVideo = 10045,
    kIdSecureVideo = 10046,
    kIdEncodingStatus = 10047,
    kIdSourceWidth = 10048,
    kIdSourceHeight = 10049,
    kIdSourceDuration = 10050,
    kIdEncodingGauge = 10051,
    kIdElapsedLabel = 10052,
    kIdElapsed = 10053,
    kIdRemainingLabel = 10054,
    kIdRemaining = 10055,
    kIdTotalLabel = 10056,
    kIdTotal = 10057,
    kIdEncodeButton = 10058,
    kIdEncodingFlag = 10059,
    kIdBatchGrid = 10060,
    kIdBatchProgress = 10061,
    kIdAddVideo = 10062,
    kIdBatchGauge = 10063,
    kIdRemoveVideo = 10064,
    kIdToolCheckForUpdates = 10065,
    kIdGraphicToolbar = 10066,
    kIdSaveDefaultStreams = 10067,
    kIdBatchTotalLabel = 10068,
    kIdBatchTotal = 10069,
    kIdEncodeAudioOnly = 10070,
    kIdEncodeBatchButton = 10071,
    kIdBatchEncodingFlag = 10072,
    kIdSourceFps = 10073,
    kIdSourceChannels = 10074,
    kIdSourceSampleRate = 10075,
    kIdSaveBatchSettings = 10076,
    kIdLoadBatchSettings = 10077,
    kIdSaveBatchSettingsAs = 10078,
    kIdMenuEncode = 10079,
    kIdToolSecurityFileManager = 10081,
    kIdToolSecretPhrase = 10082,
    kIdResetStreams = 10083,
    kIdManageIIS = 10087,
    kIdSelectTempPath = 10088,
    kIdMediaPreview = 12002,
    kIdRecentSettingsFirst = 13001,
    kIdRecentBatchFirst = 14001,
  };

  // Top-level menus by position; the page change enables 1 and 2 by position.
  enum : int { kMenuFile, kMenuEncodeBatch, kMenuEncode, kMenuSecurity, kMenuOptions, kMenuHelp };

  // Caption, system menu, minimise and close boxes, sunken border, tab traversal: no
  // resize border and no maximise box.
  static const long kStyle;

  explicit mainFrame(AppServices& services);
  mainFrame(AppServices& services, wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
            const wxSize& size, long style);
  ~mainFrame() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
              long style);
  void buildControls();

  static bool showsToolTips() { return true; }
  // The compiled-in image of one of the seven toolbar image names; an empty bitmap for any
  // other name.
  static wxBitmap bitmapByName(const wxString& name);

  // Enables the top-level "Encode Batch" menu and disables "Encode" for the "Batch" page,
  // the reverse for the "Video" page; does nothing while an encoding runs.
  void enableMenusForPage(bool batchPage);
  // The hidden encoding-running flag 10059 is ticked.
  bool isEncodingRunning() const;

  // The batch state's modified flag of the "Video" page: set by every change the user
  // makes there (a text field, the gain, the expiry date, a cell edit of the streams
  // table, an interlock check box); loading, clearing or resetting the streams table
  // leaves it as it was.
  bool isModified() const { return m_batch.modified(); }
  void setModified(bool modified) { m_batch.setModified(modified); }
  const batchState& batch() const { return m_batch; }

  const wxString& audioOnlyDataPath() const { return m_audioOnlyDataPath; }
  const MediaPreview& mediaPreview() const { return m_mediaPreview; }

  // The single encoding of the "Video" page, as its Encode button, menu item and tool
  // start it: while a run is on, asks whether to cancel it; otherwise asks whether to
  // start, checks the job, builds it and runs it to its end with the window busy. A job
  // without a ticked stream profile is refused before anything is built.
  void startEncoding();
  // The window while a run is on: the menus, menu items and tools that could start
  // another job or change what a job uses are disabled, the hidden running flags ticked
  // and the Encode button reads "Cancel". The idle state undoes all of it and resets the
  // progress display.
  void setBusyState();
  void setIdleState();
  // The engine job of the page: the job's factory, then through the job controller the
  // source, output and encoders; the secret phrase as the key of a secured video.
  void buildEncodingJob();
  // What the "Video" page holds now.
  JobSettings jobSettings() const;
  // Probes the input field's file and shows what the probe found (the input field's
  // change handler, without its other duties).
  void probeInputFile();

  // ---- Settings files ------------------------------------------------------------------
  // The "Video" page as a settings form, and the batch as a file. Both kinds are saved
  // and read through one flow (SettingsFileFlow), which holds their rules.

  VideoSettings videoSettings() const;
  // With an empty path, asks for the file first.
  void loadVideoSettings(const wxString& path);
  // Shows a settings document on the "Video" page as typed in: the text fields with their
  // change handlers (the input is probed), the rest as a loaded file means them. A
  // document of another kind changes nothing.
  void applyVideoSettings(const XmlTreeDocument& document);
  void clearStreamsGrid();
  void saveVideoSettings();
  void saveVideoSettingsAs();
  // True when the file was written; `path` is then the file Save writes to.
  bool writeVideoSettingsFile(const wxString& path);
  XmlTreeNode buildVideoSettingsElements(const XmlTreeNode& root) const;
  wxString getExpireDateText() const;
  const wxString& lastSettingsFileName() const {
    return m_settingsFiles.lastFileName(SettingsFileFlow::Kind::kVideoSettings);
  }

  void loadBatchSettings(const wxString& path);
  void saveBatchSettings();
  void saveBatchSettingsAs();
  bool writeBatchSettingsFile(const wxString& path);
  const wxString& lastBatchFileName() const {
    return m_settingsFiles.lastFileName(SettingsFileFlow::Kind::kBatchSettings);
  }

  // ---- Batch list and batch run ---------------------------------------------------------
  // The batch state owns the rows; the list only shows them. The rules of its editing
  // (which row is selected, shown and stored back) are the batch list's (BatchList).

  // Asks for a video, then adds a row for it, made from reset controls and the default
  // stream profiles.
  void addBatchVideo();
  void removeBatchVideos();
  void loadSelectedBatchRow();
  void storeBatchRowSettings();
  void updateBatchRowPath();
  // The clip, crop and the options of a new row back to their start; "Maintain Aspect
  // Ratio", "Encode audio only", "Generate HTML page", "Manage IIS", the gain and the
  // file fields stay.
  void resetVideoControls();
  int getBatchRowCount() const;
  // The batch run and its checks, whose rules are the batch runner's (BatchRunner).
  void runBatch();
  bool checkBatchFiles();
  bool checkBatchOutputs();
  // The clock of the pauses between the rows of a batch run; it must outlive the window.
  void setBatchClock(RunClock& clock) { m_batchRunner->setClock(clock); }

  // ---- Recent-file lists -----------------------------------------------------------------
  void addRecentFile(ConfigStore::RecentList list, const wxString& path);
  // Rebuilds the recent-file menu of the page shown.
  void loadRecentFiles(bool firstBuild);
  void rebuildRecentMenus(ConfigStore::RecentList list);

 private:
  void buildMenus();
  void buildToolbar();
  void buildStatusBar();
  wxPanel* buildBatchPage();
  wxPanel* buildVideoPage();
  wxSizer* buildFileInformation(wxWindow* page);
  wxSizer* buildVideoInformation(wxWindow* page);
  wxSizer* buildPreviewColumn(wxWindow* page);
  wxSizer* buildStreamsColumn(wxWindow* page);
  void finishBatchGrid();
  void fixFrameSize();
  // Once shown, the window's size made to fit its pages again, now that all it holds
  // besides them is known.
  void fitShownFrameToPages();
  wxSize pagesMinSize() const;
  // The window's fixed outer size: `needed`, at least the designed size, at most what
  // the screen holds; whether it changed.
  bool setFrameSize(const wxSize& needed);

  // The streams table. The grid is its only store; its rules and its file are plain
  // classes (StreamsTable, StreamsInterlocks, StreamProfilesFile) these move cells
  // through. Every cell is set without change notification, so none of these touches
  // the modified flag.
  void setupStreamsGrid();
  void loadFactoryStreams();
  // The saved default profiles; the factory profiles after a message when there are
  // none. A damaged or foreign file is refused with a message and leaves the table as it
  // was, unless the table holds no profile (at start-up): that gets the factory ones.
  void loadDefaultStreams();
  void saveDefaultStreams();
  StreamsTable::Rows streamRows() const;
  void setStreamRows(const StreamsTable::Rows& rows);
  // The editor, display and lock of one column: locked is read-only with the text drawn
  // in the cell background colour.
  void setStreamsColumnAttr(int column, bool locked);
  // A click on an Encode cell ticks or unticks it at once.
  void toggleEncodeCell(wxGridEvent& event);
  // Tab through the table, and out of it at either end.
  void tabThroughStreamsGrid(wxGridEvent& event);
  void applyAudioOnlyState();
  void applyAspectRatioState();
  void applySourceDimensionState();
  StreamsInterlocks::State interlockState() const;
  // Runs one interlock on the state the controls show and shows the result.
  void applyInterlock(const std::function<void(StreamsInterlocks::State&)>& change);
  // Shows what changed from `before` to `after`, then repaints the table.
  void showInterlockState(const StreamsInterlocks::State& before, const StreamsInterlocks::State& after);

  // The audio-only data file "sync.bvs" among the program's shipped data: when present
  // its path is kept for audio-only jobs and "Encode audio only" is enabled; otherwise
  // the user is told and "Encode audio only" stays disabled.
  void checkAudioOnlySupport();
  // The update question of the Help menu and the toolbar; Yes starts the updater and
  // closes the window.
  void askUpdateCheck();
  // Opens a web address of the Help commands in the browser; says so when none starts.
  void openWebLink(const wxString& url);
  // The web-server extension switch after a click on `box`: the dialog confirms or turns
  // back the box's new state; the media extension and the extension of the output path's
  // file name follow the state the box ends in.
  void chooseWebExtension(wxTextCtrl* output, wxCheckBox* box, wxWindow* parent);

  // The batch-mode warning before a single video's settings are saved.
  void warnIfBatchMode();
  // What the two kinds of settings file write: the page as it is now, the batch's rows.
  SettingsFileFlow::Writer videoSettingsWriter() const;
  SettingsFileFlow::Writer batchSettingsWriter() const;
  // Whether the bound job has a ticked stream profile; says so when not.
  bool checkStreamProfiles();
  // Binds the job the "Video" page shows, checks it (unless `skipValidation`) and that it
  // has a ticked stream profile, then builds it and runs it to its end with the window
  // busy. Nothing when it was refused before it was built; it has said why.
  std::optional<RunOutcome> encodeShownJob(bool batch, bool skipValidation);
  // A batch runs: from its start to its end, its per-file check included.
  bool isBatchRunning() const;
  // A batch or an encoding runs: the rows are left as they are and the window stays.
  bool isBatchBusy() const;
  // What a running batch keeps disabled from its start to its end, between its rows too,
  // when no encoding runs (RunCommands decides which).
  void holdForBatch(bool held);
  // Enables or disables the commands a run takes away as RunCommands decides for `now`:
  // all of them, or only those a batch holds.
  void enableRunCommands(const RunCommands::Moment& now, bool heldByBatchOnly);
  // The options that depend on another, copied out of the boxes and back in
  // (VideoOptionInterlocks), and one rule run on what the boxes show.
  VideoOptionInterlocks::State videoOptionState() const;
  void showVideoOptions(const VideoOptionInterlocks::State& state);
  void applyVideoOption(void (*rule)(VideoOptionInterlocks::State&));
  // A change handler's work: the page is modified, and the event goes on.
  void markModified(wxEvent& event);

  void tip(wxWindow* window, const char* text);

  // The temporary-files directory dialog, opened modally over `parent`.
  void showTempDirDialog(wxWindow* parent);

  // Opens the Secret Phrase dialog modally over the window and destroys it afterwards.
  void showSecretPhraseDialog();
  // Opens the Security File Manager, once a valid secret phrase is stored.
  void showSecurityFileManager();

  // Entries of the static event table, in its order.
  void OnClose(wxCloseEvent& event);
  void OnToolOpen(wxCommandEvent& event);
  void OnToolSave(wxCommandEvent& event);
  void OnToolEncode(wxCommandEvent& event);
  void OnToolSecretPhrase(wxCommandEvent& event);
  void OnToolSecurityFileManager(wxCommandEvent& event);
  void OnToolCheckForUpdates(wxCommandEvent& event);
  void OnToolHelp(wxCommandEvent& event);
  void OnExit(wxCommandEvent& event);
  void OnLoadBatchSettings(wxCommandEvent& event);
  void OnSaveBatchSettings(wxCommandEvent& event);
  void OnSaveBatchSettingsAs(wxCommandEvent& event);
  void OnMenuEncodeBatch(wxCommandEvent& event);
  void OnLoadSettings(wxCommandEvent& event);
  void OnSaveSettings(wxCommandEvent& event);
  void OnSaveSettingsAs(wxCommandEvent& event);
  void OnMenuEncode(wxCommandEvent& event);
  void OnSecretPhrase(wxCommandEvent& event);
  void OnSecurityFileManager(wxCommandEvent& event);
  void OnVideoSourcePreview(wxCommandEvent& event);
  void OnSelectTempPath(wxCommandEvent& event);
  void OnOnlineHelp(wxCommandEvent& event);
  void OnCheckForUpdates(wxCommandEvent& event);
  void OnVisitWebSite(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnPageChanged(wxBookCtrlEvent& event);
  void OnPageChanging(wxBookCtrlEvent& event);
  void OnBatchCellChanged(wxGridEvent& event);
  void OnBatchRowSelected(wxGridRangeSelectEvent& event);
  void OnAddVideo(wxCommandEvent& event);
  void OnRemoveVideo(wxCommandEvent& event);
  void OnEncodeBatchButton(wxCommandEvent& event);
  void OnInputChanged(wxCommandEvent& event);
  void OnBrowseInput(wxCommandEvent& event);
  void OnOutputChanged(wxCommandEvent& event);
  void OnBrowseOutput(wxCommandEvent& event);
  void OnStartTimeChanged(wxCommandEvent& event);
  void OnSetStartTime(wxCommandEvent& event);
  void OnEndTimeChanged(wxCommandEvent& event);
  void OnSetEndTime(wxCommandEvent& event);
  void OnCropTopChanged(wxCommandEvent& event);
  void OnCropRightChanged(wxCommandEvent& event);
  void OnCropLeftChanged(wxCommandEvent& event);
  void OnCropBottomChanged(wxCommandEvent& event);
  void OnAudioGainChanged(wxCommandEvent& event);
  void OnSecureVideo(wxCommandEvent& event);
  void OnEnableExpireDate(wxCommandEvent& event);
  void OnExpireDateChanged(wxDateEvent& event);
  void OnStreamsCellChanged(wxGridEvent& event);
  void OnClearStreamRows(wxCommandEvent& event);
  void OnSaveDefaultStreams(wxCommandEvent& event);
  void OnLoadDefaultStreams(wxCommandEvent& event);
  void OnResetFactoryStreams(wxCommandEvent& event);
  void OnMaintainAspectRatio(wxCommandEvent& event);
  void OnMaintainSourceDimension(wxCommandEvent& event);
  void OnEncodeAudioOnly(wxCommandEvent& event);
  void OnGenerateHtmlPage(wxCommandEvent& event);
  void OnShowVideo(wxCommandEvent& event);
  void OnGraphicToolbar(wxCommandEvent& event);
  void OnManageIIS(wxCommandEvent& event);
  void OnEncodeButton(wxCommandEvent& event);
  void OnRecentSettingsFile(wxCommandEvent& event);
  void OnRecentBatchFile(wxCommandEvent& event);
  void OnGridCellChanged(wxGridEvent& event);
  void OnMediaEvent(wxMediaEvent& event);

  // Menus (the "File" menu is not kept).
  wxMenu* m_encodeBatchMenu = nullptr;
  wxMenu* m_encodeMenu = nullptr;
  wxMenu* m_securityMenu = nullptr;
  wxMenu* m_optionsMenu = nullptr;
  wxMenu* m_helpMenu = nullptr;
  wxStatusBar* m_statusBar = nullptr;
  wxScrolledWindow* m_mainPanel = nullptr;  // the pages' area
  wxSize m_designedSize;                    // the size the window is created with
  wxNotebook* m_notebook = nullptr;

  // Page "Batch".
  wxPanel* m_batchPage = nullptr;
  wxGrid* m_batchGrid = nullptr;
  wxButton* m_addVideoButton = nullptr;
  wxButton* m_removeVideoButton = nullptr;
  wxStaticText* m_batchProgressText = nullptr;
  wxGauge* m_batchGauge = nullptr;
  wxStaticText* m_batchTotalTime = nullptr;
  wxButton* m_encodeBatchButton = nullptr;
  wxCheckBox* m_batchEncodingFlag = nullptr;

  // Page "Video".
  wxPanel* m_videoPage = nullptr;
  wxTextCtrl* m_inputText = nullptr;
  wxButton* m_browseInputButton = nullptr;
  wxTextCtrl* m_outputText = nullptr;
  wxButton* m_browseOutputButton = nullptr;
  wxTextCtrl* m_sourceWidth = nullptr;
  wxTextCtrl* m_sourceHeight = nullptr;
  wxTextCtrl* m_sourceDuration = nullptr;
  wxTextCtrl* m_sourceFps = nullptr;
  wxTextCtrl* m_sourceChannels = nullptr;
  wxTextCtrl* m_sourceSampleRate = nullptr;
  wxSizer* m_previewSizer = nullptr;
  wxTextCtrl* m_startTime = nullptr;
  wxButton* m_setStartButton = nullptr;
  wxTextCtrl* m_endTime = nullptr;
  wxButton* m_setEndButton = nullptr;
  wxTextCtrl* m_cropTop = nullptr;
  wxTextCtrl* m_cropRight = nullptr;
  wxTextCtrl* m_cropLeft = nullptr;
  wxTextCtrl* m_cropBottom = nullptr;
  wxSizer* m_audioGainSizer = nullptr;
  wxSlider* m_audioGain = nullptr;
  wxSizer* m_secureOptionsSizer = nullptr;
  wxCheckBox* m_secureVideo = nullptr;
  wxCheckBox* m_enableExpireDate = nullptr;
  wxDatePickerCtrl* m_expireDate = nullptr;
  wxSizer* m_streamsGridSizer = nullptr;
  wxGrid* m_streamsGrid = nullptr;
  wxSizer* m_streamsButtonsSizer = nullptr;
  wxButton* m_clearStreamsButton = nullptr;
  wxButton* m_saveStreamsButton = nullptr;
  wxButton* m_defaultStreamsButton = nullptr;
  wxButton* m_resetStreamsButton = nullptr;
  wxCheckBox* m_maintainAspectRatio = nullptr;
  wxCheckBox* m_maintainSourceDimension = nullptr;
  wxCheckBox* m_deinterlace = nullptr;
  wxCheckBox* m_encodeAudioOnly = nullptr;
  wxCheckBox* m_generateHtml = nullptr;
  wxCheckBox* m_showVideo = nullptr;
  wxCheckBox* m_graphicToolbar = nullptr;
  wxCheckBox* m_manageIIS = nullptr;
  wxStaticText* m_encodingStatus = nullptr;
  wxGauge* m_encodingGauge = nullptr;
  wxStaticText* m_elapsedTime = nullptr;
  wxStaticText* m_remainingTime = nullptr;
  wxStaticText* m_totalTime = nullptr;
  wxButton* m_encodeButton = nullptr;
  wxCheckBox* m_encodingFlag = nullptr;

  batchState m_batch;
  SettingsFileFlow m_settingsFiles;

  // The factory of the job being run; it exists only for the time of one run.
  std::unique_ptr<aeEngineFactory> m_jobFactory;
  std::unique_ptr<WxJobRunView> m_runView;
  // The batch page as the batch list and the batch run see it; the list's editing and
  // the run.
  class BatchWindow;
  std::unique_ptr<BatchWindow> m_batchWindow;
  std::unique_ptr<BatchList> m_batchList;
  std::unique_ptr<BatchRunner> m_batchRunner;

  static constexpr const char* kAudioOnlyDataName = "sync.bvs";
  // The full path of "sync.bvs" once the audio-only data check found it; empty otherwise.
  wxString m_audioOnlyDataPath;
  MediaPreview m_mediaPreview;

  wxDECLARE_CLASS(mainFrame);
  wxDECLARE_EVENT_TABLE();
};
