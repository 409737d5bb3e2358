#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/samples/VideoSampleDistributor.h"
#include "engine/sources/PictureDeinterlacer.h"
#include "platform/BaseRenderer.h"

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
// see the times the file holds: each frame fills the next slot of the
// distributor's frame rate when it starts less than a slot after the slot's
// start, or before it by less than half a step (the stream's own step between
// frames, or a slot when that is shorter). Any other frame is held until the
// frame after it shows whether its time is true, by following it within one
// and a half times the step the stream kept before it (or, with none yet, the
// frame's duration). If so, the slots up to a late frame repeat the picture
// shown last (or, at the very start, the frame itself), and an early frame is
// dropped, since the frame after it is nearer (an overlap); a jump ahead beyond
// kMaxGapSeconds, or back beyond kMaxOverlapSeconds (recordings joined end to
// end), is the stream's clock starting afresh, and the pictures simply go on.
// If not, its time was damaged, and it fills the next slot. A frame that
// comes flagged as following a loss (MediaSample::IsDiscontinuity) needs no
// frame after it: its time is taken as confirmed at once. A first frame
// within kLeadSeconds of the start fills the first slot. Delivered times are
// then the slots' own, counted from the window's start. Times are taken within
// kTimeLimit, so that no sum of them overflows, whatever a file stamps.
//
// The clip check drops frames that start before the clip start. Its end is
// judged, on the timeline, by the slots: the stream ends at the first slot
// that starts after the clip end, so a frame whose time jumped past the end
// ends nothing unless the frame after it confirms it. Without the timeline,
// the first frame that starts after the end ends the stream.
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

  static constexpr double kMaxGapSeconds = 60.0;
  // As the file branch's sound: parts overlap by tens of milliseconds, and a
  // clock that starts again goes back by seconds at least.
  static constexpr double kMaxOverlapSeconds = 1.0;
  static constexpr double kLeadSeconds = 0.25;
  static constexpr int64_t kTimeLimit = int64_t{1} << 58;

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
  dsl::HRESULT renderOnTimeline(dsl::MediaSample* sample, int64_t start, int64_t stop);
  // Decides the held frame by the time of the frame after it.
  void settleHeld(int64_t nextAt);
  // A late frame that nothing came after to confirm takes the next slot; an
  // early one is dropped. Under the end lock, by the first end of the stream.
  void flushHeld();
  // false once the next slot lies past the clip end: the sample goes back to
  // the pool and the stream ends.
  bool deliverAtSlot(VideoSample* sample);
  bool pastClipEnd() const;
  // Stamps the sample with the next slot and hands it to the encoders.
  void sendAtSlot(VideoSample* sample);
  VideoSample* copyOf(const uint8_t* const* planes);
  void releaseBefore();
  int64_t slotTime(int64_t slot) const;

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
  // The timeline, used on the streaming thread only, and by the first end of
  // the stream under the end lock: one a stop or a completion calls on another
  // thread comes once the streaming thread has been joined.
  std::atomic<bool> m_timeline{false};
  double m_slotUnits = 400000.0;
  int64_t m_slot = 0;
  // Added to start times since the stream's clock jumped.
  int64_t m_shift = 0;
  int64_t m_lastArrival = -1;
  int64_t m_step = 0;
  VideoSample* m_held = nullptr;
  int64_t m_heldAt = 0;
  int64_t m_heldStep = 0;
  bool m_heldEarly = false;
  // A pooled copy of the picture shown last, kept while a frame is held.
  VideoSample* m_before = nullptr;
};
