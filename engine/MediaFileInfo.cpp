/*
 * Probes one media file at construction through a detector, either given or created here, and
 * records whether it is readable, its audio and video properties, its duration, and how far a
 * filter graph can render it. saveSnapshot reuses the same detector to grab a video frame as a
 * JPEG. release drops the detector; after that, saveSnapshot returns false while the probed values
 * stay as they were.
 */
#include "engine/MediaFileInfo.h"

#include <cstdlib>
#include <vector>

#include "engine/FrameRateProbe.h"
#include "platform/FilterGraph.h"
#include "platform/JpegWriter.h"
#include "platform/MediaDet.h"
#include "platform/MediaType.h"

MediaFileInfo::MediaFileInfo(aeEngineContext* context, const std::string& path) : MediaFileInfo(context, path, nullptr) {}

MediaFileInfo::MediaFileInfo(aeEngineContext* context, const std::string& path,
                             std::unique_ptr<dsl::MediaDet> detector)
    : m_detector(detector ? std::move(detector) : dsl::MediaDet::Create()) {
  probe(context, path);
}

MediaFileInfo::~MediaFileInfo() = default;

void MediaFileInfo::release() { m_detector.reset(); }

bool MediaFileInfo::saveSnapshot(double seconds, int32_t width, int32_t height, const std::string& fileName) {
  if (!m_detector || !m_hasVideo) return false;
  // The first video stream: stream 0 when the file starts with video, else
  // the first video stream after the sound.
  long count = 0;
  if (dsl::Failed(m_detector->get_OutputStreams(&count))) return false;
  long video = -1;
  // The loop stops at the first video stream, but each probe moves the detector's current stream,
  // so the chosen stream is selected again below.
  for (long i = 0; i < count && video < 0; ++i) {
    dsl::Guid major;
    if (dsl::Succeeded(m_detector->put_CurrentStream(i)) && dsl::Succeeded(m_detector->get_StreamType(&major)) &&
        major == dsl::MEDIATYPE_Video)
      video = i;
  }
  if (video < 0 || dsl::Failed(m_detector->put_CurrentStream(video))) return false;

  // Negative or NaN times become 0, because NaN fails the "greater than 0" test; times past the
  // end clamp to m_duration, for example 500 with a duration of 120 becomes 120.
  if (!(seconds > 0.0)) seconds = 0.0;
  if (seconds > m_duration) seconds = m_duration;
  // A negative width or height asks for the probed frame size.
  if (width < 0) width = m_width;
  if (height < 0) height = m_height;
  long size = 0;
  // The first call with a null buffer only asks for the size; the second fills the buffer of that
  // size.
  if (dsl::Failed(m_detector->GetBitmapBits(seconds, &size, nullptr, width, height)) || size <= 0) return false;
  std::vector<char> bitmap(static_cast<std::size_t>(size));
  if (dsl::Failed(m_detector->GetBitmapBits(seconds, &size, bitmap.data(), width, height))) return false;
  return dsl::Succeeded(dsl::JpegWriter::WriteBitmap(bitmap.data(), size, fileName));
}

void MediaFileInfo::probe(aeEngineContext* context, const std::string& path) {
  if (!m_detector) return;
  long count = 0;
  if (dsl::Failed(m_detector->put_Filename(path)) || dsl::Failed(m_detector->get_OutputStreams(&count))) return;
  // A file with more than three streams is left invalid with nothing recorded.
  if (count > 3) return;
  m_valid = true;

  double audioLength = 0.0;
  double videoLength = 0.0;
  for (long i = 0; i < count; ++i) {
    if (dsl::Failed(m_detector->put_CurrentStream(i))) continue;
    double length = -1.0;
    // A length that cannot be read counts as -1.
    if (dsl::Failed(m_detector->get_StreamLength(&length))) length = -1.0;
    dsl::MediaType type;
    if (dsl::Failed(m_detector->get_StreamMediaType(&type))) continue;

    dsl::WaveFormatEx wave;
    dsl::VideoInfoHeader video;
    if (type.waveFormat(&wave)) {
      // The kind of the first recognised stream is kept (0 for audio, 1 for video) and passed to
      // FrameRateProbe; with several streams of one kind, the last one's values win.
      if (m_firstStreamKind == -1) m_firstStreamKind = 0;
      m_hasAudio = true;
      m_channels = wave.nChannels;
      m_sampleRate = static_cast<int32_t>(wave.nSamplesPerSec);
      audioLength = length;
    } else if (type.videoInfo(&video)) {
      if (m_firstStreamKind == -1) m_firstStreamKind = 1;
      m_hasVideo = true;
      videoLength = length;
      double rate = 0.0;
      (void)m_detector->get_FrameRate(&rate);
      // A missing or non-positive rate from the detector falls back to FrameRateProbe.
      if (!(rate > 0.0)) rate = FrameRateProbe(context, path, 1000, m_firstStreamKind).frameRate();
      m_frameRate = rate;
      m_width = video.rcSource.right;
      m_height = video.rcSource.bottom;
      // When the source rectangle is empty, the size comes from the bitmap header instead.
      if (m_width == 0 && m_height == 0) {
        m_width = video.bmiHeader.biWidth;
        // A top-down bitmap has the same height as a bottom-up one.
        m_height = std::abs(video.bmiHeader.biHeight);
      }
    }
  }
  // The longer of the last audio and video lengths, for example video 10.0 and audio 10.4 give
  // 10.4.
  m_duration = videoLength >= audioLength ? videoLength : audioLength;

  dsl::FilterGraph graph;
  const dsl::HRESULT hr = graph.RenderFile(path);
  // The three flags exclude each other; any other result from RenderFile leaves all three false.
  if (hr == dsl::S_OK)
    m_renderable = true;
  else if (hr == dsl::VFW_S_AUDIO_NOT_RENDERED)
    m_audioNotRendered = true;
  else if (hr == dsl::VFW_S_VIDEO_NOT_RENDERED)
    m_videoNotRendered = true;
}
