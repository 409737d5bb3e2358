#pragma once

#include <atomic>
#include <string>

#include "platform/AvHandles.h"
#include "platform/DsTypes.h"
#include "platform/capture/CaptureDevice.h"
#include "platform/decoding/StreamInfo.h"

namespace dsl {

// One opened capture device: the device demuxer, its first video and first
// audio stream, and what they deliver. Device inputs state their formats when
// they open, so nothing is read ahead to learn them; an input that finds its
// streams only in its data (a DV stream's sound) is read ahead, and what that
// read is delivered all the same.
//
// An abort flag, when given, makes every blocking read give up once it is set.
// Used by one thread at a time.
class CaptureInput {
 public:
  CaptureInput() = default;
  CaptureInput(const CaptureInput&) = delete;
  CaptureInput& operator=(const CaptureInput&) = delete;

  // S_OK, or VFW_E_NOT_FOUND when the demuxer is unknown, E_FAIL when the
  // device does not open or delivers neither picture nor sound.
  HRESULT open(const CaptureDevice& device, const std::atomic<bool>* abort = nullptr);

  AVFormatContext* context() const { return m_context.get(); }
  // What the streams carry; `fileIndex` is -1 where there is no such stream.
  const StreamInfo& video() const { return m_video; }
  const StreamInfo& audio() const { return m_audio; }

  // Registers the device demuxers and quiets the library, once per process.
  static void initLibrary();

 private:
  static int interrupted(void* opaque);

  AvPtr<AVFormatContext> m_context;
  StreamInfo m_video;
  StreamInfo m_audio;
  const std::atomic<bool>* m_abort = nullptr;
};

}  // namespace dsl
