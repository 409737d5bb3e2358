#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/samples/VideoSampleDistributor.h"
#include "engine/sources/PictureDeinterlacer.h"
#include "platform/BaseRenderer.h"
#include "platform/decoding/PictureSlots.h"

class VideoFrameConverter;
class VideoSample;
class VideoSampleFactory;
class aeEngineContext;

// The video renderer: the end of the graph's video branch and the distributor
// that hands each frame, converted to planar 4:2:0 at the source size, to every
// connected encoder. Its pool holds kLookAhead frames: it takes the next frame
// as soon as one of them is free, so an encoder that happens to be scheduled
// late does not hold every other encoder back; each encoder still receives
// every frame, in order. It deinterlaces when the distributor asks for it, cuts the
// clip window when its clip check is on, and in counting mode only counts
// frames (for the frame-rate probe) and delivers nothing.
//
// The end of the stream goes to the encoders once per run: the frame delivered
// last goes out once more with its last flag, then every encoder's end is
// called; later calls only end the renderer.
//
// With the timeline on (the file source's), the encoders, which count frames,
// see the times the file holds: each frame takes its place among the slots of
// the distributor's frame rate by the clock's rule (dsl::SourceClock::Slots),
// the picture shown last repeated over a hole and a frame that falls on a
// filled slot dropped. The branch has placed every frame's time already, so
// every time given here is believed. Delivered times are then the slots' own,
// counted from the window's start.
//
// A hold over (MediaSample::IsHoldOver) is no frame: the picture on show fills
// the slots before its stop, as it would before the next frame's time, so a
// branch hands a hole on in steps (the frame itself stands in where nothing is
// shown yet).
//
// The clip check drops frames that start before the clip start. Its end is
// judged, on the timeline, by the slots: the stream ends at the first slot
// that starts after the clip end. Without the timeline, the first frame that
// starts after the end ends the stream.
//
// Threads: as its base. frameCount and lastCountedTime may be read from any
// thread.
class DirectShowVideoSource : public dsl::BaseRenderer, public VideoSampleDistributor {
 public:
  explicit DirectShowVideoSource(aeEngineContext* context);
  ~DirectShowVideoSource() override;

  // Accepts YV12, IYUV, YUY2, UYVY, YVYU, AYUV, RGB32 and RGB24 with a
  // VideoInfo format block of a usable size.
  dsl::HRESULT CheckMediaType(const dsl::MediaType& type) override;
  dsl::HRESULT DoRenderSample(dsl::MediaSample* sample) override;
  dsl::HRESULT OnStartStreaming() override;
  dsl::HRESULT EndOfStream() override;
  dsl::HRESULT ShouldDrawSampleNow(dsl::MediaSample* sample, dsl::REFERENCE_TIME* start,
                                   dsl::REFERENCE_TIME* stop) override;

  // Frames in flight at most: as many as an encoder's queue holds, so the
  // scheduling of a dozen encoder threads on fewer cores never starves the
  // encoder of the largest profile; memory still does not grow with the
  // source's length.
  static constexpr int32_t kLookAhead = 10;

  // A clip end below 0 is none.
  void enableClipCheck() { m_clipCheck.store(true); }
  // Before the graph runs.
  void enableTimeline() { m_timeline.store(true); }
  void enableCounting() { m_counting.store(true); }
  double frameCount() const { return m_frameCount.load(); }
  int64_t lastCountedTime() const { return m_lastCountedTime.load(); }
  // Start time of the first counted frame.
  int64_t firstCountedTime() const { return m_firstCountedTime.load(); }
  int32_t frameWidth() const { return m_frameWidth; }
  int32_t frameHeight() const { return m_frameHeight; }

  // Whether the sample's media type is video of one of the accepted subtypes.
  // A null sample is a usage error.
  static bool isSupportedVideoSample(const dsl::MediaSample* sample);
  static bool isSupportedSubtype(const dsl::Guid& subtype);

 private:
  bool setupFormat(const dsl::MediaType& type);
  dsl::HRESULT renderOnTimeline(dsl::MediaSample* sample, int64_t start);
  // Where the timeline's slots start, in the samples' times.
  int64_t timelineOrigin() const;
  // Holds the picture on show over the slots before `until` (this sample's
  // picture, where none is shown yet).
  void holdOver(dsl::MediaSample* sample, int64_t until);
  // false once the next slot lies past the clip end: the sample goes back to
  // the pool and the stream ends.
  bool deliverAtSlot(VideoSample* sample);
  bool pastClipEnd() const;
  // Stamps the sample with the next slot and hands it to the encoders.
  void sendAtSlot(VideoSample* sample);
  VideoSample* copyOf(const uint8_t* const* planes);

  std::unique_ptr<VideoFrameConverter> m_converter;
  int32_t m_frameWidth = 0;
  int32_t m_frameHeight = 0;
  int32_t m_formatWidth = 0;
  int32_t m_formatHeight = 0;
  uint8_t* m_picture[4] = {};
  int32_t m_pictureLines[4] = {};
  // Reused for every frame: deinterlacing allocates nothing per frame.
  PictureDeinterlacer m_deinterlacer;
  std::mutex m_endLock;
  VideoSample* m_pending = nullptr;
  bool m_endDelivered = false;
  std::unique_ptr<VideoSampleFactory> m_factory;
  std::atomic<double> m_frameCount{0.0};
  std::atomic<bool> m_counting{false};
  std::atomic<int64_t> m_lastCountedTime{0};
  std::atomic<int64_t> m_firstCountedTime{0};
  std::atomic<bool> m_clipCheck{false};
  // The timeline, used on the streaming thread only.
  std::atomic<bool> m_timeline{false};
  dsl::SourceClock::Slots m_slots;
};
