// The capture-device list: "Auto" first, then the devices in the platform's
// order, on this machine (no camera) and with declared test devices.
#include "engine/sources/aeDirectShowCaptureSourceEnumerator.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/aeEngineFactory.h"
#include "engine/sources/CaptureRoutines.h"
#include "platform/capture/CaptureFilter.h"
#include "platform/capture/CaptureTypes.h"
#include "tests/support/ScopedCaptureDevices.h"

namespace {

// Declares two cameras and one microphone, so with "Auto" placed first the lists hold three video
// entries and two audio entries.
void AddTwoCamerasAndAHeadset(ScopedCaptureDevices& devices) {
  devices.addCamera("Front Camera", 64, 48, "25");
  devices.addCamera("Back Camera", 64, 48, "25");
  devices.addMicrophone("Headset");
}

}  // namespace

// With no declared devices, video holds only "Auto", while audio may also list the machine's real
// microphones, each of which must have a name.
TEST(aeDirectShowCaptureSourceEnumeratorTest, OnThisMachineEachKindHoldsAutoAndNoCamera) {
  aeEngineFactory factory;
  // The factory hands back the platform enumerator through the abstract interface, already filled.
  std::unique_ptr<aeAVCaptureSourceEnumerator> list = factory.createCaptureSourceEnumerator();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->videoDeviceCount(), 1);
  EXPECT_EQ(list->videoDeviceName(0), "Auto");
  EXPECT_GE(list->audioDeviceCount(), 1);
  EXPECT_EQ(list->audioDeviceName(0), "Auto");
  for (int32_t i = 1; i < list->audioDeviceCount(); ++i) EXPECT_FALSE(list->audioDeviceName(i).empty());
}

TEST(aeDirectShowCaptureSourceEnumeratorTest, NamesFollowAutoInThePlatformsOrderAndRefreshSeesNewDevices) {
  ScopedCaptureDevices devices;
  AddTwoCamerasAndAHeadset(devices);
  aeDirectShowCaptureSourceEnumerator list(nullptr);
  EXPECT_EQ(list.videoDeviceCount(), 3);
  EXPECT_EQ(list.audioDeviceCount(), 2);
  // Indices past the end (3) and negative ones (-1) return an empty name rather than failing.
  const std::pair<int32_t, const char*> video[] = {
      {0, "Auto"}, {1, "Front Camera"}, {2, "Back Camera"}, {3, ""}, {-1, ""}};
  for (const auto& [index, name] : video) EXPECT_EQ(list.videoDeviceName(index), name) << index;
  EXPECT_EQ(list.audioDeviceName(1), "Headset");
  EXPECT_EQ(list.audioDeviceName(2), "");

  // The new microphone stays invisible until refresh, because the device list is read once when
  // the enumerator is built.
  devices.addMicrophone("Desk Microphone");
  EXPECT_EQ(list.audioDeviceCount(), 2) << "the list is taken once";
  // refresh reads the platform list again and appends the new device after the existing one.
  list.refresh();
  EXPECT_EQ(list.audioDeviceCount(), 3);
  EXPECT_EQ(list.audioDeviceName(2), "Desk Microphone");
}

TEST(aeDirectShowCaptureSourceEnumeratorTest, PrintsOneLinePerDeviceWithoutAuto) {
  ScopedCaptureDevices devices;
  AddTwoCamerasAndAHeadset(devices);
  aeDirectShowCaptureSourceEnumerator list(nullptr);
  // gtest's internal stdout capture collects everything both print calls write.
  testing::internal::CaptureStdout();
  list.printVideoDevices();
  list.printAudioDevices();
  // "Auto" is not printed; each real device gets one line, video devices before audio devices.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "DEVICE FOUND : Front Camera\nDEVICE FOUND : Back Camera\nDEVICE FOUND : Headset\n");
}

// A device without a name is not listed, so it must not take a place in the
// numbering the user chooses by either: the second camera, listed first, is the
// one bound as the first.
TEST(aeDirectShowCaptureSourceEnumeratorTest, ANamelessDeviceTakesNoPlaceInTheListOrInTheBinding) {
  ScopedCaptureDevices devices;
  devices.addCamera("", 64, 48, "25");
  devices.addCamera("Back Camera", 64, 48, "25");
  aeDirectShowCaptureSourceEnumerator list(nullptr);
  // The nameless camera is skipped, so the count is "Auto" plus one.
  EXPECT_EQ(list.videoDeviceCount(), 2);
  EXPECT_EQ(list.videoDeviceName(1), "Back Camera");
  // findCaptureDevice numbers devices the same way as the list, with index 1 for the first named
  // device, so index 2 has nothing to bind and returns null.
  const std::unique_ptr<dsl::CaptureFilter> bound = findCaptureDevice(dsl::CLSID_VideoInputDeviceCategory, 1);
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->device().name, "Back Camera");
  EXPECT_EQ(findCaptureDevice(dsl::CLSID_VideoInputDeviceCategory, 2), nullptr);
}
