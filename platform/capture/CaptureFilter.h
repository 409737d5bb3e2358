#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/BaseFilter.h"
#include "platform/capture/CaptureDevice.h"
#include "platform/capture/CapturePin.h"
#include "platform/decoding/StreamInfo.h"

namespace dsl {

// The filter of one bound capture device. Its outputs: for a device with
// pictures a capture pin and a preview pin, both video; for a device with
// sound a capture pin of audio. A device that delivers both in one stream (as a
// DV camera does) has all three, and its capture format says
// MEDIATYPE_Interleaved.
//
// Create opens the device once to learn its formats and closes it again; the
// graph's capture branch opens it anew each time the graph runs, so the device
// is busy only while capturing. A failure of that branch (the device cannot be
// opened, or stops delivering) is kept here for whoever runs the graph.
//
// Graph-building calls come from one thread while the graph is stopped;
// failure() and reportFailure() from any thread.
class CaptureFilter : public BaseFilter {
 public:
  // S_OK and the filter, or the error of opening the device.
  static HRESULT Create(const CaptureDevice& device, std::unique_ptr<CaptureFilter>* filter);
  ~CaptureFilter() override;

  const CaptureDevice& device() const { return m_device; }
  const StreamInfo& videoInfo() const { return m_video; }
  const StreamInfo& audioInfo() const { return m_audio; }
  bool deliversInterleaved() const { return m_video.fileIndex >= 0 && m_audio.fileIndex >= 0; }

  const std::vector<std::unique_ptr<CapturePin>>& pins() const { return m_pins; }
  // The `index`-th output pin of the category (any when null) and major type
  // (any when null), unconnected ones only when asked; null when there is none.
  CapturePin* findPin(const Guid* category, const Guid* type, bool unconnectedOnly, int index) const;

  // The tee of one of the filter's own outputs: made at the first request, a
  // preview output of the same major type named after it (" Preview" added).
  // The graph feeds it what the device delivers, as every output.
  CapturePin* teeOf(CapturePin* source);

  // The types a sink of the pin is offered, in order. Video: planar 4:2:0 (IYUV)
  // at the device size with a last odd column or row dropped. Audio: 16-bit PCM
  // with the device's channels, then stereo, at the device's rate. A tee of a
  // connected output offers only the type that output was connected with: one
  // device hands every output of a kind the same samples.
  std::vector<MediaType> offers(const CapturePin* pin) const;

  // "" while the device works.
  std::string failure() const;
  void reportFailure(const std::string& message);
  void clearFailure();

 private:
  explicit CaptureFilter(CaptureDevice device);

  CaptureDevice m_device;
  StreamInfo m_video;
  StreamInfo m_audio;
  std::vector<std::unique_ptr<CapturePin>> m_pins;
  mutable std::mutex m_failureLock;
  std::string m_failure;
};

}  // namespace dsl
