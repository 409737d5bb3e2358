/*
 * Records what a test graph hands this renderer, for the test to read back. An accepted
 * CheckMediaType stores the offered format. Each DoRenderSample updates counters and times under
 * m_lock, then sleeps for `delay` and runs `onFirstSample` with the lock released. EndOfStream
 * counts the end, then passes it to BaseRenderer.
 */
#pragma once

#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/BaseRenderer.h"
#include "platform/MediaSample.h"
#include "platform/MediaType.h"

// A renderer for the graph's tests: it accepts either sound (16-bit, the given
// channel count or any) or planar 4:2:0 pictures, and records what it is given.
class RecordingRenderer : public dsl::BaseRenderer {
 public:
  enum class Kind { kAudio, kVideo };
  // channels 0: any count.
  explicit RecordingRenderer(Kind kind, int channels = 2)
      : BaseRenderer("RecordingRenderer"), m_kind(kind), m_wantedChannels(channels) {}

  // Every offer is counted, refused or not. Each accepted offer overwrites the stored format
  // fields, so they describe the latest one. S_FALSE refuses the type.
  dsl::HRESULT CheckMediaType(const dsl::MediaType& type) override {
    std::lock_guard<std::mutex> guard(m_lock);
    ++offers;
    dsl::WaveFormatEx wave;
    dsl::VideoInfoHeader info;
    if (m_kind == Kind::kAudio && type.majortype == dsl::MEDIATYPE_Audio && type.waveFormat(&wave) &&
        (m_wantedChannels == 0 || wave.nChannels == m_wantedChannels)) {
      channels = wave.nChannels;
      sampleRate = static_cast<int>(wave.nSamplesPerSec);
      accepted = type;
      return dsl::S_OK;
    }
    if (m_kind == Kind::kVideo && type.majortype == dsl::MEDIATYPE_Video && type.subtype == dsl::MEDIASUBTYPE_IYUV &&
        type.videoInfo(&info)) {
      // These are the right and bottom edges of the source rectangle, which equal its size only
      // when it starts at 0, 0.
      width = info.rcSource.right;
      height = info.rcSource.bottom;
      accepted = type;
      return dsl::S_OK;
    }
    return dsl::S_FALSE;
  }
  dsl::HRESULT OnStartStreaming() override {
    std::lock_guard<std::mutex> guard(m_lock);
    ++starts;
    return dsl::S_OK;
  }
  dsl::HRESULT DoRenderSample(dsl::MediaSample* sample) override {
    dsl::REFERENCE_TIME start = 0, stop = 0;
    sample->GetTime(&start, &stop);
    uint8_t* data = nullptr;
    sample->GetPointer(&data);
    {
      std::lock_guard<std::mutex> guard(m_lock);
      // `samples` is still 0 only for the first sample, so firstStart keeps that sample's start.
      if (samples == 0) firstStart = start;
      lastStart = start;
      lastStop = stop;
      ++samples;
      bytes += sample->GetActualDataLength();
      if (m_kind == Kind::kVideo && data) firstLumaOfLast = data[0];
      if (keepBytes && data) kept.insert(kept.end(), data, data + sample->GetActualDataLength());
      // previousStart starts at INT64_MIN, so the first sample never counts. Each later start
      // below the one before adds one.
      if (start < previousStart) ++outOfOrder;
      previousStart = start;
    }
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    // The callback is cleared before it runs, so it runs once per assignment.
    if (onFirstSample) std::exchange(onFirstSample, nullptr)();
    return dsl::S_OK;
  }
  dsl::HRESULT EndOfStream() override {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      ++ends;
    }
    return BaseRenderer::EndOfStream();
  }

  // Audio frames received (16-bit samples of every channel).
  int64_t frames() const { return channels > 0 ? bytes / (2 * channels) : 0; }

  // The callbacks write the fields below while holding this lock.
  std::mutex m_lock;
  int offers = 0;
  int starts = 0;
  int ends = 0;
  int64_t samples = 0;
  int64_t bytes = 0;
  int outOfOrder = 0;
  dsl::REFERENCE_TIME firstStart = -1;
  dsl::REFERENCE_TIME lastStart = -1;
  dsl::REFERENCE_TIME lastStop = -1;
  dsl::REFERENCE_TIME previousStart = INT64_MIN;
  int channels = 0;
  int sampleRate = 0;
  int width = 0;
  int height = 0;
  uint8_t firstLumaOfLast = 0;
  dsl::MediaType accepted;
  std::chrono::milliseconds delay{0};
  // Called on the streaming thread with the first sample, which waits for it.
  std::function<void()> onFirstSample;
  // Every byte given, when asked to keep them.
  bool keepBytes = false;
  std::vector<uint8_t> kept;

 private:
  Kind m_kind;
  int m_wantedChannels;
};
