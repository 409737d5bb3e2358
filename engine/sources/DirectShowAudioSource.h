#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/samples/AudioSampleDistributor.h"
#include "platform/BaseRenderer.h"

class AudioSample;
class AudioSampleFactory;
class aeEngineContext;

// The audio renderer: the end of the graph's audio branch and, at the same
// time, the distributor that hands each block of 16-bit PCM to every connected
// encoder. It waits until every encoder has released a block before it takes
// the next, which paces decoding to the slowest encoder.
//
// With the clip check on, it cuts the clip window itself: blocks that start
// before the window are refused (their start is kept as the refused-sample
// time), and the first block after it ends the stream.
//
// The end of the stream goes to the encoders once per run: the block delivered
// last goes out once more, emptied, with its last flag, then every encoder's
// end is called; later calls only end the renderer. An empty last block lets an
// encoder drain without encoding the final block twice.
//
// Threads: as its base. refusedSampleTime may be read from any thread.
class DirectShowAudioSource : public dsl::BaseRenderer, public AudioSampleDistributor {
 public:
  explicit DirectShowAudioSource(aeEngineContext* context);
  ~DirectShowAudioSource() override;

  // Accepts 16-bit stereo PCM only (a fixed sample size of 4 bytes).
  dsl::HRESULT CheckMediaType(const dsl::MediaType& type) override;
  dsl::HRESULT DoRenderSample(dsl::MediaSample* sample) override;
  dsl::HRESULT OnStartStreaming() override;
  dsl::HRESULT EndOfStream() override;
  dsl::HRESULT ShouldDrawSampleNow(dsl::MediaSample* sample, dsl::REFERENCE_TIME* start,
                                   dsl::REFERENCE_TIME* stop) override;

  // A clip end below 0 is none.
  void enableClipCheck() { m_clipCheck.store(true); }
  int64_t refusedSampleTime() const { return m_refusedSampleTime.load(); }
  int32_t channels() const { return m_channels; }
  int32_t sampleRate() const { return m_sampleRate; }

 private:
  int32_t m_channels = 0;
  int32_t m_sampleRate = 0;
  std::unique_ptr<AudioSampleFactory> m_factory;
  // Guards the pending sample and the once-per-run end.
  std::mutex m_endLock;
  AudioSample* m_pending = nullptr;
  bool m_endDelivered = false;
  std::atomic<int64_t> m_refusedSampleTime{0};
  std::atomic<bool> m_clipCheck{false};
};
