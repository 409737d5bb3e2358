/*
 * Lists the audio and video capture devices by name through enumerateDevices, one list per
 * category, filled by refresh, which the constructor runs once. Callers see each list shifted by
 * one: index 0 is always the "Auto" entry, and index i above 0 is the list's entry i - 1, so the
 * counts reported are one more than the devices found.
 */
#include "engine/sources/aeDirectShowCaptureSourceEnumerator.h"

#include <cstdio>

#include "engine/sources/CaptureRoutines.h"
#include "platform/capture/CaptureTypes.h"

aeDirectShowCaptureSourceEnumerator::aeDirectShowCaptureSourceEnumerator(aeEngineContext* /*context*/)
    : m_auto("Auto") {
  refresh();
}

aeDirectShowCaptureSourceEnumerator::~aeDirectShowCaptureSourceEnumerator() = default;

void aeDirectShowCaptureSourceEnumerator::refresh() {
  enumerateDevices(dsl::CLSID_AudioInputDeviceCategory, &m_audioNames);
  enumerateDevices(dsl::CLSID_VideoInputDeviceCategory, &m_videoNames);
}

// With no audio device found this is still 1, for the "Auto" entry alone.
int32_t aeDirectShowCaptureSourceEnumerator::audioDeviceCount() {
  return static_cast<int32_t>(m_audioNames.size()) + 1;
}
int32_t aeDirectShowCaptureSourceEnumerator::videoDeviceCount() {
  return static_cast<int32_t>(m_videoNames.size()) + 1;
}

// For example, with two names: index 0 gives "Auto", 1 gives names[0], 2 gives names[1], and 3 or
// -1 give an empty string.
std::string aeDirectShowCaptureSourceEnumerator::nameAt(const std::vector<std::string>& names,
                                                        const std::string& autoName, int32_t index) {
  if (index == 0) return autoName;
  // Index equal to size() is still valid here, because of the shift by one.
  if (index < 0 || static_cast<size_t>(index) > names.size()) return std::string();
  return names[static_cast<size_t>(index) - 1];
}

std::string aeDirectShowCaptureSourceEnumerator::videoDeviceName(int32_t index) {
  return nameAt(m_videoNames, m_auto, index);
}

std::string aeDirectShowCaptureSourceEnumerator::audioDeviceName(int32_t index) {
  return nameAt(m_audioNames, m_auto, index);
}

void aeDirectShowCaptureSourceEnumerator::print(const std::vector<std::string>& names) {
  for (const std::string& name : names) std::printf("DEVICE FOUND : %s\n", name.c_str());
}

void aeDirectShowCaptureSourceEnumerator::printAudioDevices() { print(m_audioNames); }
void aeDirectShowCaptureSourceEnumerator::printVideoDevices() { print(m_videoNames); }
