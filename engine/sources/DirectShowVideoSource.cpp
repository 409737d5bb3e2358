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
  m_slots.reset(frameRate(), window().start <= 0);
  broadcastFormat(m_formatWidth, m_formatHeight, frameRate(), cropTop(), cropBottom(), cropLeft(), cropRight());
  broadcastStart();
  return dsl::S_OK;
}

dsl::HRESULT DirectShowVideoSource::DoRenderSample(dsl::MediaSample* sample) {
  dsl::REFERENCE_TIME start = 0, stop = 0;
  sample->GetTime(&start, &stop);
  // A hold over is no frame: only the timeline has slots to hold it on.
  if (sample->IsHoldOver()) {
    if (m_timeline.load() && !m_counting.load() && m_converter && m_factory) holdOver(sample, stop);
    return dsl::S_OK;
  }
  if (m_counting.load()) {
    // The rate the stream's own stamps show, not the one its frames were
    // placed at.
    (void)sample->GetMediaTime(&start, &stop);
    if (m_frameCount.load() == 0.0) m_firstCountedTime.store(start);
    m_frameCount.store(m_frameCount.load() + 1.0);
    m_lastCountedTime.store(stop);
    return dsl::S_OK;
  }
  if (m_clipCheck.load()) {
    const dsl::SourceClock::InWindow place = dsl::SourceClock::Place(start, window());
    // The timeline judges the end by its slots, once a frame's time is known.
    if (place == dsl::SourceClock::InWindow::kBefore) return dsl::S_OK;
    if (place == dsl::SourceClock::InWindow::kAfter && !m_timeline.load()) {
      EndOfStream();
      return dsl::S_OK;
    }
  }
  if (!m_converter || !m_factory) return dsl::S_OK;
  if (m_timeline.load()) return renderOnTimeline(sample, start);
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

int64_t DirectShowVideoSource::timelineOrigin() const { return m_clipCheck.load() ? window().start : 0; }

void DirectShowVideoSource::holdOver(dsl::MediaSample* sample, int64_t until) {
  const int64_t at = until - timelineOrigin();
  int64_t repeats = m_slots.repeatsBefore(at);
  if (repeats <= 0) return;
  // Nothing shown yet: the picture stands in for what comes before it, as it
  // does when it comes late (renderOnTimeline).
  if (m_slots.filled() == 0) {
    if (sample->GetActualDataLength() <= 0 || !m_converter->convert(sample)) return;
    if (deinterlace()) m_deinterlacer.deinterlace(m_picture, m_pictureLines, m_frameWidth, m_frameHeight);
  }
  for (; repeats > 0; --repeats)
    if (!deliverAtSlot(copyOf(m_picture))) return;
}

dsl::HRESULT DirectShowVideoSource::renderOnTimeline(dsl::MediaSample* sample, int64_t start) {
  const dsl::SourceClock::Slots::Place place = m_slots.place(start - timelineOrigin());
  if (place.drop) return dsl::S_OK;
  // The converter still holds the picture shown last: it is held over the
  // hole. At the very start the frame itself stands in for what came before.
  const bool first = m_slots.filled() == 0;
  if (!first)
    for (int64_t missing = place.repeats; missing > 0; --missing)
      if (!deliverAtSlot(copyOf(m_picture))) return dsl::S_OK;
  if (!m_converter->convert(sample)) return dsl::S_OK;
  if (deinterlace()) m_deinterlacer.deinterlace(m_picture, m_pictureLines, m_frameWidth, m_frameHeight);
  if (first)
    for (int64_t missing = place.repeats; missing > 0; --missing)
      if (!deliverAtSlot(copyOf(m_picture))) return dsl::S_OK;
  deliverAtSlot(copyOf(m_picture));
  return dsl::S_OK;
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
  return m_clipCheck.load() && window().hasEnd() && m_slots.pastEnd(window().end - window().start);
}

void DirectShowVideoSource::sendAtSlot(VideoSample* sample) {
  sample->setTimes(m_slots.slotStart(), m_slots.slotEnd());
  m_slots.next();
  setLastSampleTime(sample->stopTime());
  deliver(sample);
  if (!hasConsumers()) m_factory->recycle(sample);
}

VideoSample* DirectShowVideoSource::copyOf(const uint8_t* const* planes) {
  const uint8_t* source[VideoSample::kPlaneCount] = {planes[0], planes[1], planes[2], planes[3]};
  m_factory->waitForFreeSample();
  return m_factory->getSample(source, true);
}

dsl::HRESULT DirectShowVideoSource::EndOfStream() {
  {
    std::lock_guard<std::mutex> guard(m_endLock);
    if (!m_endDelivered) {
      m_endDelivered = true;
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
