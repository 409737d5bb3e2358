/*
 * The constructor picks a detector and runs probe once, after which every answer is a plain field.
 * probe opens the path and stops early for a file that is not regular, does not open or has more
 * than three streams. It then walks the streams, checking the first of each kind against
 * SourceLimits. Lengths that fit the file size give the duration, and rendering the file in a
 * local graph decides what renders. saveSnapshot reuses the detector until release drops it.
 */
#include "engine/sources/MediaFileInfo.h"

#include <cstdlib>
#include <vector>

#include "engine/sources/FrameRateProbe.h"
#include "engine/sources/SourceLimits.h"
#include "frameWellCommon/SystemErrorText.h"
#include "platform/MediaType.h"
#include "platform/decoding/AvInput.h"
#include "platform/decoding/JpegWriter.h"
#include "platform/decoding/MediaDet.h"
#include "platform/graph/FilterGraph.h"

namespace {

constexpr std::size_t kConverterSlack = 64;

}  // namespace

MediaFileInfo::MediaFileInfo(aeEngineContext* context, const std::string& path)
    : MediaFileInfo(context, path, nullptr) {}

// A null detector is replaced by MediaDet::Create(); should that be null too, probe reports the
// file as not media.
MediaFileInfo::MediaFileInfo(aeEngineContext* context, const std::string& path, std::unique_ptr<dsl::MediaDet> detector)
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
  // The walk changes the current stream, so the stream found is selected again before the bitmap
  // is asked for.
  for (long i = 0; i < count && video < 0; ++i) {
    dsl::Guid major;
    if (dsl::Succeeded(m_detector->put_CurrentStream(i)) && dsl::Succeeded(m_detector->get_StreamType(&major)) &&
        major == dsl::MEDIATYPE_Video)
      video = i;
  }
  if (video < 0 || dsl::Failed(m_detector->put_CurrentStream(video))) return false;

  // Written as a negation so that NaN, like a negative time, becomes 0; with a duration of 0 every
  // time clamps to 0.
  if (!(seconds > 0.0)) seconds = 0.0;
  if (seconds > m_duration) seconds = m_duration;
  if (width < 0) width = m_width;
  if (height < 0) height = m_height;
  long size = 0;
  // The call without a buffer only reports the size in bytes; the second call fills the buffer,
  // and the writer gets the size that call leaves.
  if (dsl::Failed(m_detector->GetBitmapBits(seconds, &size, nullptr, width, height)) || size <= 0) return false;
  // The JPEG writer's converter reads the rows in whole vector registers, past
  // the end of the last one: the bitmap has room, defined, for what it reads.
  std::vector<char> bitmap(static_cast<std::size_t>(size) + kConverterSlack);
  if (dsl::Failed(m_detector->GetBitmapBits(seconds, &size, bitmap.data(), width, height))) return false;
  return dsl::Succeeded(dsl::JpegWriter::WriteBitmap(bitmap.data(), size, fileName));
}

void MediaFileInfo::probe(aeEngineContext* context, const std::string& path) {
  const std::string named = "The source file \"" + path + "\"";
  if (!m_detector) {
    m_openProblem = dsl::NotMediaFileText(named, "");
    return;
  }
  long count = 0;
  const dsl::HRESULT opened = m_detector->put_Filename(path);
  // The reason is both the refusal and the open problem; m_valid stays false.
  if (opened == dsl::E_NOT_REGULAR_FILE) {
    m_refusal = NotRegularFileText(named) + ".";
    m_openProblem = m_refusal;
    return;
  }
  if (dsl::Failed(opened) || dsl::Failed(m_detector->get_OutputStreams(&count))) {
    m_openProblem = dsl::NotMediaFileText(named, m_detector->openProblem());
    return;
  }
  if (count > 3) {
    m_openProblem =
        named + " has " + std::to_string(count) + " sound and video streams, more than the 3 a source may have.";
    return;
  }
  // Valid from here on even with no streams: a count of 0 leaves both kinds absent and sets only
  // the no-sound and no-video problems.
  m_valid = true;

  // Only the first stream of each kind is encoded, so only it is described.
  std::string audioProblem;
  std::string videoProblem;
  // The first stream of each kind, as the file source takes it, decodable or not.
  int32_t firstAudio = 0;
  int32_t firstVideo = 0;
  double audioLength = 0.0;
  double videoLength = 0.0;
  bool audioMeasured = false;
  bool videoMeasured = false;
  // firstAudio and firstVideo number the first stream of each major type from 1, readable or not;
  // the answers come from the first stream whose format parses. Unreadable audio at stream 1 and
  // readable audio at stream 2 give firstAudio 1, with its problem, and stream 2's channels.
  for (long i = 0; i < count; ++i) {
    if (dsl::Failed(m_detector->put_CurrentStream(i))) continue;
    double length = -1.0;
    // A failed length becomes -1, so it is neither measured nor accepted by lengthFitsFile.
    if (dsl::Failed(m_detector->get_StreamLength(&length))) length = -1.0;
    const bool measured = length >= 0.0 && m_detector->streamLengthMeasured();
    dsl::MediaType type;
    if (dsl::Failed(m_detector->get_StreamMediaType(&type))) continue;

    dsl::WaveFormatEx wave;
    dsl::VideoInfoHeader video;
    const int32_t number = static_cast<int32_t>(i) + 1;
    // A stream without a format is one no decoder reads.
    if (type.majortype == dsl::MEDIATYPE_Audio && firstAudio == 0) {
      firstAudio = number;
      if (!type.waveFormat(&wave)) m_soundProblem = SourceLimits::refusal(path, false, number, "cannot be decoded");
    } else if (type.majortype == dsl::MEDIATYPE_Video && firstVideo == 0) {
      firstVideo = number;
      if (!type.videoInfo(&video)) m_pictureProblem = SourceLimits::refusal(path, true, number, "cannot be decoded");
    }
    if (type.waveFormat(&wave) && !m_hasAudio) {
      // The kind of the first stream with a readable format, 0 for sound or 1 for video; it is
      // already set when the rate measurement below runs.
      if (m_firstStreamKind == -1) m_firstStreamKind = 0;
      m_hasAudio = true;
      m_channels = wave.nChannels;
      m_sampleRate = static_cast<int32_t>(wave.nSamplesPerSec);
      audioLength = length;
      audioMeasured = measured;
      const std::string problem = SourceLimits::soundProblem(m_channels, m_sampleRate);
      if (!problem.empty()) audioProblem = SourceLimits::refusal(path, false, number, problem);
    } else if (type.videoInfo(&video) && !m_hasVideo) {
      if (m_firstStreamKind == -1) m_firstStreamKind = 1;
      m_hasVideo = true;
      videoLength = length;
      videoMeasured = measured;
      m_width = video.rcSource.right;
      m_height = video.rcSource.bottom;
      // An empty source rectangle falls back to the bitmap header: biWidth 640 and biHeight -480
      // give 640 x 480.
      if (m_width == 0 && m_height == 0) {
        m_width = video.bmiHeader.biWidth;
        // A top-down bitmap has the same height as a bottom-up one.
        m_height = std::abs(video.bmiHeader.biHeight);
      }
      std::string problem = SourceLimits::pictureProblem(m_width, m_height);
      // The rate the file source encodes at, by the same rule.
      double stated = 0.0;
      if (m_detector->get_FrameRate(&stated) != dsl::S_OK) stated = 0.0;
      double measured = 0.0;
      // Only an acceptable size leads to a rate, so a refused size never runs the measurement and
      // m_frameRate stays 0.
      if (problem.empty()) {
        m_frameRate = SourceLimits::chooseFrameRate(
            stated, [&] { return FrameRateProbe::Measure(context, path, 1000, m_firstStreamKind); }, &measured);
        if (m_frameRate <= 0.0) problem = SourceLimits::frameRateProblem(stated, measured);
      }
      if (!problem.empty()) videoProblem = SourceLimits::refusal(path, true, number, problem);
    }
  }
  // A length that does not fit the file is a claim: it neither makes nor
  // hides the duration.
  const int64_t size = SourceLimits::fileSize(path);
  if (!SourceLimits::lengthFitsFile(audioLength, size)) audioLength = 0.0;
  if (!SourceLimits::lengthFitsFile(videoLength, size)) videoLength = 0.0;
  // Sound of 10.0 s and video of 9.96 s give 10.0; two rejected lengths give 0.
  m_duration = videoLength >= audioLength ? videoLength : audioLength;
  m_durationMeasured = m_duration > 0.0 && (!m_hasAudio || audioMeasured) && (!m_hasVideo || videoMeasured);

  dsl::FilterGraph graph;
  // Only these three results are told apart; a failure or any other code leaves all three flags
  // false.
  const dsl::HRESULT hr = graph.RenderFile(path);
  if (hr == dsl::S_OK)
    m_renderable = true;
  else if (hr == dsl::VFW_S_AUDIO_NOT_RENDERED)
    m_audioNotRendered = true;
  else if (hr == dsl::VFW_S_VIDEO_NOT_RENDERED)
    m_videoNotRendered = true;

  // A stream the encoders cannot take is one that cannot be rendered.
  if (!audioProblem.empty()) {
    m_audioNotRendered = true;
    m_renderable = false;
  }
  if (!videoProblem.empty()) {
    m_videoNotRendered = true;
    m_renderable = false;
  }
  // When both kinds are refused, the sound's reason is the one reported.
  m_refusal = !audioProblem.empty() ? audioProblem : videoProblem;

  const bool soundRendered = hr == dsl::S_OK || hr == dsl::VFW_S_VIDEO_NOT_RENDERED;
  const bool pictureRendered = hr == dsl::S_OK || hr == dsl::VFW_S_AUDIO_NOT_RENDERED;
  // Each problem keeps the first reason found: an undecodable first stream, then a limit the
  // encoders refuse, then no such stream, then a failed render.
  if (m_soundProblem.empty()) m_soundProblem = audioProblem;
  if (m_soundProblem.empty() && firstAudio == 0) m_soundProblem = named + " has no sound.";
  if (m_soundProblem.empty() && !soundRendered)
    m_soundProblem = named + " cannot be encoded: a sound stream cannot be decoded.";
  if (m_pictureProblem.empty()) m_pictureProblem = videoProblem;
  if (m_pictureProblem.empty() && firstVideo == 0) m_pictureProblem = named + " has no video.";
  if (m_pictureProblem.empty() && !pictureRendered)
    m_pictureProblem = named + " cannot be encoded: a video stream cannot be decoded.";
}
