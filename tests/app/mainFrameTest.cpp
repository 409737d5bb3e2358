#include "app/gui/mainFrame.h"

#include "app/core/AppLinks.h"
#include "app/core/BatchSettingsFile.h"
#include "app/core/ChoiceLists.h"
#include "app/core/ProbeDecision.h"
#include "app/core/StreamProfilesFile.h"
#include "app/core/VideoOptionInterlocks.h"
#include "app/core/VideoSettingsFile.h"
#include "app/gui/iisManager.h"
#include "engine/runtime/aeEvent.h"
#include "security/SecretPhrase.h"
#include "tests/app/ExpectedHtmlPage.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/app/LibxmlFind.h"
#include "tests/support/DamagedXml.h"
#include "tests/support/FfmpegTools.h"
#include "tests/support/HFrameProfiles.h"
#include "tests/support/HFrameTestReader.h"
#include "tests/support/TestMedia.h"
#include "xml/XmlTreeNode.h"

#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/mediactrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Reads the frame class's static event table, which the class keeps protected.
struct EventTableOf : mainFrame {
  static const wxEventTable& Table() { return sm_eventTable; }
};

// A clock whose time moves only by the pauses taken: the pauses between the rows of a
// batch cost no real time. `onSleep` is told the time after every step of a pause.
class SteppingClock : public RunClock {
 public:
  double nowSeconds() override { return m_now; }
  void sleepMs(int milliseconds) override {
    m_now += milliseconds / 1000.0;
    if (onSleep) onSleep(m_now);
  }
  std::function<void(double)> onSleep;

 private:
  double m_now = 0;
};

class mainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_frame = new mainFrame(m_test.services, nullptr, mainFrame::kIdFrame, ".", wxDefaultPosition, wxSize(904, 710),
                            mainFrame::kStyle);
    frame()->setBatchClock(m_batchClock);
  }

  void TearDown() override {
    if (m_frame) m_frame->Destroy();
    FlushPendingDeletions();
    EXPECT_EQ(wxTopLevelWindows.GetCount(), 0u) << "a window outlived its test";
    m_test.prompts.VerifyAllShown();
  }

  mainFrame* frame() { return static_cast<mainFrame*>(m_frame.get()); }

  // A new window in place of the one the test started with, as the next start-up would
  // build it.
  void Restart() {
    if (m_frame) m_frame->Destroy();
    FlushPendingDeletions();
    SetUp();
  }

  template <class T>
  T* Find(int id) {
    wxWindow* window = wxWindow::FindWindowById(id, m_frame);
    T* typed = dynamic_cast<T*>(window);
    EXPECT_TRUE(typed) << "no control of the expected type with identifier " << id;
    return typed;
  }

  wxNotebook* notebook() { return Find<wxNotebook>(mainFrame::kIdNotebook); }

  // The window started again with the source preview's player and shown, and an 8 s
  // clip with sound made in `dir` as "clip.mp4": the preview, still empty.
  const MediaPreview& ShowPreviewBesideAClip(const TestTempDir& dir) {
    EXPECT_EQ(RunCommand("cd '" + dir.path() +
                         "' && ffmpeg -nostdin -v error -f lavfi -i testsrc=size=320x240:rate=25:duration=8 -f lavfi "
                         "-i sine=duration=8 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac clip.mp4"),
              0);
    m_test.services.mediaBackend = true;
    Restart();
    frame()->Show();
    YieldUntil([&] { return frame()->IsShownOnScreen(); });
    return frame()->mediaPreview();
  }

  void SendMenu(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(m_frame);
    m_frame->ProcessWindowEvent(event);
  }

  // A command from a control, the way the control itself sends it: it travels up the
  // parent chain to the frame's table.
  void SendFrom(wxWindow* control, wxEventType type, int value = 0) {
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    control->ProcessWindowEvent(event);
  }

  WindowTestServices m_test;
  SteppingClock m_batchClock;
  wxWeakRef<wxWindow> m_frame;
};

// ---- The frame ------------------------------------------------------------------------

TEST_F(mainFrameTest, WindowHasAFixedSizeOfAtLeast904By710WithoutResizeOrMaximise) {
  EXPECT_FALSE(frame()->HasFlag(wxRESIZE_BORDER));
  EXPECT_FALSE(frame()->HasFlag(wxMAXIMIZE_BOX));
  EXPECT_TRUE(frame()->HasFlag(wxMINIMIZE_BOX));
  EXPECT_TRUE(frame()->HasFlag(wxCLOSE_BOX));
  const wxSize size = frame()->GetSize();
  EXPECT_GE(size.x, 904);
  EXPECT_GE(size.y, 710);
  EXPECT_EQ(frame()->GetMinSize(), size);
  EXPECT_EQ(frame()->GetMaxSize(), size);
  EXPECT_EQ(frame()->GetId(), mainFrame::kIdFrame);
  EXPECT_EQ(frame()->GetName(), "frame");
  EXPECT_EQ(frame()->GetTitle(), ".");
  EXPECT_EQ(frame()->GetToolTipText(), "Framewell, a Brightmoor Works solution");
  EXPECT_TRUE(frame()->GetIcon().IsOk());
  EXPECT_EQ(frame()->GetFont().GetPointSize(), 8);
}

TEST_F(mainFrameTest, EngineSupportIsReadyAndNothingIsUnregisteredWhileTheWindowLives) {
  EXPECT_EQ(m_test.engine.registered, 1);
  EXPECT_EQ(m_test.engine.windowsAtRegistration, 0) << "the modules are registered before any window exists";
  EXPECT_EQ(m_test.engine.unregistered, 0);
  ASSERT_NE(frame()->finishedEvent(), nullptr);
  EXPECT_TRUE(frame()->finishedEvent()->isSet()) << "no run is pending at start";
}

// ---- Pages and controls -----------------------------------------------------------------

TEST_F(mainFrameTest, VideoPageIsCurrentAndOnlyTheEncodeMenuIsEnabled) {
  ASSERT_EQ(notebook()->GetPageCount(), 2u);
  EXPECT_EQ(notebook()->GetPageText(0), "Batch");
  EXPECT_EQ(notebook()->GetPageText(1), "Video");
  EXPECT_EQ(notebook()->GetPage(0)->GetId(), mainFrame::kIdBatchPage);
  EXPECT_EQ(notebook()->GetPage(1)->GetId(), mainFrame::kIdVideoPage);
  EXPECT_EQ(notebook()->GetSelection(), 1);
  EXPECT_FALSE(frame()->GetMenuBar()->IsEnabledTop(mainFrame::kMenuEncodeBatch));
  EXPECT_TRUE(frame()->GetMenuBar()->IsEnabledTop(mainFrame::kMenuEncode));
  EXPECT_EQ(Find<wxPanel>(mainFrame::kIdMainPanel)->GetName(), "panel");
}

struct ControlState {
  int id;
  const char* name;  // window name
  const char* text;  // label, or a text field's value
  const char* toolTip;
  bool enabled;
  bool shown;
  int checked;  // check boxes: 0 or 1; -1 otherwise
};

TEST_F(mainFrameTest, EveryControlStartsWithItsDesignedLabelTipAndState) {
  const ControlState kControls[] = {
      // Page "Batch".
      {mainFrame::kIdAddVideo, "button", "Add Video", "Add a video to the list", true, true, -1},
      {mainFrame::kIdRemoveVideo, "button", "Remove Video", "Remove the selected videos from the list", true, true, -1},
      {mainFrame::kIdBatchProgress, "staticText", "Video 0 of 0", "", true, true, -1},
      {mainFrame::kIdBatchTotalLabel, "staticText", "Total Time:", "", true, true, -1},
      {mainFrame::kIdBatchTotal, "staticText", "00:00:00", "", true, true, -1},
      {mainFrame::kIdEncodeBatchButton, "button", "Encode Batch", "", true, true, -1},
      {mainFrame::kIdBatchEncodingFlag, "check", "Checkbox", "", true, false, 0},
      // Page "Video": files and source information.
      {mainFrame::kIdInput, "text", "", "Input video path", true, true, -1},
      {mainFrame::kIdBrowseInput, "button", "Browse", "Locate your source video file", true, true, -1},
      {mainFrame::kIdOutput, "text", "", "Video output path", true, true, -1},
      {mainFrame::kIdBrowseOutput, "button", "Browse", "Locate the target for you video file", true, true, -1},
      {mainFrame::kIdSourceWidth, "text", "0", "", false, true, -1},
      {mainFrame::kIdSourceHeight, "text", "0", "", false, true, -1},
      {mainFrame::kIdSourceDuration, "text", "00:00:00", "", false, true, -1},
      {mainFrame::kIdSourceFps, "text", "00.00", "", false, true, -1},
      {mainFrame::kIdSourceChannels, "text", "Stereo", "", false, true, -1},
      {mainFrame::kIdSourceSampleRate, "text", "0", "", false, true, -1},
      // Time range and crop.
      {mainFrame::kIdStartTime, "text", "0", "Start encoding at (n) seconds", true, true, -1},
      {mainFrame::kIdSetStart, "button", "Set", "", true, true, -1},
      {mainFrame::kIdEndTime, "text", "0", "End encoding at (n) seconds; 0 means End of File", true, true, -1},
      {mainFrame::kIdSetEnd, "button", "Set", "", true, true, -1},
      {mainFrame::kIdCropTop, "text", "0", "Cut Top (n) pixels ", true, true, -1},
      {mainFrame::kIdCropRight, "text", "0", "Cut Right (n) pixels ", true, true, -1},
      {mainFrame::kIdCropLeft, "text", "0", "Cut Left (n) pixels ", true, true, -1},
      {mainFrame::kIdCropBottom, "text", "0", "Cut Bottom (n) pixels ", true, true, -1},
      // Security.
      {mainFrame::kIdSecureVideo, "check", "Secure this Video",
       "Video will be crypted according to security file manager", true, true, 0},
      {mainFrame::kIdEnableExpireDate, "check", "Enable Video expire date", "", false, true, 0},
      // Streams.
      {mainFrame::kIdClearStreams, "button", "Clear", "Clear the selected row/s", true, true, -1},
      {mainFrame::kIdSaveDefaultStreams, "button", "Save", "Save streams settings as default", true, true, -1},
      {mainFrame::kIdDefaultStreams, "button", "Default", "Load default streams settings", true, true, -1},
      {mainFrame::kIdResetStreams, "button", "Reset", "Reset to factory streams settings", true, true, -1},
      // Options.
      {mainFrame::kIdMaintainAspectRatio, "check", "Maintain Aspect Ratio",
       "Maintain Aspect Ratio as original source video", true, true, 1},
      // Disabled by the aspect-ratio interlock, which start-up applies.
      {mainFrame::kIdMaintainSourceDimension, "check", "Maintain Source Dimension",
       "Maintain dimension as original source video", false, true, 0},
      {mainFrame::kIdDeinterlace, "check", "Deinterlace", "Reduce interlacing effects (interpolation)", true, true, 0},
      {mainFrame::kIdEncodeAudioOnly, "check", "Encode audio only", "Encode audio only", true, true, 0},
      {mainFrame::kIdGenerateHtml, "check", "Generate HTML page", "Generate HTML page ready for surfing", true, true,
       1},
      {mainFrame::kIdShowVideo, "check", "Show video", "Show video inside the generate HTML page", true, true, 0},
      {mainFrame::kIdGraphicToolbar, "check", "Graphic Toolbar", "Generate graphic Toobar using JPG image", true, true,
       0},
      {mainFrame::kIdManageIIS, "check", "Manage IIS", "Set file Extension for IIS Web Server", true, true, 0},
      // Encoding info.
      {mainFrame::kIdEncodingStatus, "staticText", "0 Stream(s) : Done 0 %", "", true, true, -1},
      {mainFrame::kIdElapsedLabel, "staticText", "Elapsed Time:", "", true, true, -1},
      {mainFrame::kIdElapsed, "staticText", "00:00:00", "", true, true, -1},
      {mainFrame::kIdRemainingLabel, "staticText", "Remaining Time:", "", true, true, -1},
      {mainFrame::kIdRemaining, "staticText", "00:00:00", "", true, true, -1},
      {mainFrame::kIdTotalLabel, "staticText", "Total Time:", "", true, true, -1},
      {mainFrame::kIdTotal, "staticText", "00:00:00", "", true, true, -1},
      {mainFrame::kIdEncodeButton, "button", "Encode", "", true, true, -1},
      {mainFrame::kIdEncodingFlag, "check", "Checkbox", "", true, false, 0},
  };
  for (const ControlState& c : kControls) {
    SCOPED_TRACE(c.id);
    wxWindow* window = wxWindow::FindWindowById(c.id, frame());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetName(), c.name);
    if (auto* field = dynamic_cast<wxTextCtrl*>(window)) {
      EXPECT_EQ(field->GetValue(), c.text);
    } else {
      EXPECT_EQ(window->GetLabel(), c.text);
    }
    EXPECT_EQ(window->GetToolTipText(), c.toolTip);
    EXPECT_EQ(window->IsEnabled(), c.enabled);
    EXPECT_EQ(window->IsShown(), c.shown);
    if (c.checked >= 0) {
      auto* box = dynamic_cast<wxCheckBox*>(window);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->GetValue(), c.checked == 1);
    }
  }
}

TEST_F(mainFrameTest, SourceInformationValuesAreBoldRightAlignedDisplayOnly) {
  for (int id : {mainFrame::kIdSourceWidth, mainFrame::kIdSourceHeight, mainFrame::kIdSourceDuration,
                 mainFrame::kIdSourceFps, mainFrame::kIdSourceChannels, mainFrame::kIdSourceSampleRate}) {
    SCOPED_TRACE(id);
    auto* field = Find<wxTextCtrl>(id);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->HasFlag(wxTE_RIGHT));
    EXPECT_EQ(field->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(field->GetFont().GetPointSize(), 8);
    EXPECT_GE(field->GetMinSize().x, 60);
  }
  // Ordinary labels take the window's font.
  EXPECT_EQ(Find<wxStaticText>(mainFrame::kIdEncodingStatus)->GetFont().GetPointSize(), 8);
  EXPECT_EQ(Find<wxStaticText>(mainFrame::kIdEncodingStatus)->GetFont().GetWeight(), wxFONTWEIGHT_NORMAL);
}

TEST_F(mainFrameTest, SliderGaugesAndDatePickerStartAsDesigned) {
  auto* gain = Find<wxSlider>(mainFrame::kIdAudioGain);
  ASSERT_NE(gain, nullptr);
  EXPECT_EQ(gain->GetValue(), 0);
  EXPECT_EQ(gain->GetMin(), -36);
  EXPECT_EQ(gain->GetMax(), 36);
  EXPECT_EQ(gain->GetToolTipText(), "Increase or decrease audio gain");
  EXPECT_EQ(gain->GetName(), "slider");
  for (int id : {mainFrame::kIdEncodingGauge, mainFrame::kIdBatchGauge}) {
    auto* gauge = Find<wxGauge>(id);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->GetRange(), 100);
    EXPECT_EQ(gauge->GetValue(), 0);
    EXPECT_EQ(gauge->GetName(), "gauge");
  }
  auto* expiry = Find<wxDatePickerCtrl>(mainFrame::kIdExpireDate);
  ASSERT_NE(expiry, nullptr);
  EXPECT_FALSE(expiry->IsEnabled());
  EXPECT_EQ(expiry->GetName(), "datectrl");
  EXPECT_TRUE(expiry->GetValue().IsSameDate(wxDateTime::Today())) << "no initial date: the picker shows today";
}

TEST_F(mainFrameTest, BatchListStartsEmptyWithOneFixedColumn) {
  auto* grid = Find<wxGrid>(mainFrame::kIdBatchGrid);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetNumberRows(), 0);
  ASSERT_EQ(grid->GetNumberCols(), 1);
  EXPECT_EQ(grid->GetColLabelValue(0), "Video input file pathname");
  EXPECT_FALSE(grid->IsEditable());
  EXPECT_FALSE(grid->CanDragRowSize(0));
  EXPECT_FALSE(grid->CanDragColSize(0));
  EXPECT_FALSE(grid->CanDragGridSize());
  EXPECT_EQ(grid->GetColSize(0), 853);
  EXPECT_EQ(grid->GetColLabelSize(), 20);
  EXPECT_EQ(grid->GetRowLabelSize(), 30);
  EXPECT_EQ(grid->GetName(), "grid");
  // A selected row reads with or without the focus: the grid paints it in its selection
  // colour or in the theme's button shadow, always with the selection's text colour.
  const auto brightness = [](const wxColour& c) { return (299 * c.Red() + 587 * c.Green() + 114 * c.Blue()) / 1000; };
  const int text = brightness(grid->GetSelectionForeground());
  for (const wxColour& background :
       {grid->GetSelectionBackground(), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)}) {
    EXPECT_GE(std::abs(brightness(background) - text), 100) << background.GetAsString().utf8_string();
  }
}

TEST_F(mainFrameTest, StreamsGridHasNineRowsOfSevenFixedColumns) {
  auto* grid = Find<wxGrid>(mainFrame::kIdStreamsGrid);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetNumberRows(), 9);
  EXPECT_EQ(grid->GetNumberCols(), 7);
  const int widths[] = {50, 80, 50, 50, 50, 60, 50};
  const char* const labels[] = {"Encode",      "Stream",         "Width",         "Height",
                                "Frame\nRate", "Video\nBitrate", "Audio\nBitrate"};
  for (int column = 0; column < 7; ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(grid->GetColSize(column), widths[column]);
    EXPECT_EQ(grid->GetColLabelValue(column), labels[column]);
    EXPECT_FALSE(grid->CanDragColSize(column));
  }
  EXPECT_FALSE(grid->CanDragRowSize(0));
  EXPECT_FALSE(grid->CanDragGridSize());
  EXPECT_EQ(grid->GetRowSize(0), 22);
  EXPECT_EQ(grid->GetColLabelSize(), 30);
  EXPECT_EQ(grid->GetRowLabelSize(), 18);
  EXPECT_EQ(grid->GetLabelBackgroundColour(), wxColour(255, 255, 255));
  EXPECT_EQ(grid->GetName(), "grid");
}

TEST_F(mainFrameTest, PreviewWithoutMediaBackEndIsABlankAreaOfTheDesignedSize) {
  wxWindow* preview = wxWindow::FindWindowById(mainFrame::kIdMediaPreview, frame());
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview, frame()->mediaPreview().window());
  EXPECT_EQ(frame()->mediaPreview().control(), nullptr);
  EXPECT_EQ(preview->GetName(), "mediaCtrl");
  // The picture and the player's row under it share the designed 400 x 310; without a
  // back end the row has nothing to control.
  frame()->Show();
  YieldUntil([&] { return frame()->IsShownOnScreen(); });
  const MediaPreview& player = frame()->mediaPreview();
  EXPECT_GE(preview->GetSize().x, 400);
  EXPECT_GE(player.positionSlider()->GetRect().GetBottom() - preview->GetRect().GetTop() + 1, 310);
  EXPECT_GT(player.positionSlider()->GetRect().GetTop(), preview->GetRect().GetBottom());
  EXPECT_FALSE(player.playButton()->IsEnabled());
  EXPECT_FALSE(player.positionSlider()->IsEnabled());
}

TEST_F(mainFrameTest, NumericFieldsRefuseLettersAsTheyAreTyped) {
  for (int id : {mainFrame::kIdStartTime, mainFrame::kIdEndTime, mainFrame::kIdCropTop, mainFrame::kIdCropRight,
                 mainFrame::kIdCropLeft, mainFrame::kIdCropBottom}) {
    auto* field = Find<wxTextCtrl>(id);
    ASSERT_NE(field, nullptr);
    for (const wxChar typed : {wxChar('x'), wxChar('a'), wxChar('#'), wxChar('5'), wxChar('0')}) {
      SCOPED_TRACE(testing::Message() << "field " << id << ", character " << char(typed));
      wxKeyEvent key(wxEVT_CHAR);
      key.m_keyCode = typed;
      key.m_uniChar = typed;
      key.SetEventObject(field);
      key.SetId(id);
      field->ProcessWindowEvent(key);
      const bool digit = typed >= '0' && typed <= '9';
      EXPECT_EQ(key.GetSkipped(), digit) << (digit ? "a digit must pass" : "a letter must be refused");
    }
  }
}

// ---- Menus, toolbar, status bar -----------------------------------------------------------

struct ExpectedMenuItem {
  int id;  // wxID_SEPARATOR for a separator
  const char* label;
};

TEST_F(mainFrameTest, MenusHoldTheirItemsInOrder) {
  const std::vector<std::pair<const char*, std::vector<ExpectedMenuItem>>> kMenus = {
      {"File", {{mainFrame::kIdExit, "Exit"}}},
      {"Encode Batch",
       {{mainFrame::kIdLoadBatchSettings, "Load Batch settings"},
        {mainFrame::kIdSaveBatchSettings, "Save Batch settings"},
        {mainFrame::kIdSaveBatchSettingsAs, "Save Batch settings As"},
        {wxID_SEPARATOR, ""},
        {mainFrame::kIdEncodeTool, "Encode Batch"},
        {wxID_SEPARATOR, ""}}},
      {"Encode",
       {{mainFrame::kIdLoadSettings, "Load settings"},
        {mainFrame::kIdSaveSettings, "Save settings"},
        {mainFrame::kIdSaveSettingsAs, "Save settings As"},
        {wxID_SEPARATOR, ""},
        {mainFrame::kIdMenuEncode, "Encode"},
        {wxID_SEPARATOR, ""}}},
      {"Security",
       {{mainFrame::kIdSecretPhrase, "Security Phrase"}, {mainFrame::kIdSecurityFileManager, "Security File Manager"}}},
      {"Options",
       {{mainFrame::kIdVideoSourcePreview, "Video source preview"},
        {mainFrame::kIdSelectTempPath, "Select path for temporary files"}}},
      {"Help",
       {{mainFrame::kIdOnlineHelp, "OnLine help"},
        {mainFrame::kIdCheckForUpdates, "Check for Updates"},
        {mainFrame::kIdVisitWebSite, "Visit Brightmoor Works WebSite"},
        {wxID_SEPARATOR, ""},
        {mainFrame::kIdAbout, "About"}}},
  };
  wxMenuBar* bar = frame()->GetMenuBar();
  ASSERT_EQ(bar->GetMenuCount(), kMenus.size());
  for (size_t m = 0; m < kMenus.size(); ++m) {
    SCOPED_TRACE(kMenus[m].first);
    EXPECT_EQ(bar->GetMenuLabelText(m), kMenus[m].first);
    const wxMenuItemList& items = bar->GetMenu(m)->GetMenuItems();
    ASSERT_EQ(items.size(), kMenus[m].second.size());
    size_t i = 0;
    for (const wxMenuItem* item : items) {
      const ExpectedMenuItem& wanted = kMenus[m].second[i++];
      if (wanted.id == wxID_SEPARATOR) {
        EXPECT_TRUE(item->IsSeparator());
        continue;
      }
      EXPECT_EQ(item->GetId(), wanted.id);
      EXPECT_EQ(item->GetItemLabel(), wanted.label) << "no accelerator, no mnemonic";
      EXPECT_EQ(item->GetHelp(), "");
      EXPECT_EQ(item->IsCheckable(), wanted.id == mainFrame::kIdVideoSourcePreview);
    }
  }
  EXPECT_TRUE(bar->IsChecked(mainFrame::kIdVideoSourcePreview)) << "the preview item starts checked";
}

TEST_F(mainFrameTest, ToolbarHoldsSevenToolsWithTheirImagesAndTips) {
  wxToolBar* toolbar = frame()->GetToolBar();
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(toolbar->GetId(), mainFrame::kIdToolbar);
  EXPECT_EQ(toolbar->GetName(), "toolbar");
  EXPECT_TRUE(toolbar->HasFlag(wxTB_FLAT));
  EXPECT_TRUE(toolbar->HasFlag(wxTB_HORIZONTAL));
  struct Tool {
    int id;
    const char* tip;
    int height;
  };
  const Tool kTools[] = {{mainFrame::kIdToolOpen, "Load settings", 15},
                         {mainFrame::kIdToolSave, "Save settings", 15},
                         {wxID_SEPARATOR, "", 0},
                         {mainFrame::kIdEncodeTool, "Encode", 16},
                         {wxID_SEPARATOR, "", 0},
                         {mainFrame::kIdToolSecretPhrase, "Security Phrase", 16},
                         {mainFrame::kIdToolSecurityFileManager, "Security File Manager", 16},
                         {wxID_SEPARATOR, "", 0},
                         {mainFrame::kIdToolCheckForUpdates, "Check for Updates", 15},
                         {mainFrame::kIdToolHelp, "OnLine Help", 15}};
  ASSERT_EQ(toolbar->GetToolsCount(), std::size(kTools));
  for (size_t i = 0; i < std::size(kTools); ++i) {
    SCOPED_TRACE(i);
    const wxToolBarToolBase* tool = toolbar->GetToolByPos(static_cast<int>(i));
    ASSERT_NE(tool, nullptr);
    if (kTools[i].id == wxID_SEPARATOR) {
      EXPECT_TRUE(tool->IsSeparator());
      continue;
    }
    EXPECT_EQ(tool->GetId(), kTools[i].id);
    EXPECT_EQ(tool->GetShortHelp(), kTools[i].tip);
    EXPECT_EQ(tool->GetLongHelp(), "");
    EXPECT_EQ(tool->GetLabel(), "");
    EXPECT_EQ(tool->GetKind(), wxITEM_NORMAL);
    EXPECT_EQ(tool->GetNormalBitmap().GetWidth(), 16);
    EXPECT_EQ(tool->GetNormalBitmap().GetHeight(), kTools[i].height);
  }
}

TEST_F(mainFrameTest, BitmapByNameKnowsExactlyTheSevenToolbarImages) {
  const std::pair<const char*, int> kImages[] = {{"_images/open.xpm", 15},
                                                 {"_images/save.xpm", 15},
                                                 {"_images/exefile.xpm", 16},
                                                 {"_images/secret_phrase.xpm", 16},
                                                 {"_images/secret_file_manager.xpm", 16},
                                                 {"../frameWellCommon/find.xpm", 15},
                                                 {"_images/help.xpm", 15}};
  for (const auto& [name, height] : kImages) {
    const wxBitmap bitmap = mainFrame::bitmapByName(name);
    ASSERT_TRUE(bitmap.IsOk()) << name;
    EXPECT_EQ(bitmap.GetWidth(), 16) << name;
    EXPECT_EQ(bitmap.GetHeight(), height) << name;
  }
  for (const char* name : {"", "open.xpm", "_images/OPEN.xpm", "_images/logo.xpm", "framewell_ico"}) {
    EXPECT_FALSE(mainFrame::bitmapByName(name).IsOk()) << name;
  }
}

TEST_F(mainFrameTest, StatusBarHasThreeEqualFieldsAndNoSizeGrip) {
  wxStatusBar* bar = frame()->GetStatusBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetId(), mainFrame::kIdStatusBar);
  EXPECT_EQ(bar->GetName(), "statusBar");
  ASSERT_EQ(bar->GetFieldsCount(), 3);
  EXPECT_EQ(bar->GetStatusText(0), "Framewell Streaming Solution");
  EXPECT_EQ(bar->GetStatusText(1), "");
  EXPECT_EQ(bar->GetStatusText(2), "");
  EXPECT_FALSE(bar->HasFlag(wxSTB_SIZEGRIP));
  wxRect fields[3];
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(bar->GetFieldRect(i, fields[i]));
  EXPECT_GT(fields[0].width, 100);
  EXPECT_NEAR(fields[1].width, fields[0].width, 2) << "fields share the width equally";
  EXPECT_NEAR(fields[2].width, fields[0].width, 2);
}

// ---- The event table --------------------------------------------------------------------

TEST_F(mainFrameTest, EventTableBindsEveryCommandInItsOrder) {
  struct Entry {
    const wxEventType& type;
    int id;
  };
  std::vector<Entry> expected = {{wxEVT_CLOSE_WINDOW, wxID_ANY},
                                 {wxEVT_MENU, mainFrame::kIdToolOpen},
                                 {wxEVT_MENU, mainFrame::kIdToolSave},
                                 {wxEVT_MENU, mainFrame::kIdEncodeTool},
                                 {wxEVT_MENU, mainFrame::kIdToolSecretPhrase},
                                 {wxEVT_MENU, mainFrame::kIdToolSecurityFileManager},
                                 {wxEVT_MENU, mainFrame::kIdToolCheckForUpdates},
                                 {wxEVT_MENU, mainFrame::kIdToolHelp},
                                 {wxEVT_MENU, mainFrame::kIdExit},
                                 {wxEVT_MENU, mainFrame::kIdLoadBatchSettings},
                                 {wxEVT_MENU, mainFrame::kIdSaveBatchSettings},
                                 {wxEVT_MENU, mainFrame::kIdSaveBatchSettingsAs},
                                 {wxEVT_MENU, mainFrame::kIdEncodeTool},
                                 {wxEVT_MENU, mainFrame::kIdLoadSettings},
                                 {wxEVT_MENU, mainFrame::kIdSaveSettings},
                                 {wxEVT_MENU, mainFrame::kIdSaveSettingsAs},
                                 {wxEVT_MENU, mainFrame::kIdMenuEncode},
                                 {wxEVT_MENU, mainFrame::kIdSecretPhrase},
                                 {wxEVT_MENU, mainFrame::kIdSecurityFileManager},
                                 {wxEVT_MENU, mainFrame::kIdVideoSourcePreview},
                                 {wxEVT_MENU, mainFrame::kIdSelectTempPath},
                                 {wxEVT_MENU, mainFrame::kIdOnlineHelp},
                                 {wxEVT_MENU, mainFrame::kIdCheckForUpdates},
                                 {wxEVT_MENU, mainFrame::kIdVisitWebSite},
                                 {wxEVT_MENU, mainFrame::kIdAbout},
                                 {wxEVT_NOTEBOOK_PAGE_CHANGED, mainFrame::kIdNotebook},
                                 {wxEVT_NOTEBOOK_PAGE_CHANGING, mainFrame::kIdNotebook},
                                 {wxEVT_GRID_CELL_CHANGED, mainFrame::kIdBatchGrid},
                                 {wxEVT_GRID_RANGE_SELECTED, mainFrame::kIdBatchGrid},
                                 {wxEVT_BUTTON, mainFrame::kIdAddVideo},
                                 {wxEVT_BUTTON, mainFrame::kIdRemoveVideo},
                                 {wxEVT_BUTTON, mainFrame::kIdEncodeBatchButton},
                                 {wxEVT_TEXT, mainFrame::kIdInput},
                                 {wxEVT_BUTTON, mainFrame::kIdBrowseInput},
                                 {wxEVT_TEXT, mainFrame::kIdOutput},
                                 {wxEVT_BUTTON, mainFrame::kIdBrowseOutput},
                                 {wxEVT_TEXT, mainFrame::kIdStartTime},
                                 {wxEVT_BUTTON, mainFrame::kIdSetStart},
                                 {wxEVT_TEXT, mainFrame::kIdEndTime},
                                 {wxEVT_BUTTON, mainFrame::kIdSetEnd},
                                 {wxEVT_TEXT, mainFrame::kIdCropTop},
                                 {wxEVT_TEXT, mainFrame::kIdCropRight},
                                 {wxEVT_TEXT, mainFrame::kIdCropLeft},
                                 {wxEVT_TEXT, mainFrame::kIdCropBottom},
                                 {wxEVT_SLIDER, mainFrame::kIdAudioGain},
                                 {wxEVT_CHECKBOX, mainFrame::kIdSecureVideo},
                                 {wxEVT_CHECKBOX, mainFrame::kIdEnableExpireDate},
                                 {wxEVT_DATE_CHANGED, mainFrame::kIdExpireDate},
                                 {wxEVT_GRID_CELL_CHANGED, mainFrame::kIdStreamsGrid},
                                 {wxEVT_BUTTON, mainFrame::kIdClearStreams},
                                 {wxEVT_BUTTON, mainFrame::kIdSaveDefaultStreams},
                                 {wxEVT_BUTTON, mainFrame::kIdDefaultStreams},
                                 {wxEVT_BUTTON, mainFrame::kIdResetStreams},
                                 {wxEVT_CHECKBOX, mainFrame::kIdMaintainAspectRatio},
                                 {wxEVT_CHECKBOX, mainFrame::kIdMaintainSourceDimension},
                                 {wxEVT_CHECKBOX, mainFrame::kIdEncodeAudioOnly},
                                 {wxEVT_CHECKBOX, mainFrame::kIdGenerateHtml},
                                 {wxEVT_CHECKBOX, mainFrame::kIdShowVideo},
                                 {wxEVT_CHECKBOX, mainFrame::kIdGraphicToolbar},
                                 {wxEVT_CHECKBOX, mainFrame::kIdManageIIS},
                                 {wxEVT_BUTTON, mainFrame::kIdEncodeButton}};
  for (int n = 1; n <= 9; ++n) expected.push_back({wxEVT_MENU, mainFrame::kIdRecentSettingsFirst - 1 + n});
  for (int n = 1; n <= 9; ++n) expected.push_back({wxEVT_MENU, mainFrame::kIdRecentBatchFirst - 1 + n});
  expected.push_back({wxEVT_GRID_CELL_CHANGED, wxID_ANY});
  expected.push_back({wxEVT_MEDIA_LOADED, mainFrame::kIdMediaPreview});
  ASSERT_EQ(expected.size(), 81u);

  const wxEventTableEntry* entries = EventTableOf::Table().entries;
  size_t count = 0;
  while (entries[count].m_fn) ++count;
  ASSERT_EQ(count, expected.size());
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(testing::Message() << "entry " << i + 1);
    EXPECT_EQ(entries[i].m_eventType, expected[i].type);
    EXPECT_EQ(entries[i].m_id, expected[i].id);
  }
}

TEST_F(mainFrameTest, SwitchingPagesSwitchesTheEncodeMenus) {
  wxMenuBar* bar = frame()->GetMenuBar();
  notebook()->SetSelection(0);
  EXPECT_TRUE(bar->IsEnabledTop(mainFrame::kMenuEncodeBatch));
  EXPECT_FALSE(bar->IsEnabledTop(mainFrame::kMenuEncode));
  notebook()->SetSelection(1);
  EXPECT_FALSE(bar->IsEnabledTop(mainFrame::kMenuEncodeBatch));
  EXPECT_TRUE(bar->IsEnabledTop(mainFrame::kMenuEncode));
}

TEST_F(mainFrameTest, MenusStayAsTheyAreWhileAnEncodingRuns) {
  Find<wxCheckBox>(mainFrame::kIdEncodingFlag)->SetValue(true);
  wxMenuBar* bar = frame()->GetMenuBar();
  notebook()->SetSelection(0);
  EXPECT_FALSE(bar->IsEnabledTop(mainFrame::kMenuEncodeBatch));
  EXPECT_TRUE(bar->IsEnabledTop(mainFrame::kMenuEncode));
  Find<wxCheckBox>(mainFrame::kIdEncodingFlag)->SetValue(false);
}

TEST_F(mainFrameTest, TypingIntoTheFieldsLeavesTheWindowAsItWas) {
  // Typing alone opens no box and no dialog; the window stays with its page and menus.
  Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue("/no/such/input.avi");
  Find<wxTextCtrl>(mainFrame::kIdOutput)->SetValue("/no/such/output.fwf");
  Find<wxTextCtrl>(mainFrame::kIdCropTop)->SetValue("16");

  ASSERT_TRUE(m_frame);
  EXPECT_FALSE(wxPendingDelete.Member(m_frame.get()));
  EXPECT_EQ(notebook()->GetSelection(), 1);
  EXPECT_FALSE(frame()->GetMenuBar()->IsEnabledTop(mainFrame::kMenuEncodeBatch));
  EXPECT_TRUE(frame()->GetMenuBar()->IsEnabledTop(mainFrame::kMenuEncode));
  EXPECT_EQ(m_test.engine.unregistered, 0);
  EXPECT_EQ(wxTopLevelWindows.GetCount(), 1u);
}

// ---- Streams table ----------------------------------------------------------------------

using Table = std::vector<std::vector<std::string>>;

const Table kFactoryTable{{"", "Modem", "240", "192", "10", "40", "12"},
                          {"", "ISDN", "272", "218", "18", "110", "32"},
                          {"1", "ADSL1", "320", "256", "25", "256", "40"},
                          {"", "ADSL2", "400", "320", "25", "450", "48"},
                          {"", "MEGA", "512", "410", "25", "750", "96"},
                          {"", "", "", "", "", "", ""},
                          {"", "", "", "", "", "", ""},
                          {"", "", "", "", "", "", ""},
                          {"", "", "", "", "", "", ""}};

// The streams table of the window under test, and its profiles file in the test's own
// program folder.
class StreamsGridProbe {
 public:
  explicit StreamsGridProbe(wxGrid* grid) : m_grid(grid) {}

  Table Texts() const {
    Table texts(9);
    for (int row = 0; row < 9; ++row) {
      for (int column = 0; column < 7; ++column) texts[row].push_back(m_grid->GetCellValue(row, column).utf8_string());
    }
    return texts;
  }
  void Fill(const Table& texts) {
    for (int row = 0; row < 9; ++row) {
      for (int column = 0; column < 7; ++column)
        m_grid->SetCellValue(row, column, wxString::FromUTF8(texts[row][column]));
    }
  }
  // The change the grid reports once an edit is committed.
  void Edit(int row, int column, const char* text) {
    m_grid->SetCellValue(row, column, text);
    wxGridEvent changed(m_grid->GetId(), wxEVT_GRID_CELL_CHANGED, m_grid, row, column);
    m_grid->ProcessWindowEvent(changed);
  }
  // Columns read-only with their text drawn in the cell colour, in every row.
  std::set<int> LockedColumns() const {
    std::set<int> locked;
    for (int column = 0; column < 7; ++column) {
      int hidden = 0;
      for (int row = 0; row < 9; ++row) {
        const bool readOnly = m_grid->IsReadOnly(row, column);
        const bool invisible = m_grid->GetCellTextColour(row, column) == m_grid->GetCellBackgroundColour(row, column);
        EXPECT_EQ(readOnly, invisible) << "row " << row << ", column " << column;
        hidden += readOnly ? 1 : 0;
      }
      EXPECT_TRUE(hidden == 0 || hidden == 9) << "column " << column << " locked in some rows only";
      if (hidden == 9) locked.insert(column);
    }
    return locked;
  }

 private:
  wxGrid* m_grid;
};

TEST_F(mainFrameTest, StreamsColumnsOfferExactlyTheirChoicesAndTheBitrateRange) {
  frame()->Show();
  YieldUntil([&] { return frame()->IsShownOnScreen(); });
  auto* grid = Find<wxGrid>(mainFrame::kIdStreamsGrid);
  // Unlocks Height, so every column can be edited.
  auto* aspect = Find<wxCheckBox>(mainFrame::kIdMaintainAspectRatio);
  aspect->SetValue(false);
  SendFrom(aspect, wxEVT_CHECKBOX, 0);

  struct ColumnEditor {
    int column;
    const wxArrayString* choices;  // null: the spin control of the video bit rate
  };
  for (const ColumnEditor& c :
       {ColumnEditor{2, &ChoiceLists::frameSizeChoices()}, ColumnEditor{3, &ChoiceLists::frameSizeChoices()},
        ColumnEditor{4, &ChoiceLists::frameRateChoices()}, ColumnEditor{5, nullptr},
        ColumnEditor{6, &ChoiceLists::audioBitrateChoices()}}) {
    SCOPED_TRACE(c.column);
    grid->SetGridCursor(1, c.column);
    grid->EnableCellEditControl();
    ASSERT_TRUE(grid->IsCellEditControlShown());
    wxGridCellEditor* editor = grid->GetCellEditor(1, c.column);
    if (c.choices) {
      auto* list = dynamic_cast<wxComboBox*>(editor->GetControl());
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->GetStrings(), *c.choices);
      EXPECT_TRUE(list->HasFlag(wxCB_READONLY)) << "a text outside the list is refused";
    } else {
      auto* spin = dynamic_cast<wxSpinCtrl*>(editor->GetControl());
      ASSERT_NE(spin, nullptr);
      EXPECT_EQ(spin->GetMin(), 24);
      EXPECT_EQ(spin->GetMax(), 2000);
    }
    editor->DecRef();
    grid->DisableCellEditControl();
  }
  EXPECT_EQ(StreamsGridProbe(grid).Texts(), kFactoryTable) << "opening and closing editors changes no value";

  for (int column = 0; column < 7; ++column) {
    SCOPED_TRACE(column);
    wxGridCellEditor* editor = grid->GetCellEditor(0, column);
    wxGridCellRenderer* renderer = grid->GetCellRenderer(0, column);
    EXPECT_EQ(dynamic_cast<wxGridCellBoolEditor*>(editor) != nullptr, column == 0);
    EXPECT_EQ(dynamic_cast<wxGridCellBoolRenderer*>(renderer) != nullptr, column == 0);
    EXPECT_EQ(dynamic_cast<wxGridCellNumberRenderer*>(renderer) != nullptr, column >= 2);
    if (column == 1) {
      EXPECT_NE(dynamic_cast<wxGridCellTextEditor*>(editor), nullptr);
    }
    editor->DecRef();
    renderer->DecRef();
  }
}

TEST_F(mainFrameTest, AStreamsValueOutsideItsListStaysUnlessTheUserPicksAChoice) {
  frame()->Show();
  YieldUntil([&] { return frame()->IsShownOnScreen(); });
  auto* grid = Find<wxGrid>(mainFrame::kIdStreamsGrid);
  auto* aspect = Find<wxCheckBox>(mainFrame::kIdMaintainAspectRatio);
  aspect->SetValue(false);
  SendFrom(aspect, wxEVT_CHECKBOX, 0);
  auto edit = [&](int row, int column, const char* pick) {
    grid->SetGridCursor(row, column);
    grid->EnableCellEditControl();
    wxGridCellEditor* editor = grid->GetCellEditor(row, column);
    auto* list = dynamic_cast<wxComboBox*>(editor->GetControl());
    const int shown = list ? list->GetSelection() : -2;
    if (list && pick) list->SetSelection(list->FindString(pick, true));
    editor->DecRef();
    grid->DisableCellEditControl();
    return shown;
  };
  // MEGA's height 410 is not a frame size of the list.
  frame()->setModified(false);
  EXPECT_EQ(edit(4, 3, nullptr), wxNOT_FOUND) << "no choice shown for 410";
  EXPECT_EQ(grid->GetCellValue(4, 3), "410");
  EXPECT_FALSE(frame()->isModified()) << "closing the editor is no edit";
  EXPECT_EQ(edit(4, 3, "400"), wxNOT_FOUND);
  EXPECT_EQ(grid->GetCellValue(4, 3), "400");
  EXPECT_TRUE(frame()->isModified());
  EXPECT_EQ(edit(4, 3, nullptr), ChoiceLists::frameSizeChoices().Index("400"));
  EXPECT_EQ(grid->GetCellValue(4, 3), "400");
}

TEST_F(mainFrameTest, OneClickTicksOrUnticksAStreamProfile) {
  frame()->Show();
  YieldUntil([&] { return frame()->IsShownOnScreen(); });
  auto* grid = Find<wxGrid>(mainFrame::kIdStreamsGrid);
  grid->SetGridCursor(4, 1);
  // A real click of the pointer in the middle of a cell.
  const auto click = [&](int row) {
    const wxPoint inGrid = grid->CalcScrolledPosition(grid->CellToRect(row, 0).GetPosition()) +
                           wxSize(grid->GetColSize(0) / 2, grid->GetRowSize(row) / 2);
    wxUIActionSimulator pointer;
    pointer.MouseMove(grid->GetGridWindow()->ClientToScreen(inGrid));
    pointer.MouseClick();
    YieldUntil([] { return false; });
  };
  frame()->setModified(false);
  click(0);
  EXPECT_EQ(grid->GetCellValue(0, 0), "1") << "Modem, not the current cell, is ticked at once";
  EXPECT_TRUE(frame()->isModified()) << "as any edit of the table";
  click(2);
  EXPECT_EQ(grid->GetCellValue(2, 0), "") << "ADSL1 is unticked";
  click(2);
  EXPECT_EQ(grid->GetCellValue(2, 0), "1") << "and ticked again by the next click";
  EXPECT_EQ(grid->GetCellValue(0, 0), "1");
  EXPECT_EQ(grid->GetCellValue(1, 0), "");
  EXPECT_FALSE(grid->IsCellEditControlShown());
}

TEST_F(mainFrameTest, TabAndShiftTabGoThroughTheStreamsTableAndOnToEveryControlOfThePage) {
  frame()->Show();
  YieldUntil([&] { return frame()->IsShownOnScreen(); });
  auto* grid = Find<wxGrid>(mainFrame::kIdStreamsGrid);
  // The control the keyboard is in, by identifier (the grid takes it in its cell area, a
  // window of its own); -1 for none of the page's.
  const auto focus = [] {
    wxWindow* window = wxWindow::FindFocus();
    while (window && !window->IsTopLevel() && window->GetId() < mainFrame::kIdFrame) window = window->GetParent();
    return window && !window->IsTopLevel() ? window->GetId() : -1;
  };
  const auto putCursor = [&](int row, int column) {
    grid->SetFocus();
    grid->SetGridCursor(row, column);
    EXPECT_TRUE(YieldUntil([&] { return focus() == mainFrame::kIdStreamsGrid; }));
  };
  const auto cursor = [&] { return std::make_pair(grid->GetGridCursorRow(), grid->GetGridCursorCol()); };
  // Presses Tab (or Shift+Tab) until the keyboard reaches `target`, at most 20 times;
  // every control it passed, in order.
  const auto tabTo = [&](int target, int modifiers) {
    std::vector<int> passed;
    while (passed.size() < 20 && (passed.empty() || passed.back() != target)) {
      const int before = focus();
      PressKey(*frame(), WXK_TAB, modifiers, [&] { return focus() != before; });
      passed.push_back(focus());
    }
    return passed;
  };
  const auto has = [](const std::vector<int>& ids, int id) { return std::count(ids.begin(), ids.end(), id) == 1; };
  const int lastColumn = streamProfile::kColumnCount - 1;

  // Within the table Tab goes cell by cell, row after row, both ways.
  putCursor(3, 2);
  EXPECT_TRUE(PressKey(*grid, WXK_TAB, 0, [&] { return cursor() == std::make_pair(3, 3); }));
  putCursor(0, lastColumn);
  EXPECT_TRUE(PressKey(*grid, WXK_TAB, 0, [&] { return cursor() == std::make_pair(1, 0); }));
  EXPECT_TRUE(PressKey(*grid, WXK_TAB, wxMOD_SHIFT, [&] { return cursor() == std::make_pair(0, lastColumn); }));
  EXPECT_EQ(focus(), mainFrame::kIdStreamsGrid);

  // After the last cell: out to the streams buttons, the option boxes and "Encode".
  putCursor(StreamsTable::kRows - 1, lastColumn);
  const std::vector<int> forward = tabTo(mainFrame::kIdEncodeButton, 0);
  ASSERT_FALSE(forward.empty());
  EXPECT_EQ(forward.front(), mainFrame::kIdClearStreams);
  EXPECT_EQ(forward.back(), mainFrame::kIdEncodeButton);
  EXPECT_FALSE(SaveScreenshot(frame(), "mainFrame-TabReachedEncode").empty());
  for (int id : {mainFrame::kIdMaintainAspectRatio, mainFrame::kIdDeinterlace, mainFrame::kIdGenerateHtml,
                 mainFrame::kIdManageIIS}) {
    EXPECT_TRUE(has(forward, id)) << "option box " << id;
  }

  // Before the first cell, backwards: out to the fields before the table and "Browse".
  putCursor(0, 0);
  const std::vector<int> backward = tabTo(mainFrame::kIdBrowseInput, wxMOD_SHIFT);
  ASSERT_FALSE(backward.empty());
  EXPECT_EQ(backward.front(), mainFrame::kIdSecureVideo);
  EXPECT_EQ(backward.back(), mainFrame::kIdBrowseInput);
  for (int id : {mainFrame::kIdCropTop, mainFrame::kIdStartTime, mainFrame::kIdBrowseOutput}) {
    EXPECT_TRUE(has(backward, id)) << "control " << id;
  }
  EXPECT_FALSE(grid->IsCellEditControlShown());
}

TEST_F(mainFrameTest, StartUpFillsTheStreamsTableFromTheProfilesFileOrElseTheFactoryProfiles) {
  const std::string file = m_test.programFolder.file("default_streams.xml");
  struct StartCase {
    const char* what;
    const char* content;  // null: no file
    UserPrompts::Kind kind;
    const char* caption;  // null: no message
    const char* message;
    Table table;
  };
  Table twoRows(9, std::vector<std::string>(7));
  twoRows[0] = {"1", "Wide", "640", "360", "12.5", "800", "196"};
  twoRows[1] = {"", "Small", "", "", "", "", ""};
  // A file saved with six rows, cut inside the third: a repair would give two rows and a
  // third without its audio bit rate.
  Table six = kFactoryTable;
  six[5] = {"1", "HD", "1280", "720", "25", "2000", "196"};
  std::string cutShort;
  {
    StreamsGridProbe(Find<wxGrid>(mainFrame::kIdStreamsGrid)).Fill(six);
    m_test.prompts.Expect(UserPrompts::Kind::kQuestion, "Framewell", "Save streams settings as default ?").Answer(true);
    SendFrom(Find<wxButton>(mainFrame::kIdSaveDefaultStreams), wxEVT_BUTTON);
    m_test.prompts.VerifyAllShown();
    const std::string saved = ReadFileText(file);
    cutShort = saved.substr(0, saved.find("<audio_br>", saved.find("ADSL1")) + 10);
    WriteFileBytes(file, ReadFileBytes(std::string(FW_SHIPPED_DATA_DIR) + "/default_streams.xml"));
  }
  const StartCase cases[] = {
      {"the shipped profiles", "", UserPrompts::Kind::kPlain, nullptr, nullptr, kFactoryTable},
      {"saved profiles",
       "<video_setting><STREAMS><STREAM><encode>1</encode><name>Wide</name><width>640</width><height>360</height>"
       "<fps>12.5</fps><video_br>800</video_br><audio_br>196</audio_br></STREAM><STREAM><name>Small</name></STREAM>"
       "</STREAMS></video_setting>",
       UserPrompts::Kind::kPlain, nullptr, nullptr, twoRows},
      {"no file", nullptr, UserPrompts::Kind::kError, "Error", "Unable to locate <default_streams.xml>\n",
       kFactoryTable},
      {"a corrupt file", "<<<", UserPrompts::Kind::kError, "Error", "<default_streams.xml> corrupted:\n",
       kFactoryTable},
      {"a file cut short", cutShort.c_str(), UserPrompts::Kind::kError, "Error", "<default_streams.xml> corrupted:\n",
       kFactoryTable},
      {"a batch file", "<batch_videos_settings/>", UserPrompts::Kind::kPlain, "Message",
       "Loaded file is not a video setting file", kFactoryTable},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.content) {
      std::filesystem::remove(file);
    } else if (*c.content) {
      WriteFileBytes(file, std::vector<std::uint8_t>(c.content, c.content + strlen(c.content)));
    }
    wxString message = c.message;
    if (c.kind == UserPrompts::Kind::kError && c.content) {
      // After the line, the parser's messages: what it found and where.
      StreamsTable::Rows ignored;
      wxString errors;
      ASSERT_EQ(StreamProfilesFile::Load(wxString::FromUTF8(file), &ignored, &errors),
                StreamProfilesFile::Outcome::kCorrupt);
      ASSERT_FALSE(errors.empty());
      message += errors;
    }
    if (c.caption) m_test.prompts.Expect(c.kind, c.caption, message);
    Restart();
    m_test.prompts.VerifyAllShown();
    StreamsGridProbe streams(Find<wxGrid>(mainFrame::kIdStreamsGrid));
    EXPECT_EQ(streams.Texts(), c.table);
    EXPECT_EQ(streams.LockedColumns(), std::set<int>{3}) << "Maintain Aspect Ratio is ticked";
    EXPECT_FALSE(frame()->isModified());
  }
}

TEST_F(mainFrameTest, EditedWidthsAndHeightsGoUpToAMultipleOfSixteenAndEveryEditSetsModified) {
  StreamsGridProbe streams(Find<wxGrid>(mainFrame::kIdStreamsGrid));
  struct EditCase {
    int column;
    const char* typed;
    const char* shown;
  };
  const EditCase cases[] = {{2, "100", "112"}, {3, "100", "112"}, {2, "330", "336"},  {3, "96", "96"},
                            {2, "0", "0"},     {3, "", ""},       {2, "17abc", "32"}, {3, "99999999999", "99999999999"},
                            {1, "100", "100"}, {4, "100", "100"}, {5, "100", "100"},  {6, "100", "100"}};
  for (const EditCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + " " + c.typed);
    frame()->setModified(false);
    streams.Edit(4, c.column, c.typed);
    EXPECT_EQ(Find<wxGrid>(mainFrame::kIdStreamsGrid)->GetCellValue(4, c.column), c.shown);
    EXPECT_TRUE(frame()->isModified());
  }
}

TEST_F(mainFrameTest, InterlockCheckBoxesLockAndHideStreamsColumnsStepByStep) {
  StreamsGridProbe streams(Find<wxGrid>(mainFrame::kIdStreamsGrid));
  auto* aspect = Find<wxCheckBox>(mainFrame::kIdMaintainAspectRatio);
  auto* source = Find<wxCheckBox>(mainFrame::kIdMaintainSourceDimension);
  struct Step {
    int click;  // the check box clicked, 0 for the state after start-up
    bool value;
    bool aspectTicked, aspectEnabled, sourceTicked, sourceEnabled, videoOptions;
    std::set<int> locked;
  };
  const Step steps[] = {
      {0, false, true, true, false, false, true, {3}},
      {mainFrame::kIdMaintainAspectRatio, false, false, true, false, true, true, {}},
      {mainFrame::kIdMaintainSourceDimension, true, false, false, true, true, true, {2, 3}},
      {mainFrame::kIdEncodeAudioOnly, true, false, false, false, false, false, {3, 4, 5}},
      {mainFrame::kIdEncodeAudioOnly, false, true, true, false, false, true, {3}},
      {mainFrame::kIdMaintainAspectRatio, false, false, true, false, true, true, {}},
      {mainFrame::kIdMaintainSourceDimension, true, false, false, true, true, true, {2, 3}},
      {mainFrame::kIdMaintainSourceDimension, false, false, true, false, true, true, {}},
      {mainFrame::kIdMaintainAspectRatio, true, true, true, false, false, true, {3}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.click) + (step.value ? " ticked" : " unticked"));
    frame()->setModified(false);
    if (step.click) {
      auto* box = Find<wxCheckBox>(step.click);
      box->SetValue(step.value);
      SendFrom(box, wxEVT_CHECKBOX, step.value ? 1 : 0);
      EXPECT_TRUE(frame()->isModified());
    }
    EXPECT_EQ(aspect->IsChecked(), step.aspectTicked);
    EXPECT_EQ(aspect->IsEnabled(), step.aspectEnabled);
    EXPECT_EQ(source->IsChecked(), step.sourceTicked);
    EXPECT_EQ(source->IsEnabled(), step.sourceEnabled);
    for (int id : {mainFrame::kIdCropTop, mainFrame::kIdCropRight, mainFrame::kIdCropLeft, mainFrame::kIdCropBottom,
                   mainFrame::kIdDeinterlace})
      EXPECT_EQ(Find<wxWindow>(id)->IsEnabled(), step.videoOptions) << id;
    EXPECT_EQ(streams.LockedColumns(), step.locked);
  }
  EXPECT_EQ(streams.Texts(), kFactoryTable) << "locking hides values, it never changes them";
}

TEST_F(mainFrameTest, ClearEmptiesOnlyRowsWhoseEncodeCellIsSelectedAfterAsking) {
  auto* grid = Find<wxGrid>(mainFrame::kIdStreamsGrid);
  StreamsGridProbe streams(grid);
  auto* clear = Find<wxButton>(mainFrame::kIdClearStreams);

  m_test.prompts.Expect(UserPrompts::Kind::kPlain, "Message", "Select row/s");
  SendFrom(clear, wxEVT_BUTTON);
  m_test.prompts.VerifyAllShown();
  EXPECT_EQ(streams.Texts(), kFactoryTable);

  struct ClearCase {
    const char* what;
    std::function<void()> select;
    bool yes;
    std::set<int> cleared;
  };
  const ClearCase cases[] = {
      {"rows 1 and 3, Yes",
       [&] {
         grid->SelectRow(1);
         grid->SelectRow(3, true);
       },
       true,
       {1, 3}},
      {"Encode cells of rows 2 to 4, No", [&] { grid->SelectBlock(2, 0, 4, 0); }, false, {}},
      {"Encode cells of rows 2 to 4, Yes", [&] { grid->SelectBlock(2, 0, 4, 0); }, true, {2, 3, 4}},
      {"every column but Encode, Yes", [&] { grid->SelectBlock(0, 1, 8, 6); }, true, {}},
  };
  for (const ClearCase& c : cases) {
    SCOPED_TRACE(c.what);
    streams.Fill(kFactoryTable);
    grid->ClearSelection();
    c.select();
    frame()->setModified(false);
    m_test.prompts.Expect(UserPrompts::Kind::kQuestion, "Question", "Do you really want to clear the selected row/s ?")
        .Answer(c.yes);
    SendFrom(clear, wxEVT_BUTTON);
    m_test.prompts.VerifyAllShown();
    Table expected = kFactoryTable;
    for (int row : c.cleared) expected[row] = std::vector<std::string>(7);
    EXPECT_EQ(streams.Texts(), expected);
    EXPECT_FALSE(frame()->isModified());
  }
}

TEST_F(mainFrameTest, SavedDefaultProfilesComeBackClosedUpThroughDefaultAndResetGivesTheFactoryOnes) {
  StreamsGridProbe streams(Find<wxGrid>(mainFrame::kIdStreamsGrid));
  const std::string file = m_test.programFolder.file("default_streams.xml");
  auto press = [&](int id, const char* question, bool yes) {
    m_test.prompts.Expect(UserPrompts::Kind::kQuestion, "Framewell", question).Answer(yes);
    SendFrom(Find<wxButton>(id), wxEVT_BUTTON);
    m_test.prompts.VerifyAllShown();
  };
  Table named(9, std::vector<std::string>(7));
  named[0] = {"1", "Zero", "320", "240", "25", "256", "40"};
  named[3] = {"", "Three", "160", "128", "12.5", "64", "22"};
  named[7] = {"1", "Seven", "", "", "", "", "196"};
  streams.Fill(named);
  frame()->setModified(false);

  press(mainFrame::kIdSaveDefaultStreams, "Save streams settings as default ?", false);
  EXPECT_EQ(ReadFileBytes(file), ReadFileBytes(std::string(FW_SHIPPED_DATA_DIR) + "/default_streams.xml"))
      << "No saves nothing";
  press(mainFrame::kIdSaveDefaultStreams, "Save streams settings as default ?", true);

  press(mainFrame::kIdResetStreams, "Reset to factory streams settings ?", false);
  EXPECT_EQ(streams.Texts(), named);
  press(mainFrame::kIdResetStreams, "Reset to factory streams settings ?", true);
  EXPECT_EQ(streams.Texts(), kFactoryTable);

  press(mainFrame::kIdDefaultStreams, "Load deafult streams settings ?", false);
  EXPECT_EQ(streams.Texts(), kFactoryTable);
  press(mainFrame::kIdDefaultStreams, "Load deafult streams settings ?", true);
  Table closedUp(9, std::vector<std::string>(7));
  closedUp[0] = named[0];
  closedUp[1] = named[3];
  closedUp[2] = named[7];
  EXPECT_EQ(streams.Texts(), closedUp);
  EXPECT_FALSE(frame()->isModified()) << "loading and resetting are not edits";
}

TEST_F(mainFrameTest, DefaultWithAForeignDamagedOrMissingProfilesFileSaysSo) {
  StreamsGridProbe streams(Find<wxGrid>(mainFrame::kIdStreamsGrid));
  const std::string file = m_test.programFolder.file("default_streams.xml");
  Table edited = kFactoryTable;
  edited[6] = {"1", "Mine", "32", "32", "3", "24", "8"};
  streams.Fill(edited);

  // A foreign file takes nothing away from the table.
  const std::string batch = "<batch_videos_settings><video_setting/></batch_videos_settings>";
  WriteFileBytes(file, std::vector<std::uint8_t>(batch.begin(), batch.end()));
  m_test.prompts.Expect(UserPrompts::Kind::kQuestion, "Framewell", "Load deafult streams settings ?").Answer(true);
  m_test.prompts.Expect(UserPrompts::Kind::kPlain, "Message", "Loaded file is not a video setting file");
  SendFrom(Find<wxButton>(mainFrame::kIdDefaultStreams), wxEVT_BUTTON);
  m_test.prompts.VerifyAllShown();
  EXPECT_EQ(streams.Texts(), edited);

  // Nor does a damaged one, and nothing writes over it.
  const std::string shipped = ReadFileText(std::string(FW_SHIPPED_DATA_DIR) + "/default_streams.xml");
  for (const DamagedXml& damaged : DamagedCopies(shipped, "<audio_br>4")) {
    SCOPED_TRACE(damaged.what);
    WriteFileText(file, damaged.bytes);
    StreamsTable::Rows ignored;
    wxString errors;
    ASSERT_EQ(StreamProfilesFile::Load(wxString::FromUTF8(file), &ignored, &errors),
              StreamProfilesFile::Outcome::kCorrupt);
    m_test.prompts.Expect(UserPrompts::Kind::kQuestion, "Framewell", "Load deafult streams settings ?").Answer(true);
    m_test.prompts.Expect(UserPrompts::Kind::kError, "Error", "<default_streams.xml> corrupted:\n" + errors);
    SendFrom(Find<wxButton>(mainFrame::kIdDefaultStreams), wxEVT_BUTTON);
    m_test.prompts.VerifyAllShown();
    EXPECT_EQ(streams.Texts(), edited);
    EXPECT_EQ(ReadFileText(file), damaged.bytes);
  }

  std::filesystem::remove(file);
  m_test.prompts.Expect(UserPrompts::Kind::kQuestion, "Framewell", "Load deafult streams settings ?").Answer(true);
  m_test.prompts.Expect(UserPrompts::Kind::kError, "Error", "Unable to locate <default_streams.xml>\n");
  SendFrom(Find<wxButton>(mainFrame::kIdDefaultStreams), wxEVT_BUTTON);
  m_test.prompts.VerifyAllShown();
  EXPECT_EQ(streams.Texts(), kFactoryTable);
}

TEST_F(mainFrameTest, ASaveThatCannotBeWrittenSaysSoAndChangesNothing) {
  // A folder where the file would go cannot be replaced by a file.
  const std::string file = m_test.programFolder.file("default_streams.xml");
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  m_test.prompts.Expect(UserPrompts::Kind::kQuestion, "Framewell", "Save streams settings as default ?").Answer(true);
  m_test.prompts.Expect(UserPrompts::Kind::kError, "Error", "Error saving <default_streams.xml>:\n");
  SendFrom(Find<wxButton>(mainFrame::kIdSaveDefaultStreams), wxEVT_BUTTON);
  m_test.prompts.VerifyAllShown();
  EXPECT_TRUE(std::filesystem::is_directory(file));
  EXPECT_EQ(StreamsGridProbe(Find<wxGrid>(mainFrame::kIdStreamsGrid)).Texts(), kFactoryTable);
}

// ---- Encoding from the window ------------------------------------------------------------

const char kTitle[] = "Framewell Professional Edition v.3";
using Kind = UserPrompts::Kind;

// The state of every control a run switches, and of the progress display.
class EncodingProbe {
 public:
  explicit EncodingProbe(mainFrame* frame) : m_frame(frame) {}

  // Every menu, menu item and tool the busy state disables is enabled exactly when no run
  // is on; the hidden flags and the Encode button tell which state the window is in.
  void ExpectState(bool busy) {
    wxMenuBar* bar = m_frame->GetMenuBar();
    wxToolBar* tools = m_frame->GetToolBar();
    EXPECT_EQ(bar->IsEnabledTop(mainFrame::kMenuFile), !busy);
    EXPECT_FALSE(bar->IsEnabledTop(mainFrame::kMenuEncodeBatch)) << "the Video page is shown";
    EXPECT_EQ(bar->IsEnabledTop(mainFrame::kMenuEncode), !busy);
    for (int id : {mainFrame::kIdMenuEncode, mainFrame::kIdExit, mainFrame::kIdCheckForUpdates,
                   mainFrame::kIdSelectTempPath, mainFrame::kIdSecretPhrase})
      EXPECT_EQ(bar->IsEnabled(id), !busy) << "menu item " << id;
    for (int id : {mainFrame::kIdToolOpen, mainFrame::kIdToolSave, mainFrame::kIdToolSecretPhrase,
                   mainFrame::kIdEncodeTool, mainFrame::kIdToolCheckForUpdates})
      EXPECT_EQ(tools->GetToolEnabled(id), !busy) << "tool " << id;
    EXPECT_EQ(Check(mainFrame::kIdEncodingFlag)->IsChecked(), busy);
    EXPECT_EQ(Check(mainFrame::kIdBatchEncodingFlag)->IsChecked(), busy);
    EXPECT_EQ(Control<wxButton>(mainFrame::kIdEncodeButton)->GetLabel(), busy ? "Cancel" : "Encode");
  }
  // What the idle state after a run shows.
  void ExpectIdleAfterRun() {
    ExpectState(false);
    EXPECT_EQ(Control<wxButton>(mainFrame::kIdEncodeBatchButton)->GetLabel(), "Encode")
        << "the idle state labels it so";
    EXPECT_EQ(Label(mainFrame::kIdEncodingStatus), "0 Stream(s) : Done 0 %");
    EXPECT_EQ(Control<wxStaticText>(mainFrame::kIdEncodingStatus)->GetForegroundColour(), *wxBLACK);
    EXPECT_EQ(Control<wxGauge>(mainFrame::kIdEncodingGauge)->GetValue(), 0);
    EXPECT_EQ(Control<wxGauge>(mainFrame::kIdBatchGauge)->GetValue(), 0);
    EXPECT_EQ(Label(mainFrame::kIdElapsed), "00:00:00");
    EXPECT_EQ(Label(mainFrame::kIdRemaining), "00:00:00");
    EXPECT_EQ(Label(mainFrame::kIdTotal), "00:00:00");
  }
  wxString Label(int id) { return Control<wxStaticText>(id)->GetLabel(); }
  wxCheckBox* Check(int id) { return Control<wxCheckBox>(id); }
  template <class T>
  T* Control(int id) {
    return dynamic_cast<T*>(wxWindow::FindWindowById(id, m_frame));
  }

 private:
  mainFrame* m_frame;
};

// Encoding runs with the home folder as the temporary-files directory.
std::vector<std::string> TemporaryFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& name : DirectoryEntries(folder)) {
    if (name.rfind("fwtmp-", 0) == 0) names.push_back(name);
  }
  return names;
}

// (width, height) of every profile of an HFrame file, decrypted and decoded by ffmpeg.
std::vector<std::pair<int, int>> DecodedSizes(const std::string& path, HFrameTestFile* file, const std::string& work) {
  EXPECT_EQ(ReadHFrameFile(path, file), "");
  std::vector<std::pair<int, int>> sizes;
  for (int id = 0; const HFrameTestContent* av = file->byId(id); ++id) {
    if (av->value("encryption-key") == "<missing>") break;
    const std::string ogg = work + "/profile" + std::to_string(id) + ".ogg";
    std::vector<ProbedStream> streams;
    EXPECT_EQ(DecodeContent(*file, *av, ogg, &streams), "");
    EXPECT_EQ(streams.size(), 2u);
    if (streams.size() == 2u) {
      EXPECT_EQ(streams[0].codec, "vorbis");
      EXPECT_NEAR(static_cast<double>(streams[0].frames), 3.0 * streams[0].sampleRate, 2048);
      sizes.emplace_back(streams[1].width, streams[1].height);
    }
  }
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

TEST_F(mainFrameTest, AChosenFileIsEncodedFromTheWindowIntoAFileThatReadsBack) {
  frame()->Show();
  YieldUntil([&] { return frame()->IsShownOnScreen(); });
  TestTempDir out;
  EncodingProbe window(frame());
  const std::string input = TestMedia::path("t.avi");

  m_test.prompts.Expect(Kind::kChooseFile, "", "Choose your source file name ").Choose(input);
  SendFrom(Find<wxButton>(mainFrame::kIdBrowseInput), wxEVT_BUTTON);
  m_test.prompts.VerifyAllShown();
  EXPECT_EQ(Find<wxTextCtrl>(mainFrame::kIdInput)->GetValue(), input);
  EXPECT_EQ(Find<wxTextCtrl>(mainFrame::kIdOutput)->GetValue(), TestMedia::directory() + "/t.fwf");
  const std::pair<int, const char*> shown[] = {
      {mainFrame::kIdSourceWidth, "320"},         {mainFrame::kIdSourceHeight, "240"},
      {mainFrame::kIdSourceDuration, "00:00:03"}, {mainFrame::kIdSourceFps, "25.00"},
      {mainFrame::kIdSourceChannels, "Stereo"},   {mainFrame::kIdSourceSampleRate, "44100"}};
  for (const auto& [id, text] : shown) EXPECT_EQ(Find<wxTextCtrl>(id)->GetValue(), text) << id;
  EXPECT_TRUE(Find<wxButton>(mainFrame::kIdEncodeButton)->IsEnabled());

  m_test.prompts.Expect(Kind::kChooseFile, "", "Set your output file name").Choose(out.file("clip.fwf"));
  SendFrom(Find<wxButton>(mainFrame::kIdBrowseOutput), wxEVT_BUTTON);
  m_test.prompts.VerifyAllShown();
  EXPECT_EQ(Find<wxTextCtrl>(mainFrame::kIdOutput)->GetValue(), out.file("clip.fwf"));

  // "Modem" joins the ticked "ADSL1"; the video is secured with the stored phrase.
  Find<wxGrid>(mainFrame::kIdStreamsGrid)->SetCellValue(0, 0, "1");
  ASSERT_TRUE(storeSecretPhrase(m_test.config, SecretBytes("my secret phrase")));
  Find<wxCheckBox>(mainFrame::kIdSecureVideo)->SetValue(true);

  m_test.prompts.Expect(Kind::kQuestion, kTitle, "Start encoding ?").Answer(true);
  m_test.prompts.ExpectStartingWith(Kind::kInfo, kTitle, "Finished Encoding    \n\nTotal Time:     ");
  SendFrom(Find<wxButton>(mainFrame::kIdEncodeButton), wxEVT_BUTTON);
  m_test.prompts.VerifyAllShown();
  window.ExpectIdleAfterRun();
  EXPECT_FALSE(SaveScreenshot(frame(), "mainFrame-Encoded").empty());

  HFrameTestFile file;
  EXPECT_EQ(DecodedSizes(out.file("clip.fwf"), &file, out.path()),
            (std::vector<std::pair<int, int>>{{240, 192}, {320, 240}}));
  EXPECT_EQ(MetaValue(file.meta, "vendor"), "Brightmoor Works");
  EXPECT_EQ(MetaValue(file.meta, "use-security"), "true");
  EXPECT_EQ(MetaValue(file.meta, "security-key"), "my secret phrase");
  EXPECT_EQ(TemporaryFilesIn(m_test.folders.home()), std::vector<std::string>());
}

TEST_F(mainFrameTest, CancelDuringARunEndsItSoonDeletesOnlyItsOwnFileAndLeavesNoTemporaryFiles) {
  TestTempDir out;
  EncodingProbe window(frame());
  Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue(TestMedia::path("long.avi"));
  Find<wxTextCtrl>(mainFrame::kIdOutput)->SetValue(out.file("long.fwf"));
  Find<wxGrid>(mainFrame::kIdStreamsGrid)->SetCellValue(4, 0, "1");  // "MEGA" as well: a job of some seconds
  const std::string other = out.file("other.fwf");
  WriteFileText(other, "an older media file");

  // Handled while the job runs: the window is busy and cannot be closed; a change of the
  // fields is no change of the job; Encode asks whether to cancel, and No goes on.
  wxTheApp->CallAfter([&] {
    window.ExpectState(true);
    EXPECT_FALSE(frame()->Close(false)) << "no close while encoding";
    Find<wxTextCtrl>(mainFrame::kIdOutput)->SetValue(other);
    Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue(TestMedia::path("t.avi"));
    SendFrom(Find<wxButton>(mainFrame::kIdEncodeButton), wxEVT_BUTTON);
    wxTheApp->CallAfter([&] { SendFrom(Find<wxButton>(mainFrame::kIdEncodeButton), wxEVT_BUTTON); });
  });
  m_test.prompts.Expect(Kind::kQuestion, kTitle, "Start encoding ?").Answer(true);
  m_test.prompts.Expect(Kind::kQuestion, kTitle, "Cancel encoding ?").Answer(false);
  m_test.prompts.Expect(Kind::kQuestion, kTitle, "Cancel encoding ?").Answer(true);
  m_test.prompts.Expect(Kind::kInfo, kTitle, "Encoding Canceled");
  const auto started = std::chrono::steady_clock::now();
  SendFrom(Find<wxButton>(mainFrame::kIdEncodeButton), wxEVT_BUTTON);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
  m_test.prompts.VerifyAllShown();

  ASSERT_TRUE(m_frame);
  window.ExpectIdleAfterRun();
  EXPECT_FALSE(FileExists(out.file("long.fwf"))) << "the partial file is deleted";
  EXPECT_EQ(ReadFileText(other), "an older media file") << "the file the field shows now is not the job's";
  EXPECT_EQ(TemporaryFilesIn(m_test.folders.home()), std::vector<std::string>());
  EXPECT_EQ(Find<wxTextCtrl>(mainFrame::kIdSourceWidth)->GetValue(), "320")
      << "the input chosen during the run is probed after it";
}

TEST_F(mainFrameTest, AnOutputThatCannotBeWrittenIsReportedAsAnError) {
  TestTempDir out;
  // Every write to this output fails as on a full disk.
  std::filesystem::create_symlink("/dev/full", out.file("clip.fwf"));
  Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue(TestMedia::path("t.avi"));
  Find<wxTextCtrl>(mainFrame::kIdOutput)->SetValue(out.file("clip.fwf"));
  m_test.prompts.Expect(Kind::kQuestion, kTitle, "Start encoding ?").Answer(true);
  m_test.prompts.ExpectStartingWith(Kind::kError, kTitle, "Encoding failed\n\n");
  SendMenu(mainFrame::kIdMenuEncode);
  m_test.prompts.VerifyAllShown();
  EncodingProbe(frame()).ExpectIdleAfterRun();
  EXPECT_TRUE(std::filesystem::is_symlink(out.file("clip.fwf"))) << "what stood at the output path stays";
  EXPECT_EQ(out.entries(), std::vector<std::string>{"clip.fwf"});
  EXPECT_EQ(TemporaryFilesIn(m_test.folders.home()), std::vector<std::string>());
}

TEST_F(mainFrameTest, ASecuredVideoWithoutAStoredPhraseIsToldOnceAndWrittenUnsecured) {
  TestTempDir out;
  Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue(TestMedia::path("t.avi"));
  Find<wxTextCtrl>(mainFrame::kIdOutput)->SetValue(out.file("clip.fwf"));
  Find<wxCheckBox>(mainFrame::kIdSecureVideo)->SetValue(true);
  m_test.prompts.Expect(Kind::kQuestion, kTitle, "Start encoding ?").Answer(true);
  m_test.prompts.Expect(Kind::kPlain, "Message", "Secret phrase is empty - unable to apply security to this video!");
  m_test.prompts.ExpectStartingWith(Kind::kInfo, kTitle, "Finished Encoding");
  SendMenu(mainFrame::kIdEncodeTool);
  m_test.prompts.VerifyAllShown();
  HFrameTestFile file;
  ASSERT_EQ(ReadHFrameFile(out.file("clip.fwf"), &file), "");
  EXPECT_EQ(MetaValue(file.meta, "use-security"), "false");
  EXPECT_FALSE(MetaHas(file.meta, "security-key"));
}

TEST_F(mainFrameTest, AJobThatFailsItsChecksOrHasNoStreamIsRefusedBeforeAnythingIsWritten) {
  TestTempDir out;
  EncodingProbe window(frame());
  // Every Encode command of the "Video" page asks first; No does nothing.
  for (int id : {mainFrame::kIdMenuEncode, mainFrame::kIdEncodeTool}) {
    m_test.prompts.Expect(Kind::kQuestion, kTitle, "Start encoding ?").Answer(false);
    SendMenu(id);
  }
  m_test.prompts.Expect(Kind::kQuestion, kTitle, "Start encoding ?").Answer(false);
  SendFrom(Find<wxButton>(mainFrame::kIdEncodeButton), wxEVT_BUTTON);
  m_test.prompts.VerifyAllShown();

  m_test.prompts.Expect(Kind::kQuestion, kTitle, "Start encoding ?").Answer(true);
  m_test.prompts.Expect(Kind::kError, kTitle, "Input file not found");
  SendMenu(mainFrame::kIdMenuEncode);
  m_test.prompts.VerifyAllShown();

  Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue(TestMedia::path("t.avi"));
  Find<wxTextCtrl>(mainFrame::kIdOutput)->SetValue(out.file("clip.fwf"));
  Find<wxGrid>(mainFrame::kIdStreamsGrid)->SetCellValue(2, 0, "");  // "ADSL1" unticked: nothing is ticked
  m_test.prompts.Expect(Kind::kQuestion, kTitle, "Start encoding ?").Answer(true);
  m_test.prompts.Expect(Kind::kPlain, "Message", "No stream selected");
  SendMenu(mainFrame::kIdMenuEncode);
  m_test.prompts.VerifyAllShown();
  EXPECT_FALSE(FileExists(out.file("clip.fwf")));
  window.ExpectState(false);
}

TEST_F(mainFrameTest, AFileThatCannotBeReadClearsWhatTheLastFileShowed) {
  Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue(TestMedia::path("t.avi"));
  ASSERT_EQ(Find<wxTextCtrl>(mainFrame::kIdSourceFps)->GetValue(), "25.00");
  // A file of text, and an empty one.
  for (const char* name : {"text.avi", "empty.avi"}) {
    m_test.prompts.Expect(Kind::kInfo, kTitle, ProbeDecision::codecMessage());
    Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue(TestMedia::path(name));
    m_test.prompts.VerifyAllShown();
    SCOPED_TRACE(name);
    const std::pair<int, const char*> shown[] = {
        {mainFrame::kIdSourceWidth, "0"},           {mainFrame::kIdSourceHeight, "0"},
        {mainFrame::kIdSourceDuration, "00:00:00"}, {mainFrame::kIdSourceFps, ""},
        {mainFrame::kIdSourceChannels, ""},         {mainFrame::kIdSourceSampleRate, ""}};
    for (const auto& [id, text] : shown) EXPECT_EQ(Find<wxTextCtrl>(id)->GetValue(), text) << id;
    Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue(TestMedia::path("t.avi"));
    EXPECT_EQ(Find<wxTextCtrl>(mainFrame::kIdSourceSampleRate)->GetValue(), "44100")
        << "a readable file shows its values again";
  }
}

TEST_F(mainFrameTest, AnInputThatCannotBeEncodedDisablesEncodingAndIsRefusedByTheMenu) {
  wxToolBar* tools = frame()->GetToolBar();
  m_test.prompts.Expect(Kind::kInfo, kTitle, ProbeDecision::codecMessage());
  Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue(TestMedia::path("text.avi"));
  m_test.prompts.VerifyAllShown();
  EXPECT_FALSE(Find<wxButton>(mainFrame::kIdEncodeButton)->IsEnabled());
  EXPECT_FALSE(Find<wxButton>(mainFrame::kIdEncodeBatchButton)->IsEnabled());
  EXPECT_FALSE(tools->GetToolEnabled(mainFrame::kIdEncodeTool));
  EXPECT_FALSE(Find<wxCheckBox>(mainFrame::kIdEncodeAudioOnly)->IsChecked());
  EXPECT_TRUE(frame()->GetMenuBar()->IsEnabled(mainFrame::kIdMenuEncode));

  Find<wxTextCtrl>(mainFrame::kIdOutput)->SetValue(m_test.folders.home() + "/clip.fwf");
  m_test.prompts.Expect(Kind::kQuestion, kTitle, "Start encoding ?").Answer(true);
  m_test.prompts.Expect(Kind::kInfo, kTitle, ProbeDecision::codecMessage());
  SendMenu(mainFrame::kIdMenuEncode);
  m_test.prompts.VerifyAllShown();

  // A sound file becomes an audio-only job, with the audio-only interlock applied.
  Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue(TestMedia::path("t.mp3"));
  EXPECT_TRUE(Find<wxCheckBox>(mainFrame::kIdEncodeAudioOnly)->IsChecked());
  EXPECT_FALSE(Find<wxCheckBox>(mainFrame::kIdMaintainAspectRatio)->IsEnabled())
      << "the audio-only interlock is applied";
  EXPECT_TRUE(Find<wxButton>(mainFrame::kIdEncodeButton)->IsEnabled());
  EXPECT_TRUE(tools->GetToolEnabled(mainFrame::kIdEncodeTool));
  Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue(TestMedia::path("t.avi"));
  EXPECT_FALSE(Find<wxCheckBox>(mainFrame::kIdEncodeAudioOnly)->IsChecked());
  EXPECT_TRUE(Find<wxButton>(mainFrame::kIdEncodeButton)->IsEnabled());
}

// ---- Settings files, batch list and batch run ---------------------------------------------

// The text of every element of a file that holds only text, by element name (the first of
// each name), as libxml2 itself reads the file; "<root>" names the root element.
std::map<std::string, std::string> TextsWithLibxml(const std::string& path) {
  std::map<std::string, std::string> texts;
  xmlDoc* doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
  if (doc == nullptr) {
    ADD_FAILURE() << "libxml2 cannot parse " << path;
    return texts;
  }
  struct Walk {
    static void Visit(xmlNode* node, std::map<std::string, std::string>& out) {
      bool leaf = true;
      for (xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        leaf = false;
        Visit(c, out);
      }
      if (!leaf) return;
      xmlChar* text = xmlNodeGetContent(node);
      out.emplace(reinterpret_cast<const char*>(node->name), reinterpret_cast<const char*>(text));
      xmlFree(text);
    }
  };
  xmlNode* root = xmlDocGetRootElement(doc);
  texts["<root>"] = reinterpret_cast<const char*>(root->name);
  std::vector<std::string> rows;
  for (xmlNode* c = root->children; c != nullptr; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) rows.push_back(reinterpret_cast<const char*>(c->name));
  }
  texts["<children>"] = std::to_string(rows.size());
  Walk::Visit(root, texts);
  xmlFreeDoc(doc);
  return texts;
}

// The `input` texts of the root's children of a batch file, as libxml2 reads it.
std::vector<std::string> BatchInputsWithLibxml(const std::string& path) {
  std::vector<std::string> inputs;
  xmlDoc* doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
  if (doc == nullptr) {
    ADD_FAILURE() << "libxml2 cannot parse " << path;
    return inputs;
  }
  xmlNode* root = xmlDocGetRootElement(doc);
  EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "batch_videos_settings");
  for (xmlNode* row = root->children; row != nullptr; row = row->next) {
    if (row->type != XML_ELEMENT_NODE) continue;
    EXPECT_STREQ(reinterpret_cast<const char*>(row->name), "video_setting");
    for (xmlNode* video = row->children; video != nullptr; video = video->next) {
      if (video->type != XML_ELEMENT_NODE || xmlStrcmp(video->name, BAD_CAST "VIDEO") != 0) continue;
      xmlNode* input = FindLibxmlElement(video, "input");
      xmlChar* text = input ? xmlNodeGetContent(input) : nullptr;
      inputs.push_back(text ? reinterpret_cast<const char*>(text) : "<none>");
      xmlFree(text);
    }
  }
  xmlFreeDoc(doc);
  return inputs;
}

// A batch page under test: its list and the commands that build it.
class BatchProbe {
 public:
  BatchProbe(mainFrame* frame, ScriptedPrompts& prompts) : m_frame(frame), m_prompts(prompts) {}

  wxGrid* list() { return dynamic_cast<wxGrid*>(wxWindow::FindWindowById(mainFrame::kIdBatchGrid, m_frame)); }
  std::vector<wxString> Paths() {
    std::vector<wxString> paths;
    for (int row = 0; row < list()->GetNumberRows(); ++row) paths.push_back(list()->GetCellValue(row, 0));
    return paths;
  }
  void Press(int id) {
    wxWindow* button = wxWindow::FindWindowById(id, m_frame);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
  }
  void Add(const std::string& input) {
    m_prompts.Expect(Kind::kChooseFile, "", "Choose your source file name ").Choose(input);
    Press(mainFrame::kIdAddVideo);
    m_prompts.VerifyAllShown();
  }
  void Select(int row) {
    list()->ClearSelection();
    list()->SelectRow(row);
  }
  // The "Video" page's output names the folder the rows' outputs go to; then the rows are
  // added on the "Batch" page, which stays shown.
  void Fill(const wxString& output, std::initializer_list<std::string> inputs) {
    dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(mainFrame::kIdOutput, m_frame))->SetValue(output);
    dynamic_cast<wxNotebook*>(wxWindow::FindWindowById(mainFrame::kIdNotebook, m_frame))->SetSelection(0);
    for (const std::string& input : inputs) Add(input);
  }
  // The two questions every batch run asks before it starts.
  void ExpectStart(bool checkFirst) {
    m_prompts.Expect(Kind::kQuestion, "Framewell", "Start Batch encoding ?").Answer(true);
    m_prompts.Expect(Kind::kQuestion, "Framewell", "Perform check on each file ?").Answer(checkFirst);
  }
  wxString Label(int id) { return dynamic_cast<wxControl*>(wxWindow::FindWindowById(id, m_frame))->GetLabel(); }

 private:
  mainFrame* m_frame;
  ScriptedPrompts& m_prompts;
};

// Presses a button once the window shows an encoding running, from the event polls of
// the run.
class PressWhileEncoding {
 public:
  PressWhileEncoding(mainFrame* frame, int id) {
    m_timer.Bind(wxEVT_TIMER, [=](wxTimerEvent&) {
      auto* running = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowById(mainFrame::kIdEncodingFlag, frame));
      if (m_pressed || !running->IsChecked()) return;
      m_pressed = true;
      wxWindow* button = wxWindow::FindWindowById(id, frame);
      wxCommandEvent event(wxEVT_BUTTON, id);
      event.SetEventObject(button);
      button->ProcessWindowEvent(event);
    });
    m_timer.Start(50);
  }
  bool pressed() const { return m_pressed; }

 private:
  wxTimer m_timer;
  bool m_pressed = false;
};

TEST_F(mainFrameTest, SettingsSavedAsReadBackWithLibxml2AndLoadingThemRestoresThePage) {
  TestTempDir out;
  std::filesystem::create_directory(out.file("web.d"));
  Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue(TestMedia::path("t.avi"));
  Find<wxTextCtrl>(mainFrame::kIdOutput)->SetValue(out.file("web.d/clip.avi"));
  Find<wxTextCtrl>(mainFrame::kIdStartTime)->SetValue("1");
  Find<wxTextCtrl>(mainFrame::kIdCropTop)->SetValue("8");
  Find<wxCheckBox>(mainFrame::kIdDeinterlace)->SetValue(true);
  Find<wxCheckBox>(mainFrame::kIdGenerateHtml)->SetValue(false);
  Find<wxCheckBox>(mainFrame::kIdManageIIS)->SetValue(true);
  Find<wxCheckBox>(mainFrame::kIdSecureVideo)->SetValue(true);
  Find<wxCheckBox>(mainFrame::kIdEnableExpireDate)->Enable();
  Find<wxCheckBox>(mainFrame::kIdEnableExpireDate)->SetValue(true);
  Find<wxDatePickerCtrl>(mainFrame::kIdExpireDate)->SetValue(wxDateTime(5, wxDateTime::Mar, 2030));
  Find<wxSlider>(mainFrame::kIdAudioGain)->SetValue(-12);
  Find<wxGrid>(mainFrame::kIdStreamsGrid)->SetCellValue(0, 0, "1");

  // No file saved yet: Save asks for one, offering the output's name; the chooser adds no
  // extension, the program does.
  m_test.prompts.Expect(Kind::kChooseFile, "", "Save XML VIDEO SETTING file as...").Choose(out.file("clip"));
  SendMenu(mainFrame::kIdSaveSettings);
  m_test.prompts.VerifyAllShown();
  EXPECT_EQ(m_test.prompts.lastFileChoice().fileName, "clip.xml");
  EXPECT_EQ(m_test.prompts.lastFileChoice().wildcard, "XML files|*.xml|All files|*.*");
  const std::string file = out.file("clip.xml");
  EXPECT_EQ(frame()->lastSettingsFileName(), file);
  std::map<std::string, std::string> texts = TextsWithLibxml(file);
  EXPECT_EQ(texts["<root>"], "video_setting");
  EXPECT_EQ(texts["<children>"], "3");
  EXPECT_EQ(texts["input"], TestMedia::path("t.avi"));
  EXPECT_EQ(texts["output"], out.file("web.d/clip.avi"));
  EXPECT_EQ(texts["crop_top"], "8");
  EXPECT_EQ(texts["menage_iis"], "true");
  EXPECT_EQ(texts["generate_HTML"], "false");
  EXPECT_EQ(texts["audio_gain"], "-12");
  EXPECT_EQ(texts["video_expire"], "05-03-2030");
  EXPECT_EQ(texts["name"], "Modem");
  EXPECT_EQ(m_test.config.RecentFile(ConfigStore::RecentList::kSettingsFiles, 1), file);
  wxMenuBar* bar = frame()->GetMenuBar();
  ASSERT_TRUE(bar->FindItem(mainFrame::kIdRecentSettingsFirst));
  EXPECT_EQ(bar->FindItem(mainFrame::kIdRecentSettingsFirst)->GetItemLabelText(), "1. " + file);
  EXPECT_FALSE(bar->FindItem(mainFrame::kIdRecentSettingsFirst + 1));

  // Everything changed, then the file loaded back through the open tool.
  Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue("");
  Find<wxTextCtrl>(mainFrame::kIdOutput)->SetValue("");
  Find<wxTextCtrl>(mainFrame::kIdCropTop)->SetValue("0");
  Find<wxCheckBox>(mainFrame::kIdDeinterlace)->SetValue(false);
  Find<wxCheckBox>(mainFrame::kIdManageIIS)->SetValue(false);
  Find<wxSlider>(mainFrame::kIdAudioGain)->SetValue(0);
  Find<wxGrid>(mainFrame::kIdStreamsGrid)->SetCellValue(0, 0, "");
  frame()->setModified(false);
  m_test.prompts.Expect(Kind::kChooseFile, "", "Load XML file as...").Choose(file);
  SendMenu(mainFrame::kIdToolOpen);
  m_test.prompts.VerifyAllShown();
  EXPECT_EQ(Find<wxTextCtrl>(mainFrame::kIdInput)->GetValue(), TestMedia::path("t.avi"));
  EXPECT_EQ(Find<wxTextCtrl>(mainFrame::kIdSourceWidth)->GetValue(), "320") << "the loaded input is probed";
  EXPECT_EQ(Find<wxTextCtrl>(mainFrame::kIdOutput)->GetValue(), out.file("web.d/clip.jpg"))
      << "the extension of \"Manage IIS\"";
  EXPECT_EQ(frame()->mediaExtension(), "jpg");
  EXPECT_EQ(Find<wxTextCtrl>(mainFrame::kIdStartTime)->GetValue(), "1");
  EXPECT_EQ(Find<wxTextCtrl>(mainFrame::kIdCropTop)->GetValue(), "8");
  EXPECT_TRUE(Find<wxCheckBox>(mainFrame::kIdDeinterlace)->IsChecked());
  EXPECT_FALSE(Find<wxCheckBox>(mainFrame::kIdGenerateHtml)->IsChecked());
  EXPECT_FALSE(Find<wxCheckBox>(mainFrame::kIdShowVideo)->IsEnabled()) << "no page, so nothing to show on it";
  EXPECT_TRUE(Find<wxCheckBox>(mainFrame::kIdManageIIS)->IsChecked());
  EXPECT_TRUE(Find<wxCheckBox>(mainFrame::kIdEnableExpireDate)->IsChecked());
  EXPECT_TRUE(Find<wxDatePickerCtrl>(mainFrame::kIdExpireDate)->IsEnabled());
  EXPECT_TRUE(
      Find<wxDatePickerCtrl>(mainFrame::kIdExpireDate)->GetValue().IsSameDate(wxDateTime(5, wxDateTime::Mar, 2030)));
  EXPECT_EQ(Find<wxSlider>(mainFrame::kIdAudioGain)->GetValue(), -12);
  EXPECT_EQ(Find<wxGrid>(mainFrame::kIdStreamsGrid)->GetCellValue(0, 0), "1");
  EXPECT_TRUE(frame()->isModified());

  // Save now writes the file that was loaded, without asking.
  Find<wxTextCtrl>(mainFrame::kIdStartTime)->SetValue("2");
  SendMenu(mainFrame::kIdToolSave);
  EXPECT_EQ(TextsWithLibxml(file)["start"], "2");
  EXPECT_EQ(TextsWithLibxml(file)["output"], out.file("web.d/clip.jpg"));
}

TEST_F(mainFrameTest, ASettingsFileThatCannotBeReadOrSavedChangesNothingAndSaysWhy) {
  TestTempDir out;
  StreamsGridProbe table(Find<wxGrid>(mainFrame::kIdStreamsGrid));
  const Table before = table.Texts();
  Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue("/no/such/input.avi");
  WriteFileText(out.file("broken.xml"), "<video_setting><VIDEO>");
  WriteFileText(out.file("batch.xml"), "<batch_videos_settings><video_setting/></batch_videos_settings>");

  m_test.prompts.Expect(Kind::kChooseFile, "", "Load XML file as...").Choose(out.file("missing.xml"));
  m_test.prompts.Expect(Kind::kError, "Error", "Couldn't parse the file you chose:\n");
  m_test.prompts.Expect(Kind::kChooseFile, "", "Load XML file as...").Choose(out.file("broken.xml"));
  m_test.prompts.ExpectStartingWith(Kind::kError, "Error", "Couldn't parse the file you chose:\n");
  m_test.prompts.Expect(Kind::kChooseFile, "", "Load XML file as...").Choose(out.file("batch.xml"));
  m_test.prompts.Expect(Kind::kPlain, "Message", "Loaded file is not a video setting file");
  m_test.prompts.Expect(Kind::kChooseFile, "", "Load XML file as...").Choose("");
  for (int i = 0; i < 4; ++i) SendMenu(mainFrame::kIdLoadSettings);
  m_test.prompts.VerifyAllShown();
  EXPECT_EQ(table.Texts(), before);
  EXPECT_EQ(Find<wxTextCtrl>(mainFrame::kIdInput)->GetValue(), "/no/such/input.avi");
  EXPECT_EQ(frame()->lastSettingsFileName(), "");

  // Save As: a name with a refused character, a file already there that the user keeps,
  // a folder that cannot hold the file. Nothing is written or remembered.
  WriteFileText(out.file("kept.xml"), "kept");
  WriteFileText(out.file("file"), "not a folder");
  m_test.prompts.Expect(Kind::kChooseFile, "", "Save XML VIDEO SETTING file as...").Choose(out.file("a(1).xml"));
  m_test.prompts.Expect(Kind::kPlain, "Message", "File Setting Name contains illegal characters");
  m_test.prompts.Expect(Kind::kChooseFile, "", "Save XML VIDEO SETTING file as...").Choose(out.file("kept"));
  m_test.prompts
      .Expect(Kind::kQuestion, "Confirm",
              "File '" + out.file("kept.xml") + "' already exists, do you really want to overwrite it?")
      .Answer(false);
  m_test.prompts.Expect(Kind::kChooseFile, "", "Save XML VIDEO SETTING file as...").Choose(out.file("file/x.xml"));
  m_test.prompts.Expect(Kind::kError, "Error", "File could not be correctly saved !!!");
  for (int i = 0; i < 3; ++i) SendMenu(mainFrame::kIdSaveSettingsAs);
  m_test.prompts.VerifyAllShown();
  EXPECT_FALSE(FileExists(out.file("a(1).xml")));
  EXPECT_EQ(ReadFileText(out.file("kept.xml")), "kept");
  EXPECT_EQ(frame()->lastSettingsFileName(), "");
  EXPECT_FALSE(m_test.config.IsRecentSlotTaken(ConfigStore::RecentList::kSettingsFiles, 1));
  EXPECT_FALSE(frame()->GetMenuBar()->FindItem(mainFrame::kIdRecentSettingsFirst));
}

TEST_F(mainFrameTest, PageSwitchesStoreEditsIntoTheSelectedRowAndLookingAtARowChangesNothing) {
  TestTempDir out;
  BatchProbe batch(frame(), m_test.prompts);
  batch.Fill(out.file("x.fwf"), {TestMedia::path("t.avi"), TestMedia::path("t50.mp4")});
  EXPECT_EQ(batch.Paths(), (std::vector<wxString>{TestMedia::path("t.avi"), TestMedia::path("t50.mp4")}));
  ASSERT_EQ(frame()->batch().rowCount(), 2);
  EXPECT_TRUE(frame()->batch().batchMode());
  EXPECT_EQ(Find<wxTextCtrl>(mainFrame::kIdStartTime)->GetValue(), "0") << "a new row starts from reset controls";

  // Looking at a row is no edit of it.
  batch.Select(0);
  const void* first = frame()->batch().rowDocument(0).GetDocPtr();
  const void* second = frame()->batch().rowDocument(1).GetDocPtr();
  notebook()->SetSelection(1);
  EXPECT_EQ(Find<wxTextCtrl>(mainFrame::kIdInput)->GetValue(), TestMedia::path("t.avi"));
  EXPECT_EQ(Find<wxTextCtrl>(mainFrame::kIdOutput)->GetValue(), out.file("t.fwf"));
  notebook()->SetSelection(0);
  EXPECT_EQ(frame()->batch().rowDocument(0).GetDocPtr(), first);

  // An edit of row 1, also of a box without a change handler, is stored into row 1 only.
  batch.Select(1);
  notebook()->SetSelection(1);
  EXPECT_EQ(Find<wxTextCtrl>(mainFrame::kIdInput)->GetValue(), TestMedia::path("t50.mp4"));
  Find<wxCheckBox>(mainFrame::kIdDeinterlace)->SetValue(true);
  notebook()->SetSelection(0);
  EXPECT_EQ(frame()->batch().rowDocument(0).GetDocPtr(), first);
  EXPECT_NE(frame()->batch().rowDocument(1).GetDocPtr(), second);
  notebook()->SetSelection(1);
  EXPECT_TRUE(Find<wxCheckBox>(mainFrame::kIdDeinterlace)->IsChecked());
  // A new input shows in the row's cell at once.
  Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue("/no/such/input.avi");
  EXPECT_EQ(batch.Paths()[1], "/no/such/input.avi");
  notebook()->SetSelection(0);

  // A file of the other kind leaves the batch as it was.
  const std::string single = out.file("single.xml");
  WriteFileText(single, "<video_setting/>");
  m_test.prompts.Expect(Kind::kChooseFile, "", "Load XML file as...").Choose(single);
  m_test.prompts.Expect(Kind::kPlain, "Message", "Loaded file is not a batch setting file");
  SendMenu(mainFrame::kIdLoadBatchSettings);
  m_test.prompts.VerifyAllShown();
  EXPECT_EQ(batch.Paths().size(), 2u);
  EXPECT_TRUE(frame()->batch().batchMode());

  // Removing rows takes their documents; without rows the batch is off and the "Video"
  // page loads nothing.
  batch.Select(0);
  batch.Press(mainFrame::kIdRemoveVideo);
  EXPECT_EQ(batch.Paths(), std::vector<wxString>{"/no/such/input.avi"});
  ASSERT_EQ(frame()->batch().rowCount(), 1);
  EXPECT_TRUE(VideoSettingsFile::read(frame()->batch().rowDocument(0).GetRoot()).deinterlace);
  batch.Press(mainFrame::kIdRemoveVideo);
  EXPECT_TRUE(batch.Paths().empty());
  EXPECT_FALSE(frame()->batch().batchMode());
  m_test.prompts.Expect(Kind::kPlain, "Message", "No videos selected.");
  batch.Press(mainFrame::kIdEncodeBatchButton);
  notebook()->SetSelection(1);
  m_test.prompts.VerifyAllShown();
}

TEST_F(mainFrameTest, ABatchOfTwoVideosIsSavedLoadedBackAndEncodedIntoFilesThatReadBack) {
  frame()->Show();
  YieldUntil([&] { return frame()->IsShownOnScreen(); });
  TestTempDir out;
  BatchProbe batch(frame(), m_test.prompts);
  Find<wxCheckBox>(mainFrame::kIdGenerateHtml)->SetValue(false);
  batch.Fill(out.file("x.fwf"), {TestMedia::path("t.avi"), TestMedia::path("t.mp4")});
  // The second row's output, edited on the "Video" page.
  batch.Select(1);
  notebook()->SetSelection(1);
  Find<wxTextCtrl>(mainFrame::kIdOutput)->SetValue(out.file("second.fwf"));
  notebook()->SetSelection(0);

  // Saved through the save tool of the "Batch" page, then loaded back over a changed list.
  m_test.prompts.Expect(Kind::kChooseFile, "", "Save XML BATCH SETTING file as...").Choose(out.file("batch.xml"));
  SendMenu(mainFrame::kIdToolSave);
  m_test.prompts.VerifyAllShown();
  EXPECT_EQ(BatchInputsWithLibxml(out.file("batch.xml")),
            (std::vector<std::string>{TestMedia::path("t.avi"), TestMedia::path("t.mp4")}));
  EXPECT_EQ(frame()->lastBatchFileName(), out.file("batch.xml"));
  ASSERT_TRUE(frame()->GetMenuBar()->FindItem(mainFrame::kIdRecentBatchFirst));
  EXPECT_EQ(frame()->GetMenuBar()->FindItem(mainFrame::kIdRecentBatchFirst)->GetItemLabelText(),
            "1. " + out.file("batch.xml"));
  batch.Select(1);
  batch.Press(mainFrame::kIdRemoveVideo);
  ASSERT_EQ(batch.Paths().size(), 1u);
  SendMenu(mainFrame::kIdRecentBatchFirst);
  EXPECT_EQ(batch.Paths(), (std::vector<wxString>{TestMedia::path("t.avi"), TestMedia::path("t.mp4")}));
  ASSERT_EQ(frame()->batch().rowCount(), 2);
  EXPECT_FALSE(SaveScreenshot(frame(), "mainFrame-BatchList").empty());

  batch.ExpectStart(true);
  m_test.prompts.ExpectStartingWith(Kind::kInfo, kTitle, "Batch encoding finished \n\nTotal time: ");
  batch.Press(mainFrame::kIdEncodeBatchButton);
  m_test.prompts.VerifyAllShown();

  for (const char* name : {"t.fwf", "second.fwf"}) {
    SCOPED_TRACE(name);
    HFrameTestFile file;
    EXPECT_EQ(DecodedSizes(out.file(name), &file, out.path()), (std::vector<std::pair<int, int>>{{320, 240}}));
    EXPECT_EQ(MetaValue(file.meta, "vendor"), "Brightmoor Works");
  }
  EXPECT_EQ(batch.Label(mainFrame::kIdBatchProgress), "Video 0 of 0");
  EXPECT_EQ(batch.Label(mainFrame::kIdBatchTotal), "00:00:00");
  EXPECT_EQ(batch.Label(mainFrame::kIdEncodeBatchButton), "Encode Batch");
  EXPECT_FALSE(frame()->batch().batchRunning());
  EXPECT_TRUE(frame()->GetMenuBar()->IsEnabledTop(mainFrame::kMenuEncodeBatch));
  EXPECT_TRUE(frame()->GetMenuBar()->IsChecked(mainFrame::kIdVideoSourcePreview)) << "the preview option is as it was";
  EXPECT_EQ(TemporaryFilesIn(m_test.folders.home()), std::vector<std::string>());
}

TEST_F(mainFrameTest, CancelDuringABatchEndsItsRowAndEncodesNoFurtherRow) {
  TestTempDir out;
  BatchProbe batch(frame(), m_test.prompts);
  Find<wxCheckBox>(mainFrame::kIdGenerateHtml)->SetValue(false);
  batch.Fill(out.file("x.fwf"), {TestMedia::path("long.avi"), TestMedia::path("t.avi")});

  PressWhileEncoding press(frame(), mainFrame::kIdEncodeBatchButton);
  batch.ExpectStart(false);
  m_test.prompts.Expect(Kind::kQuestion, "Framewell", "Cancel Batch encoding ?").Answer(true);
  m_test.prompts.Expect(Kind::kInfo, kTitle, "Batch Encoding Canceled");
  batch.Press(mainFrame::kIdEncodeBatchButton);
  m_test.prompts.VerifyAllShown();
  EXPECT_TRUE(press.pressed());
  EXPECT_FALSE(FileExists(out.file("long.fwf"))) << "the cancelled row's file is deleted";
  EXPECT_FALSE(FileExists(out.file("t.fwf"))) << "no row after it is encoded";
  EXPECT_FALSE(frame()->batch().batchRunning());
  EXPECT_FALSE(frame()->batch().batchCancel());
  EXPECT_EQ(batch.Label(mainFrame::kIdEncodeBatchButton), "Encode Batch");
  EXPECT_EQ(batch.Label(mainFrame::kIdBatchProgress), "Video 0 of 0");
  EXPECT_FALSE(Find<wxCheckBox>(mainFrame::kIdEncodingFlag)->IsChecked());
  EXPECT_FALSE(Find<wxCheckBox>(mainFrame::kIdBatchEncodingFlag)->IsChecked());
}

TEST_F(mainFrameTest, ARowWhoseRunCannotStartStopsTheBatchWithOneMessage) {
  TestTempDir out;
  BatchProbe batch(frame(), m_test.prompts);
  Find<wxCheckBox>(mainFrame::kIdGenerateHtml)->SetValue(false);
  batch.Fill(out.file("x.fwf"), {TestMedia::path("t.avi"), TestMedia::path("t50.mp4")});
  frame()->setThreadCreation([](wxThread&) { return false; });

  batch.ExpectStart(false);
  m_test.prompts.Expect(Kind::kError, kTitle, "Can't create thread!");
  batch.Press(mainFrame::kIdEncodeBatchButton);
  m_test.prompts.VerifyAllShown();
  EXPECT_FALSE(FileExists(out.file("t.fwf")));
  EXPECT_FALSE(FileExists(out.file("t50.fwf")));
  EXPECT_FALSE(frame()->batch().batchRunning());
  EXPECT_EQ(batch.Label(mainFrame::kIdEncodeBatchButton), "Encode Batch");
}

TEST_F(mainFrameTest, ARowThatFailsItsCheckStopsTheBatchBeforeItIsEncoded) {
  TestTempDir out;
  BatchProbe batch(frame(), m_test.prompts);
  Find<wxCheckBox>(mainFrame::kIdGenerateHtml)->SetValue(false);
  batch.Fill(out.file("x.fwf"), {TestMedia::path("t.avi"), TestMedia::path("t50.mp4")});
  batch.Select(1);
  notebook()->SetSelection(1);
  Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue("/no/such/input.avi");
  notebook()->SetSelection(0);

  // Checked first: the bad row stops everything before any encoding, and it is shown.
  batch.ExpectStart(true);
  m_test.prompts.Expect(Kind::kError, kTitle, "Input file not found");
  batch.Press(mainFrame::kIdEncodeBatchButton);
  m_test.prompts.VerifyAllShown();
  EXPECT_FALSE(FileExists(out.file("t.fwf")));
  EXPECT_EQ(Find<wxTextCtrl>(mainFrame::kIdInput)->GetValue(), "/no/such/input.avi");
  EXPECT_FALSE(frame()->batch().batchRunning());
  EXPECT_FALSE(frame()->batch().checkRunning());
  EXPECT_EQ(batch.Label(mainFrame::kIdEncodeBatchButton), "Encode Batch");

  // Not checked first: each row is still checked before its turn; the good row is
  // encoded, the bad one stops the batch without the final notice.
  batch.ExpectStart(false);
  m_test.prompts.Expect(Kind::kError, kTitle, "Input file not found");
  batch.Press(mainFrame::kIdEncodeBatchButton);
  m_test.prompts.VerifyAllShown();
  HFrameTestFile file;
  EXPECT_EQ(ReadHFrameFile(out.file("t.fwf"), &file), "");
  EXPECT_FALSE(frame()->batch().batchRunning());
  EXPECT_EQ(batch.Label(mainFrame::kIdEncodeBatchButton), "Encode Batch");
}

TEST_F(mainFrameTest, TwoRowsThatWouldWriteOneOutputFileAreRefusedByEitherCheck) {
  // Two videos of one name, added after an encoding into out/: both would write
  // out/clip.fwf.
  TestTempDir dir;
  std::filesystem::create_directories(dir.file("media"));
  std::filesystem::create_directories(dir.file("out"));
  std::filesystem::copy_file(TestMedia::path("t.avi"), dir.file("media/clip.avi"));
  std::filesystem::copy_file(TestMedia::path("t.mov"), dir.file("media/clip.mov"));
  frame()->Show();
  YieldUntil([&] { return frame()->IsShownOnScreen(); });
  BatchProbe batch(frame(), m_test.prompts);
  batch.Fill(dir.file("out/x.fwf"), {dir.file("media/clip.avi"), dir.file("media/clip.mov")});
  const wxString refused =
      "Two videos of the batch would write the same output file:\n\nrow 1: " + dir.file("media/clip.avi") +
      "\n    into " + dir.file("out/clip.fwf") + "\nrow 2: " + dir.file("media/clip.mov") + "\n    into " +
      dir.file("out/clip.fwf") + "\n\nGive each video an output file of its own.";

  for (bool checkFirst : {true, false}) {
    SCOPED_TRACE(checkFirst ? "checked first" : "not checked first");
    batch.Select(0);
    batch.ExpectStart(checkFirst);
    m_test.prompts.Expect(Kind::kError, kTitle, refused);
    batch.Press(mainFrame::kIdEncodeBatchButton);
    m_test.prompts.VerifyAllShown();
    EXPECT_FALSE(FileExists(dir.file("out/clip.fwf"))) << "nothing is encoded";
    EXPECT_EQ(Find<wxTextCtrl>(mainFrame::kIdInput)->GetValue(), dir.file("media/clip.mov"))
        << "the later row is shown";
    EXPECT_TRUE(batch.list()->IsInSelection(1, 0));
    EXPECT_FALSE(frame()->batch().batchRunning());
    EXPECT_FALSE(frame()->batch().checkRunning());
    EXPECT_EQ(batch.Label(mainFrame::kIdEncodeBatchButton), "Encode Batch");
  }
  EXPECT_FALSE(SaveScreenshot(frame(), "mainFrame-BatchSelected").empty());
}

TEST_F(mainFrameTest, RecentFileMenusShowTheStoredListsAndOpenTheirFiles) {
  TestTempDir out;
  VideoSettings row;
  row.input = "/videos/R&D.avi";
  ASSERT_TRUE(BatchSettingsFile::save(out.file("batch.xml"), {VideoSettingsFile::createDocument(row)}));
  for (int slot = 1; slot <= 9; ++slot) {
    const wxString path = slot == 3 ? wxString(out.file("batch.xml")) : wxString::Format("/b/R&D %d.xml", slot);
    ASSERT_TRUE(m_test.config.SetRecentFile(ConfigStore::RecentList::kBatchFiles, slot, path));
  }
  ASSERT_TRUE(m_test.config.SetRecentFile(ConfigStore::RecentList::kSettingsFiles, 1, "/s/one.xml"));
  Restart();
  wxMenuBar* bar = frame()->GetMenuBar();
  for (int slot = 1; slot <= 9; ++slot) ASSERT_TRUE(bar->FindItem(mainFrame::kIdRecentBatchFirst - 1 + slot)) << slot;
  EXPECT_EQ(bar->FindItem(mainFrame::kIdRecentBatchFirst)->GetItemLabelText(), "1. /b/R&D 1.xml")
      << "a path is shown as it is";
  EXPECT_EQ(bar->FindItem(mainFrame::kIdRecentSettingsFirst)->GetItemLabelText(), "1. /s/one.xml");
  EXPECT_FALSE(bar->FindItem(mainFrame::kIdRecentSettingsFirst + 1));

  notebook()->SetSelection(0);
  SendMenu(mainFrame::kIdRecentBatchFirst + 2);
  EXPECT_EQ(BatchProbe(frame(), m_test.prompts).Paths(), std::vector<wxString>{"/videos/R&D.avi"});
  EXPECT_EQ(m_test.config.RecentFile(ConfigStore::RecentList::kBatchFiles, 1), "/b/R&D 1.xml")
      << "opening an entry does not reorder the list";

  // A new entry on a full list drops the oldest; the menu still has nine items.
  m_test.prompts.Expect(Kind::kChooseFile, "", "Save XML BATCH SETTING file as...").Choose(out.file("new.xml"));
  SendMenu(mainFrame::kIdSaveBatchSettingsAs);
  m_test.prompts.VerifyAllShown();
  EXPECT_EQ(bar->FindItem(mainFrame::kIdRecentBatchFirst)->GetItemLabelText(), "1. " + out.file("new.xml"));
  EXPECT_EQ(bar->FindItem(mainFrame::kIdRecentBatchFirst + 8)->GetItemLabelText(), "9. /b/R&D 8.xml");
  EXPECT_FALSE(bar->FindItem(mainFrame::kIdRecentBatchFirst + 9));
  notebook()->SetSelection(1);
}

// ---- Page options, preview, web links, updates, web-server extension, audio-only data ----

// The rules of the options that depend on another are VideoOptionInterlocks' and tested
// there; here every click of "Generate HTML page", "Secure this Video" and "Enable Video
// expire date" shows what its rule makes of the boxes the window shows.
TEST_F(mainFrameTest, AClickOnAnOptionOthersDependOnShowsWhatItsRuleMakesOfThePage) {
  auto* html = Find<wxCheckBox>(mainFrame::kIdGenerateHtml);
  auto* show = Find<wxCheckBox>(mainFrame::kIdShowVideo);
  auto* toolbar = Find<wxCheckBox>(mainFrame::kIdGraphicToolbar);
  auto* secure = Find<wxCheckBox>(mainFrame::kIdSecureVideo);
  auto* expiry = Find<wxCheckBox>(mainFrame::kIdEnableExpireDate);
  auto* picker = Find<wxDatePickerCtrl>(mainFrame::kIdExpireDate);
  using State = VideoOptionInterlocks::State;
  const auto shown = [&] {
    State s;
    s.generateHtml = html->IsChecked();
    s.showVideoTicked = show->IsChecked();
    s.showVideoEnabled = show->IsEnabled();
    s.graphicToolbarTicked = toolbar->IsChecked();
    s.graphicToolbarEnabled = toolbar->IsEnabled();
    s.secureVideo = secure->IsChecked();
    s.expiryTicked = expiry->IsChecked();
    s.expiryEnabled = expiry->IsEnabled();
    s.expireDateEnabled = picker->IsEnabled();
    return s;
  };
  const auto click = [&](wxCheckBox* box, bool ticked, void (*rule)(State&)) {
    box->SetValue(ticked);
    State expected = shown();
    rule(expected);
    SendFrom(box, wxEVT_CHECKBOX, ticked ? 1 : 0);
    EXPECT_TRUE(shown() == expected) << box->GetLabel() << (ticked ? " ticked" : " unticked");
  };
  show->SetValue(true);
  toolbar->SetValue(true);
  click(html, false, VideoOptionInterlocks::applyGenerateHtml);
  EXPECT_FALSE(show->IsChecked() || show->IsEnabled());
  click(html, true, VideoOptionInterlocks::applyGenerateHtml);
  click(secure, true, VideoOptionInterlocks::applySecureVideo);
  click(expiry, true, VideoOptionInterlocks::applyExpiry);
  EXPECT_TRUE(picker->IsEnabled());
  click(expiry, false, VideoOptionInterlocks::applyExpiry);
  click(expiry, true, VideoOptionInterlocks::applyExpiry);
  click(secure, false, VideoOptionInterlocks::applySecureVideo);
  EXPECT_FALSE(expiry->IsChecked() || expiry->IsEnabled() || picker->IsEnabled());
  click(secure, true, VideoOptionInterlocks::applySecureVideo);
}

TEST_F(mainFrameTest, SetTakesThePreviewsPositionWhichWithoutAMediumIsTheStart) {
  // No media back end here: nothing plays, so the preview stands at its start.
  Find<wxTextCtrl>(mainFrame::kIdStartTime)->ChangeValue("7");
  Find<wxTextCtrl>(mainFrame::kIdEndTime)->ChangeValue("9");
  SendFrom(Find<wxButton>(mainFrame::kIdSetStart), wxEVT_BUTTON);
  EXPECT_EQ(Find<wxTextCtrl>(mainFrame::kIdStartTime)->GetValue(), "0");
  EXPECT_EQ(Find<wxTextCtrl>(mainFrame::kIdEndTime)->GetValue(), "9");
  SendFrom(Find<wxButton>(mainFrame::kIdSetEnd), wxEVT_BUTTON);
  EXPECT_EQ(Find<wxTextCtrl>(mainFrame::kIdEndTime)->GetValue(), "0");

  // The preview commands need no back end either.
  Find<wxTextCtrl>(mainFrame::kIdInput)->ChangeValue(TestMedia::path("t.avi"));
  frame()->GetMenuBar()->Check(mainFrame::kIdVideoSourcePreview, false);
  SendMenu(mainFrame::kIdVideoSourcePreview);
  frame()->GetMenuBar()->Check(mainFrame::kIdVideoSourcePreview, true);
  SendMenu(mainFrame::kIdVideoSourcePreview);
  wxMediaEvent loaded(wxEVT_MEDIA_LOADED, mainFrame::kIdMediaPreview);
  frame()->ProcessWindowEvent(loaded);
}

// The share of pixels of a picture that are not near black.
double LitShare(const wxImage& picture) {
  long lit = 0;
  for (int y = 0; y < picture.GetHeight(); ++y) {
    for (int x = 0; x < picture.GetWidth(); ++x) {
      if (picture.GetRed(x, y) + picture.GetGreen(x, y) + picture.GetBlue(x, y) > 60) ++lit;
    }
  }
  const long all = static_cast<long>(picture.GetWidth()) * picture.GetHeight();
  return all ? static_cast<double>(lit) / static_cast<double>(all) : 0.0;
}

TEST_F(mainFrameTest, ThePreviewShowsTheSourceAndSetTakesTheMomentTheSliderMovedTo) {
  ASSERT_TRUE(MediaPreview::BackendAvailable()) << "GStreamer with its plug-ins (scripts/install-deps.sh)";
  TestTempDir dir;
  const MediaPreview& preview = ShowPreviewBesideAClip(dir);
  ASSERT_NE(preview.control(), nullptr);
  ASSERT_TRUE(frame()->GetMenuBar()->IsChecked(mainFrame::kIdVideoSourcePreview)) << "the preview is on from the start";

  Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue(dir.file("clip.mp4"));
  ASSERT_TRUE(YieldUntil([&] { return preview.positionSlider()->GetMax() > 7000; }, 20)) << "the length is known";
  ASSERT_TRUE(YieldUntil([&] { return preview.control()->GetState() != wxMEDIASTATE_PLAYING; }, 20))
      << "a loaded source stands still";
  wxMilliSleep(300);
  wxImage picture;
  const std::string path = SaveScreenshot(preview.window(), "mainFrame-Preview");
  ASSERT_TRUE(picture.LoadFile(path, wxBITMAP_TYPE_PNG));
  EXPECT_GT(LitShare(picture), 0.5) << "the picture is not black";

  // The user moves the slider to about 5 s and takes that moment as the start.
  wxSlider* slider = preview.positionSlider();
  slider->SetValue(5200);
  SendFrom(slider, wxEVT_SLIDER, 5200);
  EXPECT_TRUE(YieldUntil([&] { return std::abs(preview.control()->Tell() - 5200) < 100; }, 10))
      << "the player moved there: " << preview.control()->Tell();
  wxMilliSleep(300);
  wxImage moved;
  ASSERT_TRUE(moved.LoadFile(SaveScreenshot(preview.window(), "mainFrame-PreviewMoved"), wxBITMAP_TYPE_PNG));
  EXPECT_GT(LitShare(moved), 0.5);
  EXPECT_NE(std::memcmp(moved.GetData(), picture.GetData(),
                        static_cast<size_t>(picture.GetWidth()) * static_cast<size_t>(picture.GetHeight()) * 3),
            0)
      << "the picture shows the new moment";
  SendFrom(Find<wxButton>(mainFrame::kIdSetStart), wxEVT_BUTTON);
  EXPECT_EQ(Find<wxTextCtrl>(mainFrame::kIdStartTime)->GetValue(), "5");

  // Play runs on from there; pause keeps the moment it reached.
  PressButton(*frame(), preview.playButton()->GetId());
  EXPECT_TRUE(YieldUntil([&] { return preview.positionMs() > 6200; }, 10)) << preview.positionMs();
  EXPECT_EQ(preview.playButton()->GetLabel(), "Pause");
  PressButton(*frame(), preview.playButton()->GetId());
  EXPECT_EQ(preview.playButton()->GetLabel(), "Play");
  const long long paused = preview.positionMs();
  SendFrom(Find<wxButton>(mainFrame::kIdSetEnd), wxEVT_BUTTON);
  EXPECT_EQ(Find<wxTextCtrl>(mainFrame::kIdEndTime)->GetValue(), MediaPreview::wholeSecondsText(paused));
  EXPECT_GE(paused, 6000);
  preview.control()->Stop();
}

TEST_F(mainFrameTest, AfterAnEncodingThePreviewStandsAtTheStartShowingItsFirstPicture) {
  ASSERT_TRUE(MediaPreview::BackendAvailable()) << "GStreamer with its plug-ins (scripts/install-deps.sh)";
  TestTempDir dir;
  const MediaPreview& preview = ShowPreviewBesideAClip(dir);
  ASSERT_NE(preview.control(), nullptr);
  Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue(dir.file("clip.mp4"));
  ASSERT_TRUE(YieldUntil([&] { return preview.positionSlider()->GetMax() > 7000; }, 20)) << "the length is known";
  // The user moved to about 5 s before encoding the first second.
  wxSlider* slider = preview.positionSlider();
  slider->SetValue(5200);
  SendFrom(slider, wxEVT_SLIDER, 5200);
  ASSERT_TRUE(YieldUntil([&] { return std::abs(preview.control()->Tell() - 5200) < 100; }, 10));
  Find<wxTextCtrl>(mainFrame::kIdOutput)->SetValue(dir.file("clip.fwf"));
  Find<wxTextCtrl>(mainFrame::kIdEndTime)->SetValue("1");

  m_test.prompts.Expect(Kind::kQuestion, kTitle, "Start encoding ?").Answer(true);
  m_test.prompts.ExpectStartingWith(Kind::kInfo, kTitle, "Finished Encoding    \n\nTotal Time:     ");
  SendFrom(Find<wxButton>(mainFrame::kIdEncodeButton), wxEVT_BUTTON);
  m_test.prompts.VerifyAllShown();
  ASSERT_TRUE(FileExists(dir.file("clip.fwf")));

  EXPECT_EQ(slider->GetValue(), 0);
  EXPECT_EQ(preview.positionMs(), 0);
  EXPECT_TRUE(YieldUntil([&] { return preview.control()->Tell() < 100; }, 10)) << preview.control()->Tell();
  EXPECT_NE(preview.control()->GetState(), wxMEDIASTATE_PLAYING);
  EXPECT_GT(slider->GetMax(), 7000) << "the medium is still there to play or move in";
  wxMilliSleep(300);
  wxImage picture;
  ASSERT_TRUE(picture.LoadFile(SaveScreenshot(preview.window(), "mainFrame-PreviewAfterEncoding"), wxBITMAP_TYPE_PNG));
  EXPECT_GT(LitShare(picture), 0.5) << "the first picture, not black";
  preview.control()->Stop();
}

TEST_F(mainFrameTest, AFileThatCannotBeReadClearsThePreviewOfTheFileBefore) {
  ASSERT_TRUE(MediaPreview::BackendAvailable()) << "GStreamer with its plug-ins (scripts/install-deps.sh)";
  TestTempDir dir;
  const MediaPreview& preview = ShowPreviewBesideAClip(dir);
  ASSERT_NE(preview.control(), nullptr);
  const auto picture = [&](const std::string& name) {
    wxMilliSleep(300);
    wxImage shot;
    EXPECT_TRUE(shot.LoadFile(SaveScreenshot(preview.window(), name), wxBITMAP_TYPE_PNG));
    return shot.IsOk() ? LitShare(shot) : -1.0;
  };

  Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue(dir.file("clip.mp4"));
  ASSERT_TRUE(YieldUntil([&] { return preview.positionSlider()->GetMax() > 7000; }, 20)) << "the good file is shown";
  ASSERT_GT(picture("mainFrame-PreviewBeforeUnreadable"), 0.5);

  // Files that cannot be read are told about; a name of no file, or of a folder, is not.
  struct Unreadable {
    std::string name;
    std::string path;
    bool told;
  };
  const Unreadable inputs[] = {{"text.avi", TestMedia::path("text.avi"), true},
                               {"empty.avi", TestMedia::path("empty.avi"), true},
                               {"missing", dir.file("missing.mp4"), false},
                               {"folder", dir.path(), false}};
  for (const Unreadable& input : inputs) {
    SCOPED_TRACE(input.name);
    Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue(dir.file("clip.mp4"));
    ASSERT_TRUE(YieldUntil([&] { return preview.positionSlider()->GetMax() > 7000; }, 20)) << "the good file first";
    if (input.told) m_test.prompts.Expect(Kind::kInfo, kTitle, ProbeDecision::codecMessage());
    Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue(input.path);
    m_test.prompts.VerifyAllShown();
    YieldUntil([] { return false; }, 0.5);
    EXPECT_NE(preview.control()->GetState(), wxMEDIASTATE_PLAYING);
    EXPECT_LT(picture("mainFrame-PreviewAfter-" + input.name), 0.05) << "no picture of the file before";
    EXPECT_LE(preview.positionSlider()->GetMax(), 1);
    // Nothing of the file before can be played, moved to or taken as a time.
    PressButton(*frame(), preview.playButton()->GetId());
    EXPECT_EQ(preview.playButton()->GetLabel(), "Play");
    YieldUntil([] { return false; }, 0.5);
    EXPECT_NE(preview.control()->GetState(), wxMEDIASTATE_PLAYING);
    SendFrom(Find<wxButton>(mainFrame::kIdSetEnd), wxEVT_BUTTON);
    EXPECT_EQ(Find<wxTextCtrl>(mainFrame::kIdEndTime)->GetValue(), "0");
  }

  // A good file is shown again.
  Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue(dir.file("clip.mp4"));
  ASSERT_TRUE(YieldUntil([&] { return preview.positionSlider()->GetMax() > 7000; }, 20));
  EXPECT_GT(picture("mainFrame-PreviewAfterUnreadable"), 0.5);
  preview.control()->Stop();
}

TEST_F(mainFrameTest, WebLinksOpenTheHomeAndSupportPagesInTheBrowserOrSayWhyNot) {
  SendMenu(mainFrame::kIdVisitWebSite);
  SendMenu(mainFrame::kIdOnlineHelp);
  SendMenu(mainFrame::kIdToolHelp);
  EXPECT_EQ(m_test.browser.opened,
            (std::vector<wxString>{AppLinks::getHomeUrl(), AppLinks::getSupportUrl(), AppLinks::getSupportUrl()}));

  // No browser can be started: each command says so.
  m_test.browser.starts = false;
  m_test.prompts.Expect(Kind::kError, "Error", "Unable to start the web browser:\n" + AppLinks::getHomeUrl());
  m_test.prompts.Expect(Kind::kError, "Error", "Unable to start the web browser:\n" + AppLinks::getSupportUrl());
  m_test.prompts.Expect(Kind::kError, "Error", "Unable to start the web browser:\n" + AppLinks::getSupportUrl());
  SendMenu(mainFrame::kIdVisitWebSite);
  SendMenu(mainFrame::kIdOnlineHelp);
  SendMenu(mainFrame::kIdToolHelp);
  m_test.prompts.VerifyAllShown();
}

const char kUpdateCaption[] = "Framewell update manager";
const char kUpdateQuestion[] = "Do you want to check if there is an update available ?";

TEST_F(mainFrameTest, CheckForUpdatesAsksEveryTimeAndWithoutAnUpdaterTheWindowStays) {
  for (int id : {mainFrame::kIdCheckForUpdates, mainFrame::kIdToolCheckForUpdates, mainFrame::kIdCheckForUpdates}) {
    SCOPED_TRACE(id);
    m_test.prompts.Expect(Kind::kQuestion, kUpdateCaption, kUpdateQuestion).Answer(false);
    SendMenu(id);
    m_test.prompts.VerifyAllShown();
  }
  EXPECT_EQ(m_test.config.LastUpdateCheck(), "") << "only the start-up question stores its day";

  m_test.prompts.Expect(Kind::kQuestion, kUpdateCaption, kUpdateQuestion).Answer(true);
  m_test.prompts.Expect(Kind::kError, "Error",
                        "Unable to start the updater:\n" + m_test.programFolder.file("webupdater"));
  SendMenu(mainFrame::kIdToolCheckForUpdates);
  m_test.prompts.VerifyAllShown();
  FlushPendingDeletions();
  ASSERT_TRUE(m_frame) << "nothing was started, so nothing is closed";
  EXPECT_EQ(m_test.engine.unregistered, 0);
}

TEST_F(mainFrameTest, YesStartsTheUpdaterWithItsCommandLineAndClosesTheWindow) {
  WriteStandInUpdater(m_test.programFolder.path());
  m_test.prompts.Expect(Kind::kQuestion, kUpdateCaption, kUpdateQuestion).Answer(true);
  SendMenu(mainFrame::kIdCheckForUpdates);
  m_test.prompts.VerifyAllShown();
  EXPECT_EQ(WaitForStandInUpdater(m_test.programFolder.path()),
            (std::vector<std::string>{std::filesystem::canonical(m_test.programFolder.path()).string(), "--savelog",
                                      "--restart", "--xrc=webupdatedlg.xrc", "--res=wxWebUpdateDlg",
                                      "--xml=webupdate_pro.xml"}));
  EXPECT_EQ(m_test.engine.unregistered, 1);
  FlushPendingDeletions();
  EXPECT_FALSE(m_frame) << "the window is closed";
}

TEST_F(mainFrameTest, ManageIISSwitchesTheMediaExtensionAndTheOutputsFileNameAsTheDialogDecides) {
  enum class Action { kOk, kCancel, kCloseBox };
  struct Case {
    bool boxBefore;
    const char* outputBefore;
    Action action;
    bool boxAfter;
    const char* extension;
    const char* outputAfter;
  };
  const Case cases[] = {
      {false, "/o/clip.fwf", Action::kOk, true, "jpg", "/o/clip.jpg"},
      {false, "/o/clip.fwf", Action::kCancel, false, "fwf", "/o/clip.fwf"},
      {false, "/o/clip.fwf", Action::kCloseBox, false, "fwf", "/o/clip.fwf"},
      {true, "/o/clip.jpg", Action::kOk, false, "fwf", "/o/clip.fwf"},
      {true, "/o/clip.jpg", Action::kCancel, true, "jpg", "/o/clip.jpg"},
      {false, "", Action::kOk, true, "jpg", ""},
      {false, "/o.d/clip", Action::kOk, true, "jpg", "/o.d/clip.jpg"},
  };
  auto* box = Find<wxCheckBox>(mainFrame::kIdManageIIS);
  auto* output = Find<wxTextCtrl>(mainFrame::kIdOutput);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.outputBefore << ", box " << c.boxBefore << ", action "
                                    << static_cast<int>(c.action));
    box->SetValue(c.boxBefore);
    frame()->setMediaExtension(c.boxBefore ? "jpg" : "fwf");
    output->ChangeValue(c.outputBefore);
    const wxDialog* shown =
        RunInModalLoop([](wxDialog* dialog) { return dynamic_cast<iisManager*>(dialog) != nullptr; },
                       [&](wxDialog& dialog) {
                         EXPECT_EQ(dialog.GetParent(), frame());
                         EXPECT_EQ(dialog.GetTitle(), "IIS Manager");
                         if (c.action == Action::kCloseBox) {
                           dialog.Close();
                         } else {
                           PressButton(dialog, c.action == Action::kOk ? iisManager::kIdOk : iisManager::kIdCancel);
                         }
                       },
                       [&] {
                         box->SetValue(!c.boxBefore);
                         SendFrom(box, wxEVT_CHECKBOX, c.boxBefore ? 0 : 1);
                       });
    EXPECT_NE(shown, nullptr);
    EXPECT_EQ(box->IsChecked(), c.boxAfter);
    EXPECT_EQ(frame()->mediaExtension(), c.extension);
    EXPECT_EQ(output->GetValue(), c.outputAfter);
  }
  // Every later output name takes the extension.
  m_test.prompts.Expect(Kind::kChooseFile, "", "Choose your source file name ").Choose("/d/in/movie.avi");
  SendFrom(Find<wxButton>(mainFrame::kIdBrowseInput), wxEVT_BUTTON);
  EXPECT_EQ(output->GetValue(), "/o.d/movie.jpg");
}

TEST_F(mainFrameTest, EncodeAudioOnlyIsAvailableOnlyWithItsDataFile) {
  EXPECT_TRUE(Find<wxCheckBox>(mainFrame::kIdEncodeAudioOnly)->IsEnabled());
  EXPECT_EQ(frame()->audioOnlyDataPath(), m_test.programFolder.file("sync.bvs"));

  std::filesystem::remove(m_test.programFolder.file("sync.bvs"));
  const wxString cwd = wxGetCwd();
  m_test.prompts.Expect(Kind::kError, "Error",
                        "Some files are unavailable or corrupted\nAudioOnly feature not available\nReinstall the "
                        "software");
  Restart();
  m_test.prompts.VerifyAllShown();
  EXPECT_FALSE(Find<wxCheckBox>(mainFrame::kIdEncodeAudioOnly)->IsEnabled());
  EXPECT_EQ(frame()->audioOnlyDataPath(), "");
  EXPECT_EQ(wxGetCwd(), cwd) << "the current directory is never changed";
  // A sound file can then not become an audio-only job: it cannot be encoded at all.
  m_test.prompts.Expect(Kind::kInfo, kTitle, ProbeDecision::codecMessage());
  Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue(TestMedia::path("t.mp3"));
  m_test.prompts.VerifyAllShown();
  EXPECT_FALSE(Find<wxCheckBox>(mainFrame::kIdEncodeAudioOnly)->IsChecked());
}

TEST_F(mainFrameTest, AFinishedEncodingWritesItsHtmlPageWithThePlayersFilesAndShowsIt) {
  TestTempDir out;
  Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue(TestMedia::path("t.avi"));
  Find<wxTextCtrl>(mainFrame::kIdOutput)->SetValue(out.file("clip.fwf"));
  ASSERT_TRUE(Find<wxCheckBox>(mainFrame::kIdGenerateHtml)->IsChecked())
      << "Generate HTML page is ticked from the start";
  Find<wxCheckBox>(mainFrame::kIdShowVideo)->SetValue(true);
  Find<wxCheckBox>(mainFrame::kIdGraphicToolbar)->SetValue(true);
  m_test.prompts.Expect(Kind::kQuestion, kTitle, "Start encoding ?").Answer(true);
  m_test.prompts.ExpectStartingWith(Kind::kInfo, kTitle, "Finished Encoding    \n\nTotal Time:     ");
  SendFrom(Find<wxButton>(mainFrame::kIdEncodeButton), wxEVT_BUTTON);
  m_test.prompts.VerifyAllShown();

  // "ADSL1", 320 wide at the source's aspect: 320 x 240, the applet area 322 x 267.
  EXPECT_EQ(ReadFileText(out.file("clip.htm")), ExpectedVideoPage("clip.fwf", "ADSL1", 322, 267, true));
  EXPECT_EQ(ReadFileText(out.file("framewell.jar")), TestProgramFolder::kPlayerArchiveBytes);
  EXPECT_EQ(ReadFileText(out.file("framewell_tb1.jpg")), TestProgramFolder::kPlayerSkinBytes);
  EXPECT_EQ(m_test.browser.opened, std::vector<wxString>{"file://" + out.file("clip.htm")});
  HFrameTestFile file;
  EXPECT_EQ(ReadHFrameFile(out.file("clip.fwf"), &file), "") << "the media file the page plays";
}

TEST_F(mainFrameTest, ADefaultEncodingWithoutThePlayersFilesWritesThePageAndSaysSoInItsOneReport) {
  TestTempDir out;
  std::filesystem::remove(m_test.programFolder.file("framewell.jar"));
  Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue(TestMedia::path("t.avi"));
  Find<wxTextCtrl>(mainFrame::kIdOutput)->SetValue(out.file("clip.fwf"));
  m_test.prompts.Expect(Kind::kQuestion, kTitle, "Start encoding ?").Answer(true);
  m_test.prompts.ExpectStartingWith(Kind::kInfo, kTitle, "Finished Encoding    \n\nTotal Time:     00:00:0")
      .EndingWith("\n\nThe player's files were not copied beside the HTML page " + out.file("clip.htm") +
                  ":\nframewell.jar: it is not in the program's data folder " + m_test.programFolder.path());
  SendMenu(mainFrame::kIdMenuEncode);
  m_test.prompts.VerifyAllShown();
  EXPECT_TRUE(FileExists(out.file("clip.fwf")));
  EXPECT_EQ(ReadFileText(out.file("clip.htm")), ExpectedVideoPage("clip.fwf", "ADSL1", 322, 258, false));
  EXPECT_FALSE(FileExists(out.file("framewell.jar")));
  EXPECT_TRUE(m_test.browser.opened.empty()) << "\"Show video\" is not ticked by default";
}

TEST_F(mainFrameTest, ABatchTellsWhatItsPagesCouldNotDoOnceAtItsEnd) {
  TestTempDir out;
  std::filesystem::remove(m_test.programFolder.file("framewell.jar"));
  BatchProbe batch(frame(), m_test.prompts);
  batch.Fill(out.file("x.fwf"), {TestMedia::path("t.avi"), TestMedia::path("t50.mp4")});
  // Both pages lack the archive for the same reason: that is said once, as the last
  // paragraph, and it is the only one.
  batch.ExpectStart(true);
  m_test.prompts.ExpectStartingWith(Kind::kInfo, kTitle, "Batch encoding finished \n\nTotal time: ")
      .EndingWith(
          "\n\nThe player's files were not copied beside 2 HTML pages:\nframewell.jar: it is not in the "
          "program's data folder " +
          m_test.programFolder.path());
  batch.Press(mainFrame::kIdEncodeBatchButton);
  m_test.prompts.VerifyAllShown();
  EXPECT_TRUE(FileExists(out.file("t.htm")));
  EXPECT_TRUE(FileExists(out.file("t50.htm")));
  EXPECT_TRUE(frame()->takeWebPageProblems().empty()) << "told once";
}

// ---- Shutdown ---------------------------------------------------------------------------

TEST_F(mainFrameTest, CloseIsRefusedWhileEncodingAndUnregistersAndDestroysOtherwise) {
  auto* running = Find<wxCheckBox>(mainFrame::kIdEncodingFlag);
  running->SetValue(true);
  EXPECT_FALSE(frame()->Close(false)) << "a close that can be refused is refused";
  EXPECT_TRUE(frame()->Close(true));  // processed, but ignored
  FlushPendingDeletions();
  ASSERT_TRUE(m_frame) << "the window stays while encoding";
  EXPECT_EQ(m_test.engine.unregistered, 0);

  running->SetValue(false);
  EXPECT_TRUE(frame()->Close(false));
  EXPECT_EQ(m_test.engine.unregistered, 1);
  FlushPendingDeletions();
  EXPECT_FALSE(m_frame) << "the window is destroyed";
}

TEST_F(mainFrameTest, ExitUnregistersAndDestroysWithoutAsking) {
  SendMenu(mainFrame::kIdExit);
  EXPECT_EQ(m_test.engine.unregistered, 1);
  FlushPendingDeletions();
  EXPECT_FALSE(m_frame);
}

// A batch's pauses and its per-file check let the window's events through (the batch
// button must be able to cancel), so everything else the user can reach then must leave
// the batch, its rows and its window alone.

// A batch of two videos writing into `out`, each into a file of its own.
void FillTwoVideos(BatchProbe& batch, const TestTempDir& out) {
  std::filesystem::copy_file(TestMedia::path("t.mp4"), out.file("second.mp4"));
  batch.Fill(out.file("x.fwf"), {TestMedia::path("t.avi"), out.file("second.mp4")});
}

void ExpectBothVideosEncoded(const TestTempDir& out) {
  for (const char* name : {"t.fwf", "second.fwf"}) {
    SCOPED_TRACE(name);
    HFrameTestFile file;
    EXPECT_EQ(DecodedSizes(out.file(name), &file, out.path()), (std::vector<std::pair<int, int>>{{320, 240}}));
  }
}

// When, during a batch, the user asks to close the window, and how.
struct CloseDuringBatch {
  const char* name;
  bool duringCheck;  // during the per-file check; otherwise in the pause between the two videos
  bool exit;         // "File" > "Exit"; otherwise the close box
};

class mainFrameCloseDuringBatchTest : public mainFrameTest, public ::testing::WithParamInterface<CloseDuringBatch> {};

TEST_P(mainFrameCloseDuringBatchTest, TheWindowStaysAndTheBatchEndsAsItWould) {
  const CloseDuringBatch& when = GetParam();
  TestTempDir out;
  BatchProbe batch(frame(), m_test.prompts);
  Find<wxCheckBox>(mainFrame::kIdGenerateHtml)->SetValue(false);
  FillTwoVideos(batch, out);

  // The request arrives as the user's does: handled inside one of the batch's event polls.
  int requests = 0;
  bool checking = false, encoding = true, exitEnabled = true, fileMenuEnabled = true;
  wxString progress;
  const auto request = [&] {
    ++requests;
    checking = frame()->batch().checkRunning();
    encoding = frame()->isEncodingRunning();
    progress = batch.Label(mainFrame::kIdBatchProgress);
    exitEnabled = frame()->GetMenuBar()->IsEnabled(mainFrame::kIdExit);
    fileMenuEnabled = frame()->GetMenuBar()->IsEnabledTop(mainFrame::kMenuFile);
    if (when.exit) {
      SendMenu(mainFrame::kIdExit);
    } else {
      EXPECT_FALSE(frame()->Close()) << "the close request is refused";
    }
  };
  if (when.duringCheck) {
    frame()->CallAfter(request);  // the check's first poll comes after its first row
  } else {
    // The second pause (the first ends at 2 s): the first video is done, the second not begun.
    m_batchClock.onSleep = [&, queued = false](double now) mutable {
      if (queued || now < 3.0) return;
      queued = true;
      frame()->CallAfter(request);
    };
  }
  batch.ExpectStart(when.duringCheck);
  m_test.prompts.ExpectStartingWith(Kind::kInfo, kTitle, "Batch encoding finished \n\nTotal time: ");
  batch.Press(mainFrame::kIdEncodeBatchButton);
  m_test.prompts.VerifyAllShown();
  m_batchClock.onSleep = nullptr;

  ASSERT_TRUE(m_frame) << "the window lives";
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(checking, when.duringCheck);
  EXPECT_FALSE(encoding) << "asked while no video was being encoded";
  EXPECT_EQ(progress, when.duringCheck ? "Video 0 of 0" : "Video 1 of 2");
  EXPECT_FALSE(exitEnabled) << "Exit stays disabled for the whole batch";
  EXPECT_FALSE(fileMenuEnabled);
  EXPECT_EQ(m_test.engine.unregistered, 0);
  ExpectBothVideosEncoded(out);
  EXPECT_FALSE(frame()->batch().batchRunning());

  // Once the batch is over the window can be closed the same way again.
  EXPECT_TRUE(frame()->GetMenuBar()->IsEnabled(mainFrame::kIdExit));
  EXPECT_TRUE(frame()->GetMenuBar()->IsEnabledTop(mainFrame::kMenuFile));
  if (when.exit) {
    SendMenu(mainFrame::kIdExit);
  } else {
    EXPECT_TRUE(frame()->Close());
  }
  EXPECT_EQ(m_test.engine.unregistered, 1);
  FlushPendingDeletions();
  EXPECT_FALSE(m_frame);
}

INSTANTIATE_TEST_SUITE_P(Moments, mainFrameCloseDuringBatchTest,
                         ::testing::Values(CloseDuringBatch{"CloseBoxDuringTheCheck", true, false},
                                           CloseDuringBatch{"ExitDuringTheCheck", true, true},
                                           CloseDuringBatch{"CloseBoxBetweenTwoVideos", false, false},
                                           CloseDuringBatch{"ExitBetweenTwoVideos", false, true}),
                         [](const ::testing::TestParamInfo<CloseDuringBatch>& info) { return info.param.name; });

TEST_F(mainFrameTest, InsideABatchsPauseNoCommandStartsAnotherEncodingOrChangesTheRows) {
  TestTempDir out;
  BatchProbe batch(frame(), m_test.prompts);
  Find<wxCheckBox>(mainFrame::kIdGenerateHtml)->SetValue(false);
  FillTwoVideos(batch, out);
  const std::vector<wxString> rows = batch.Paths();

  // In the pause between the two videos the user tries everything that would start an
  // encoding or change a row. None asks anything: the strict prompts would fail the test.
  bool tried = false;
  m_batchClock.onSleep = [&](double now) {
    if (tried || now < 3.0) return;
    tried = true;
    frame()->CallAfter([&] {
      wxMenuBar* bar = frame()->GetMenuBar();
      for (int id : {mainFrame::kIdExit, mainFrame::kIdMenuEncode, mainFrame::kIdCheckForUpdates}) {
        EXPECT_FALSE(bar->IsEnabled(id)) << "menu item " << id;
      }
      EXPECT_FALSE(frame()->GetToolBar()->GetToolEnabled(mainFrame::kIdToolCheckForUpdates));
      notebook()->SetSelection(1);
      SendMenu(mainFrame::kIdEncodeTool);
      SendMenu(mainFrame::kIdMenuEncode);
      SendFrom(Find<wxButton>(mainFrame::kIdEncodeButton), wxEVT_BUTTON);
      SendMenu(mainFrame::kIdCheckForUpdates);
      Find<wxTextCtrl>(mainFrame::kIdInput)->SetValue(TestMedia::path("t.mov"));
      notebook()->SetSelection(0);
      SendMenu(mainFrame::kIdLoadBatchSettings);
      batch.Press(mainFrame::kIdAddVideo);
      batch.Press(mainFrame::kIdRemoveVideo);
    });
  };
  batch.ExpectStart(false);
  m_test.prompts.ExpectStartingWith(Kind::kInfo, kTitle, "Batch encoding finished \n\nTotal time: ");
  batch.Press(mainFrame::kIdEncodeBatchButton);
  m_test.prompts.VerifyAllShown();
  m_batchClock.onSleep = nullptr;

  EXPECT_TRUE(tried);
  EXPECT_EQ(batch.Paths(), rows);
  for (int row = 0; row < 2; ++row) EXPECT_EQ(frame()->batch().rowPath(row), rows[static_cast<size_t>(row)]);
  std::vector<std::string> written = DirectoryEntries(out.path());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"second.fwf", "second.mp4", "t.fwf"}))
      << "only the batch's own encodings";
  ExpectBothVideosEncoded(out);
  // After the batch every command is there again.
  for (int id : {mainFrame::kIdExit, mainFrame::kIdMenuEncode, mainFrame::kIdCheckForUpdates}) {
    EXPECT_TRUE(frame()->GetMenuBar()->IsEnabled(id)) << "menu item " << id;
  }
  EXPECT_TRUE(frame()->GetToolBar()->GetToolEnabled(mainFrame::kIdToolCheckForUpdates));
}

// ---- What a user sees ---------------------------------------------------------------------

TEST_F(mainFrameTest, ScreenshotOfTheMainWindowIsWritten) {
  frame()->Show();
  YieldUntil([&] { return frame()->IsShownOnScreen(); });
  const std::string path = SaveScreenshot(frame(), "mainFrame");
  ASSERT_FALSE(path.empty()) << "set FW_SCREENSHOT_DIR (ctest sets it) to get the picture";
  wxImage picture;
  ASSERT_TRUE(picture.LoadFile(path, wxBITMAP_TYPE_PNG));
  EXPECT_EQ(picture.GetSize(), frame()->GetSize());
  // A painted window, not an empty rectangle: count a sample of distinct colours.
  std::set<unsigned long> colours;
  for (int y = 0; y < picture.GetHeight(); y += 3) {
    for (int x = 0; x < picture.GetWidth(); x += 3) {
      colours.insert((picture.GetRed(x, y) << 16) | (picture.GetGreen(x, y) << 8) | picture.GetBlue(x, y));
    }
  }
  EXPECT_GT(colours.size(), 8u);

  notebook()->SetSelection(0);
  EXPECT_FALSE(SaveScreenshot(frame(), "mainFrame-Batch").empty());
}

}  // namespace
