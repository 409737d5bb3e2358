#include "engine/sources/DirectShowVideoSource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "engine/samples/VideoSample.h"
#include "engine/samples/VideoSampleFactory.h"
#include "engine/sources/VideoFrameConverter.h"
#include "platform/MediaSample.h"
#include "platform/MediaType.h"

namespace {

constexpr int32_t kMaxSide = 16384;

}  // namespace

DirectShowVideoSource::DirectShowVideoSource(aeEngineContext* context)
    : dsl::BaseRenderer("DirectShowVideoSource"), VideoSampleDistributor(context) {}

DirectShowVideoSource::~DirectShowVideoSource() = default;

bool DirectShowVideoSource::isSupportedSubtype(const dsl::Guid& subtype) {
  return subtype == dsl::MEDIASUBTYPE_YV12 || subtype == dsl::MEDIASUBTYPE_IYUV || subtype == dsl::MEDIASUBTYPE_YUY2 ||
         subtype == dsl::MEDIASUBTYPE_UYVY || subtype == dsl::MEDIASUBTYPE_YVYU || subtype == dsl::MEDIASUBTYPE_AYUV ||
         subtype == dsl::MEDIASUBTYPE_RGB32 || subtype == dsl::MEDIASUBTYPE_RGB24;
}

bool DirectShowVideoSource::isSupportedVideoSample(const dsl::MediaSample* sample) {
  if (!sample) throw std::invalid_argument("isSupportedVideoSample: no sample");
  const dsl::MediaType* type = sample->GetMediaType();
  return type && type->majortype == dsl::MEDIATYPE_Video && isSupportedSubtype(type->subtype);
}

dsl::HRESULT DirectShowVideoSource::CheckMediaType(const dsl::MediaType& type) {
  if (type.majortype != dsl::MEDIATYPE_Video || !isSupportedSubtype(type.subtype)) return dsl::S_FALSE;
  return setupFormat(type) ? dsl::S_OK : dsl::S_FALSE;
}

bool DirectShowVideoSource::setupFormat(const dsl::MediaType& type) {
  // The size is read from the block its format type names, never guessed; a
  // top-down bitmap (negative height) has the same size as a bottom-up one.
  dsl::VideoInfoHeader info;
  if (!type.videoInfo(&info)) return false;
  int32_t width = info.rcSource.right;
  int32_t height = info.rcSource.bottom;
  if (width == 0 && height == 0) {
    width = info.bmiHeader.biWidth;
    height = std::abs(info.bmiHeader.biHeight);
  }
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;

  std::lock_guard<std::mutex> guard(m_endLock);
  m_pending = nullptr;  // it belonged to the factory being replaced
  m_held = nullptr;
  m_before = nullptr;
  m_frameWidth = width;
  m_frameHeight = height;
  m_converter = std::make_unique<VideoFrameConverter>(width, height, type.subtype);
  m_factory = std::make_unique<VideoSampleFactory>(width, height, VideoSample::kLayoutPlanar420, kLookAhead);
  m_converter->fillPicture(m_picture, m_pictureLines);
  m_formatWidth = width;
  m_formatHeight = height;
  return true;
}

dsl::HRESULT DirectShowVideoSource::OnStartStreaming() {
  {
    std::lock_guard<std::mutex> guard(m_endLock);
    m_endDelivered = false;
    m_pending = nullptr;
  }
  const double rate = frameRate() > 0.0 ? frameRate() : 25.0;
  m_slotUnits = 10000000.0 / rate;
  m_slot = 0;
  m_shift = 0;
  m_lastArrival = -1;
  m_step = 0;
  m_held = nullptr;
  m_before = nullptr;
  broadcastFormat(m_formatWidth, m_formatHeight, frameRate(), cropTop(), cropBottom(), cropLeft(), cropRight());
  broadcastStart();
  return dsl::S_OK;
}

dsl::HRESULT DirectShowVideoSource::DoRenderSample(dsl::MediaSample* sample) {
  dsl::REFERENCE_TIME start = 0, stop = 0;
  sample->GetTime(&start, &stop);
  if (m_counting.load()) {
    if (m_frameCount.load() == 0.0) m_firstCountedTime.store(start);
    m_frameCount.store(m_frameCount.load() + 1.0);
    m_lastCountedTime.store(stop);
    return dsl::S_OK;
  }
  if (m_clipCheck.load()) {
    const double first = clipStart() * 10000000.0;
    // The timeline judges the end by its slots, once a frame's time is known.
    const bool ended = !m_timeline.load() && clipEnd() >= 0.0 && static_cast<double>(start) > clipEnd() * 10000000.0;
    if (first > static_cast<double>(start) || ended) {
      if (ended) EndOfStream();
      return dsl::S_OK;
    }
  }
  if (!m_converter || !m_factory) return dsl::S_OK;
  if (m_timeline.load()) return renderOnTimeline(sample, start, stop);
  if (!m_converter->convert(sample)) return dsl::S_OK;
  if (deinterlace()) m_deinterlacer.deinterlace(m_picture, m_pictureLines, m_frameWidth, m_frameHeight);

  sample->GetTime(&start, &stop);
  const uint8_t* planes[VideoSample::kPlaneCount] = {m_picture[0], m_picture[1], m_picture[2], m_picture[3]};
  m_factory->waitForFreeSample();
  VideoSample* video = m_factory->getSample(planes, true);
  video->setTimes(start, stop);
  setLastSampleTime(stop);
  {
    std::lock_guard<std::mutex> guard(m_endLock);
    m_pending = video;
  }
  deliver(video);
  // Nobody took a reference, so no release will bring the sample back.
  if (!hasConsumers()) m_factory->recycle(video);
  return dsl::S_OK;
}

dsl::HRESULT DirectShowVideoSource::renderOnTimeline(dsl::MediaSample* sample, int64_t start, int64_t stop) {
  start = std::clamp(start, -kTimeLimit, kTimeLimit);
  stop = std::clamp(stop, -kTimeLimit, kTimeLimit);
  const int64_t origin =
      m_clipCheck.load() ? std::llround(std::min(clipStart() * 10000000.0, static_cast<double>(kTimeLimit))) : 0;
  // The step the stream kept before this frame confirms a frame held here.
  const int64_t stepBefore = m_step > 0 ? m_step : (stop > start ? stop - start : std::llround(m_slotUnits));
  if (m_lastArrival >= 0 && start > m_lastArrival) m_step = start - m_lastArrival;
  m_lastArrival = start;
  if (m_held) {
    settleHeld(start - origin + m_shift);
    // It reached the clip end.
    if (hasEnded()) return dsl::S_OK;
  }

  int64_t at = start - origin + m_shift;
  if (m_slot == 0 && at >= 0 && at <= std::llround(kLeadSeconds * 10000000.0)) {
    m_shift -= at;
    at = 0;
  }
  // A frame that starts more than half a step before the next slot would show
  // ahead of its time: the frame after it is nearer to the slot (the step is
  // the stream's own, or a slot when that is shorter). One that starts within
  // the slot after the next fills the next one all the same, so a stream whose
  // frames start off the slots' starts is not tossed between them.
  const double slots = static_cast<double>(at - slotTime(m_slot)) / m_slotUnits;
  const double step = m_step > 0 ? std::min(static_cast<double>(m_step), m_slotUnits) : m_slotUnits;
  const double early = -0.5 * step / m_slotUnits;
  const bool follows = slots > early && slots < 1.0;
  // The converter still holds the picture shown last; the frame may have to
  // stand in for what comes before it.
  if (!follows && !m_before && m_slot > 0) m_before = copyOf(m_picture);
  if (!m_converter->convert(sample)) return dsl::S_OK;
  if (deinterlace()) m_deinterlacer.deinterlace(m_picture, m_pictureLines, m_frameWidth, m_frameHeight);
  VideoSample* video = copyOf(m_picture);
  if (!follows) {
    m_held = video;
    m_heldAt = at;
    m_heldStep = stepBefore;
    m_heldEarly = slots <= early;
    // After a loss its time needs no frame after it to confirm it.
    if (sample->IsDiscontinuity()) settleHeld(at + stepBefore);
    return dsl::S_OK;
  }
  if (deliverAtSlot(video)) releaseBefore();
  return dsl::S_OK;
}

void DirectShowVideoSource::settleHeld(int64_t nextAt) {
  VideoSample* held = m_held;
  m_held = nullptr;
  const int64_t step = nextAt - m_heldAt;
  // Both are positive: their difference cannot overflow where their sum could.
  const bool confirmed = step > 0 && step - m_heldStep <= m_heldStep / 2;
  const double slots = static_cast<double>(m_heldAt - slotTime(m_slot)) / m_slotUnits;
  const double most = kMaxGapSeconds * 10000000.0 / m_slotUnits;
  const double overlap = kMaxOverlapSeconds * 10000000.0 / m_slotUnits;
  if (confirmed && slots <= most && slots >= -overlap) {
    if (m_heldEarly) {
      // Its slot is filled already; the picture shown last stays what it was.
      m_factory->recycle(held);
      return;
    }
    const VideoSample* shown = m_before ? m_before : held;
    for (int64_t missing = static_cast<int64_t>(std::floor(slots)); missing > 0 && !pastClipEnd(); --missing)
      deliverAtSlot(copyOf(shown->planes()));
  } else if (confirmed) {
    m_shift += slotTime(m_slot) - m_heldAt;
  }
  if (deliverAtSlot(held)) releaseBefore();
}

void DirectShowVideoSource::flushHeld() {
  if (m_held) {
    VideoSample* held = m_held;
    m_held = nullptr;
    // An early last frame adds nothing: the slot it belongs to is filled; nor
    // does one whose slot lies past the clip end.
    if (m_heldEarly || pastClipEnd()) {
      m_factory->recycle(held);
    } else {
      m_pending = held;
      sendAtSlot(held);
    }
  }
  releaseBefore();
}

bool DirectShowVideoSource::deliverAtSlot(VideoSample* sample) {
  if (pastClipEnd()) {
    m_factory->recycle(sample);
    EndOfStream();
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(m_endLock);
    m_pending = sample;
  }
  sendAtSlot(sample);
  return true;
}

bool DirectShowVideoSource::pastClipEnd() const {
  if (!m_clipCheck.load() || clipEnd() < 0.0) return false;
  // As a frame that starts at the end still belongs to the window.
  return static_cast<double>(slotTime(m_slot)) > (clipEnd() - clipStart()) * 10000000.0;
}

void DirectShowVideoSource::sendAtSlot(VideoSample* sample) {
  const int64_t from = slotTime(m_slot);
  const int64_t to = slotTime(m_slot + 1);
  ++m_slot;
  sample->setTimes(from, to);
  setLastSampleTime(to);
  deliver(sample);
  if (!hasConsumers()) m_factory->recycle(sample);
}

VideoSample* DirectShowVideoSource::copyOf(const uint8_t* const* planes) {
  const uint8_t* source[VideoSample::kPlaneCount] = {planes[0], planes[1], planes[2], planes[3]};
  m_factory->waitForFreeSample();
  return m_factory->getSample(source, true);
}

void DirectShowVideoSource::releaseBefore() {
  if (m_before) m_factory->recycle(m_before);
  m_before = nullptr;
}

int64_t DirectShowVideoSource::slotTime(int64_t slot) const {
  return std::llround(static_cast<double>(slot) * m_slotUnits);
}

dsl::HRESULT DirectShowVideoSource::EndOfStream() {
  {
    std::lock_guard<std::mutex> guard(m_endLock);
    if (!m_endDelivered) {
      m_endDelivered = true;
      flushHeld();
      if (m_pending) {
        // The frame goes out once more, flagged, once every encoder is done
        // with it: its flag must not change under an encoder still reading it.
        m_pending->waitReleased();
        m_pending->setLast(true);
        deliver(m_pending);
      }
      broadcastEnd();
    }
  }
  return dsl::BaseRenderer::EndOfStream();
}

dsl::HRESULT DirectShowVideoSource::ShouldDrawSampleNow(dsl::MediaSample*, dsl::REFERENCE_TIME*, dsl::REFERENCE_TIME*) {
  return dsl::S_OK;
}
