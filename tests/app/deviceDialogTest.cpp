// The capture-device dialog on a real display, over a declared device list: both lists
// in the list's order with "Auto" chosen, Ok keeping the positions, Cancel keeping
// nothing, and the class registered for the toolkit's class factory.
#include "app/gui/deviceDialog.h"

#include "tests/app/GuiTestSupport.h"
#include "tests/app/PrintWxString.h"
#include "tests/support/ScopedCaptureDevices.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>

#include <memory>
#include <vector>

namespace {

class deviceDialogTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (wxWindow* window : wxTopLevelWindows) window->Destroy();
    FlushPendingDeletions();
    EXPECT_EQ(wxTopLevelWindows.GetCount(), 0u) << "a window outlived its test";
  }

  void declareDevices() {
    devices.addCamera("Front Camera", 64, 48, "25");
    devices.addCamera("Back Camera", 64, 48, "25");
    devices.addMicrophone("Headset Microphone");
  }
  std::unique_ptr<deviceDialog> open() {
    return std::make_unique<deviceDialog>(nullptr, wxID_ANY, "Capture devices", wxDefaultPosition, wxDefaultSize,
                                          wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
  }
  // Shows the dialog modally and runs `whileOpen` in its loop; the modal result.
  int showModal(deviceDialog& dialog, const std::function<void(deviceDialog&)>& whileOpen) {
    int result = -1;
    wxDialog* seen = RunInModalLoop([&](wxDialog* d) { return d == &dialog; },
                                    [&](wxDialog& d) { whileOpen(static_cast<deviceDialog&>(d)); },
                                    [&] { result = dialog.ShowModal(); });
    EXPECT_EQ(seen, &dialog);
    return result;
  }
  static wxComboBox* List(deviceDialog& d, int id) { return dynamic_cast<wxComboBox*>(d.FindWindow(id)); }
  static std::vector<wxString> Items(wxComboBox* list) {
    std::vector<wxString> items;
    for (unsigned i = 0; i < list->GetCount(); ++i) items.push_back(list->GetString(i));
    return items;
  }

  ScopedCaptureDevices devices;
};

}  // namespace

TEST_F(deviceDialogTest, ListsTheDevicesInOrderWithAutoChosen) {
  declareDevices();
  std::unique_ptr<deviceDialog> dialog = open();
  EXPECT_EQ(dialog->GetName(), "dialog");
  wxComboBox* video = List(*dialog, deviceDialog::kIdVideoDevices);
  wxComboBox* audio = List(*dialog, deviceDialog::kIdAudioDevices);
  ASSERT_NE(video, nullptr);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(video->GetName(), "comboBox");
  EXPECT_EQ(Items(video), (std::vector<wxString>{"Auto", "Front Camera", "Back Camera"}));
  EXPECT_EQ(Items(audio), (std::vector<wxString>{"Auto", "Headset Microphone"}));
  EXPECT_EQ(video->GetSelection(), 0);
  EXPECT_EQ(audio->GetSelection(), 0);
  EXPECT_EQ(dialog->FindWindow(deviceDialog::kIdOk)->GetLabel(), "Ok");
  EXPECT_EQ(dialog->FindWindow(deviceDialog::kIdCancel)->GetLabel(), "Cancel");
  EXPECT_NE(dialog->getEngineFactory(), nullptr);
  EXPECT_FALSE(dialog->isDone());
  dialog->Show();
  EXPECT_FALSE(SaveScreenshot(dialog.get(), "deviceDialog").empty());
}

TEST_F(deviceDialogTest, WithoutDevicesBothListsHoldOnlyAuto) {
  std::unique_ptr<deviceDialog> dialog = open();
  EXPECT_EQ(Items(List(*dialog, deviceDialog::kIdVideoDevices)), std::vector<wxString>{"Auto"});
  EXPECT_EQ(Items(List(*dialog, deviceDialog::kIdAudioDevices)), std::vector<wxString>{"Auto"});
  const int result = showModal(*dialog, [](deviceDialog& d) { PressButton(d, deviceDialog::kIdOk); });
  EXPECT_EQ(result, deviceDialog::kIdOk);
  EXPECT_TRUE(dialog->isDone());
  EXPECT_EQ(dialog->getVideoDeviceIndex(), 0);
  EXPECT_EQ(dialog->getAudioDeviceIndex(), 0);
}

TEST_F(deviceDialogTest, OkKeepsTheChosenPositionsAndEndsTheLoopWith10003) {
  declareDevices();
  std::unique_ptr<deviceDialog> dialog = open();
  const int result = showModal(*dialog, [](deviceDialog& d) {
    List(d, deviceDialog::kIdVideoDevices)->SetSelection(2);
    List(d, deviceDialog::kIdAudioDevices)->SetSelection(1);
    PressButton(d, deviceDialog::kIdOk);
    EXPECT_FALSE(d.IsModal());
  });
  EXPECT_EQ(result, 10003);
  EXPECT_TRUE(dialog->isDone());
  EXPECT_EQ(dialog->getVideoDeviceIndex(), 2);
  EXPECT_EQ(dialog->getAudioDeviceIndex(), 1);
}

TEST_F(deviceDialogTest, CancelAndTheCloseBoxKeepThePresetPositions) {
  declareDevices();
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Cancel");
    std::unique_ptr<deviceDialog> dialog = open();
    dialog->setVideoDeviceIndex(1);
    dialog->setAudioDeviceIndex(-1);
    EXPECT_EQ(List(*dialog, deviceDialog::kIdVideoDevices)->GetSelection(), 0) << "presets leave the lists alone";
    const int result = showModal(*dialog, [&](deviceDialog& d) {
      List(d, deviceDialog::kIdVideoDevices)->SetSelection(2);
      if (closeBox)
        d.Close();
      else
        PressButton(d, deviceDialog::kIdCancel);
    });
    EXPECT_EQ(result, deviceDialog::kIdCancel);
    EXPECT_FALSE(dialog->isDone());
    EXPECT_EQ(dialog->getVideoDeviceIndex(), 1);
    EXPECT_EQ(dialog->getAudioDeviceIndex(), -1);
  }
}

TEST_F(deviceDialogTest, CancelOnADialogShownWithoutALoopDestroysIt) {
  deviceDialog* dialog = open().release();
  dialog->Show();
  PressButton(*dialog, deviceDialog::kIdCancel);
  EXPECT_TRUE(wxPendingDelete.Member(dialog));
  FlushPendingDeletions();
}

TEST_F(deviceDialogTest, TheClassFactoryMakesAnEmptyDialog) {
  wxClassInfo* info = wxClassInfo::FindClass("deviceDialog");
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->IsKindOf(wxCLASSINFO(wxDialog)));
  std::unique_ptr<wxObject> made(info->CreateObject());
  auto* dialog = dynamic_cast<deviceDialog*>(made.get());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->getVideoDeviceIndex(), 0);
  EXPECT_EQ(dialog->getAudioDeviceIndex(), 0);
  EXPECT_FALSE(dialog->isDone());
  EXPECT_EQ(dialog->getEngineFactory(), nullptr);
  EXPECT_TRUE(deviceDialog::showsToolTips());
}
