#include "engine/sources/DirectShowFileSource.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/sources/DirectShowAudioSource.h"
#include "engine/sources/DirectShowVideoSource.h"
#include "engine/sources/FrameRateProbe.h"
#include "engine/sources/SourceLimits.h"
#include "frameWellCommon/SystemErrorText.h"
#include "platform/MediaType.h"
#include "platform/decoding/AvInput.h"
#include "platform/decoding/MediaDet.h"
#include "platform/decoding/SourceClock.h"
#include "platform/decoding/SourceFilter.h"
#include "platform/graph/CaptureGraphBuilder.h"
#include "platform/graph/FilterGraph.h"
#include "platform/graph/NullRenderer.h"

DirectShowFileSource::DirectShowFileSource(aeEngineContext* context, const std::string& path)
    : DirectShowFileSource(context, path, nullptr) {}

DirectShowFileSource::DirectShowFileSource(aeEngineContext* context, const std::string& path,
                                           std::unique_ptr<dsl::MediaDet> detector)
    : aeAbstractDirectShowAVSource(context), m_detector(std::move(detector)), m_path(path) {
  m_runWithoutClock = true;
  createVideoRenderer();
  createAudioRenderer();
}

Status DirectShowFileSource::open() {
  if (m_opened) return Status::Error("The source file \"" + m_path + "\" is open already.");
  m_opened = true;
  if (!m_detector) m_detector = dsl::MediaDet::Create();
  probe(m_detector.get());
  if (m_detector) m_probedInput = m_detector->takeInput();
  m_detector.reset();
  // The renderers take what the probe found.
  m_videoRenderer->setFrameRate(m_frameRate);
  if (m_clipInRenderers) {
    m_videoRenderer->enableClipCheck();
    m_audioRenderer->enableClipCheck();
  }
  return m_openProblem.empty() ? Status::Ok() : Status::Error(m_openProblem);
}

DirectShowFileSource::~DirectShowFileSource() = default;

double DirectShowFileSource::measuredFrameRate() {
  return FrameRateProbe::Measure(m_context, m_path, 1000, m_firstStreamKind);
}

std::string DirectShowFileSource::blackVideoRefusal(const std::string& path) {
  return "The audio-only file \"" + path + "\" cannot be used: it is not the audio-only data file.";
}

bool DirectShowFileSource::validClipWindow(double start, double end) {
  if (!std::isfinite(start) || !std::isfinite(end) || start < 0.0 || end < 0.0) return false;
  return !(start >= end && end != 0.0);
}

void DirectShowFileSource::probe(dsl::MediaDet* detector) {
  m_audioLength = -1.0;
  m_videoLength = -1.0;
  m_hasAudioStream = false;
  m_hasVideoStream = false;
  m_blackVideo = false;

  long count = 0;
  const dsl::HRESULT opened = detector ? detector->put_Filename(m_path) : dsl::E_FAIL;
  const std::string named = "The source file \"" + m_path + "\"";
  if (opened == dsl::E_NOT_REGULAR_FILE) {
    m_openProblem = NotRegularFileText(named) + ".";
  } else if (dsl::Failed(opened) || dsl::Failed(detector->get_OutputStreams(&count))) {
    m_openProblem = dsl::NotMediaFileText(named, detector ? detector->openProblem() : std::string());
    count = 0;
  }
  // Only the first stream of each kind is rendered, so only its length and
  // rate count: another video's rate would time this one's frames.
  for (long i = 0; i < count; ++i) {
    dsl::Guid major;
    if (dsl::Failed(detector->put_CurrentStream(i)) || dsl::Failed(detector->get_StreamType(&major))) continue;
    const bool audio = major == dsl::MEDIATYPE_Audio;
    if (audio ? m_hasAudioStream : m_hasVideoStream) continue;
    double length = -1.0;
    dsl::MediaType type;
    if (dsl::Failed(detector->get_StreamMediaType(&type))) type = dsl::MediaType();
    const int32_t number = static_cast<int32_t>(i) + 1;
    if (audio) {
      if (m_firstStreamKind == -1) m_firstStreamKind = 0;
      m_hasAudioStream = true;
      m_audioStreamNumber = number;
      m_audioLength = dsl::Succeeded(detector->get_StreamLength(&length)) ? length : -1.0;
      m_audioMeasured = m_audioLength >= 0.0 && detector->streamLengthMeasured();
      dsl::WaveFormatEx wave;
      const std::string problem =
          type.waveFormat(&wave) ? SourceLimits::soundProblem(wave.nChannels, static_cast<int32_t>(wave.nSamplesPerSec))
                                 : std::string("cannot be decoded");
      if (!problem.empty()) m_audioProblem = SourceLimits::refusal(m_path, false, number, problem);
      continue;
    }
    if (m_firstStreamKind == -1) m_firstStreamKind = 1;
    m_hasVideoStream = true;
    m_videoLength = dsl::Succeeded(detector->get_StreamLength(&length)) ? length : -1.0;
    m_videoMeasured = m_videoLength >= 0.0 && detector->streamLengthMeasured();
    dsl::VideoInfoHeader picture;
    std::string problem = type.videoInfo(&picture)
                              ? SourceLimits::pictureProblem(picture.rcSource.right, picture.rcSource.bottom)
                              : std::string("cannot be decoded");
    double stated = 0.0;
    const dsl::HRESULT hr = detector->get_FrameRate(&stated);
    if (hr == dsl::S_FALSE) m_clipInRenderers = true;
    if (hr != dsl::S_OK) stated = 0.0;
    // A stated rate the encoder takes is used as it is (50, 60 and 240 frames
    // per second are real rates); any other is measured from the stream's own
    // time stamps, and a stream that has no encodable rate is refused.
    double measured = 0.0;
    const double rate = problem.empty() ? SourceLimits::chooseFrameRate(
                                              stated, [this] { return measuredFrameRate(); }, &measured)
                                        : 0.0;
    if (problem.empty() && rate <= 0.0) problem = SourceLimits::frameRateProblem(stated, measured);
    if (!problem.empty()) m_videoProblem = SourceLimits::refusal(m_path, true, number, problem);
    // A refused video is never encoded; the renderer still wants a rate.
    m_frameRate = rate > 0.0 ? rate : dsl::SourceClock::kDefaultFrameRate;
  }

  // A single picture is a still, shown for as long as the sound lasts: it
  // ends no window.
  const bool still = m_videoMeasured && m_videoLength <= dsl::SourceClock::kStillFrames / m_frameRate;
  m_probedClipEnd = SourceLimits::defaultClipEnd(still ? -1.0 : m_videoLength, m_videoMeasured, m_audioLength,
                                                 m_audioMeasured, SourceLimits::fileSize(m_path));
  m_clipEnd.store(m_probedClipEnd);
  if (!m_hasVideoStream) m_frameRate = dsl::SourceClock::kDefaultFrameRate;
}

std::string DirectShowFileSource::refusal() const {
  if (!m_opened) return "The source file \"" + m_path + "\" has not been opened.";
  if (!m_openProblem.empty()) return m_openProblem;
  // Any other file would be read as media, and its own picture used for as
  // long as it lasts.
  if (m_blackVideo && !dsl::SourceFilter::IsBlackVideoPath(m_blackVideoPath))
    return blackVideoRefusal(m_blackVideoPath);
  if (!m_audioProblem.empty()) return m_audioProblem;
  // An audio-only job takes its pictures from the black video, so the file's
  // own video may be anything.
  if (!m_blackVideo && !m_videoProblem.empty()) return m_videoProblem;
  // Black video is endless: without an end it would never stop.
  if (m_blackVideo && m_hasAudioStream && m_clipEnd.load() < 0.0)
    return SourceLimits::refusal(m_path, false, m_audioStreamNumber, "has no length that can be believed");
  // Less than one frame of the source is nothing to encode. Where every
  // stream's end was measured, a window past it is known to hold nothing
  // before anything is read; elsewhere the run finds out (emptyWindow).
  const bool soundOnly = m_blackVideo || !m_hasVideoStream;
  const std::string empty =
      SourceLimits::emptyWindowReason(m_window, measuredEnd(), soundOnly ? 0.0 : m_frameRate, soundOnly);
  return empty.empty() ? "" : emptyWindowText(empty);
}

double DirectShowFileSource::measuredEnd() const {
  double end = -1.0;
  // The file's own streams: an audio-only job's picture is the black video's.
  if (m_hasVideoStream && !m_blackVideo) {
    if (!m_videoMeasured) return -1.0;
    end = std::max(end, m_videoLength);
  }
  if (m_hasAudioStream) {
    if (!m_audioMeasured) return -1.0;
    end = std::max(end, m_audioLength);
  }
  return end;
}

std::string DirectShowFileSource::emptyWindowText(const std::string& why) const {
  return "The clip window from " + SourceLimits::seconds(dsl::SourceClock::ToSeconds(m_window.start)) + " to " +
         (m_window.hasEnd() ? SourceLimits::seconds(dsl::SourceClock::ToSeconds(m_window.end))
                            : std::string("the end")) +
         " holds nothing of the source file \"" + m_path + "\"" + (why.empty() ? "" : ": " + why) + ".";
}

void DirectShowFileSource::createVideoRenderer() {
  m_videoRenderer = std::make_unique<DirectShowVideoSource>(m_context);
  m_videoRenderer->setFrameRate(m_frameRate);
  // Frames are timed by their time stamps, on the slots of the rate the
  // encoders are told.
  m_videoRenderer->enableTimeline();
  m_videoRenderer->setWindow(m_window);
}

void DirectShowFileSource::createAudioRenderer() {
  m_audioRenderer = std::make_unique<DirectShowAudioSource>(m_context);
  m_audioRenderer->setWindow(m_window);
}

void DirectShowFileSource::setBlackVideoFile(const std::string& path) {
  m_blackVideoPath = path;
  m_blackVideo = true;
  // The black video comes at its own rate, whatever the file's own video has.
  if (m_videoRenderer) m_videoRenderer->setFrameRate(dsl::SourceClock::kDefaultFrameRate);
}

void DirectShowFileSource::setWindow(const dsl::ClipWindow& window) {
  m_window = window;
  // An end beyond the media would overstate the length and the progress.
  if (window.hasEnd()) {
    const double end = dsl::SourceClock::ToSeconds(window.end);
    m_clipEnd.store(m_probedClipEnd > 0.0 ? std::min(end, m_probedClipEnd) : end);
  }
  if (m_videoRenderer) m_videoRenderer->setWindow(window);
  if (m_audioRenderer) m_audioRenderer->setWindow(window);
}

void DirectShowFileSource::prepareGraph() {
  if (!m_videoRenderer && !m_audioRenderer) return;
  m_graphPrepared = true;
  createGraph();
  buildGraph();
  if (m_runWithoutClock) m_graph->SetSyncSource(nullptr);
  applyClip();
}

void DirectShowFileSource::buildGraph() {
  dsl::BaseFilter* source = nullptr;
  if (dsl::Failed(m_graph->AddSourceFilter(std::move(m_probedInput), m_path, "Source", &source))) source = nullptr;
  auto addBlack = [&]() {
    dsl::BaseFilter* black = nullptr;
    if (dsl::Failed(m_graph->AddSourceFilter(m_blackVideoPath, "Black Source", &black))) black = nullptr;
    return black;
  };
  auto render = [&](dsl::BaseFilter* upstream, dsl::BaseRenderer* renderer, const char* name) {
    if (renderer) addAndRender(upstream, renderer, name);
  };

  // A refused source renders nothing: its renderers start and end at once, and
  // its status tells why.
  if (m_firstStreamKind == 1 && refusal().empty()) {
    if (m_blackVideo) {
      // The file's own video goes nowhere.
      auto null = std::make_unique<dsl::NullRenderer>();
      dsl::BaseFilter* sink = null.get();
      if (dsl::Succeeded(m_graph->AddFilter(std::move(null), "Null Renderer")) && source)
        (void)m_builder->RenderStream(nullptr, nullptr, source, nullptr, sink);
      render(addBlack(), m_videoRenderer.get(), "Video Source");
      render(source, m_audioRenderer.get(), "Audio Source");
    } else {
      render(source, m_videoRenderer.get(), "Video Source");
      render(source, m_audioRenderer.get(), "Audio Source");
    }
  } else if (m_firstStreamKind == 0 && refusal().empty()) {
    render(source, m_audioRenderer.get(), "Audio Source");
    render(m_blackVideo ? addBlack() : source, m_videoRenderer.get(), "Video Source");
  } else {
    // Nothing to render. The renderers still join the graph, unconnected, so
    // that their encoders see a start and an end rather than wait forever.
    render(nullptr, m_videoRenderer.get(), "Video Source");
    render(nullptr, m_audioRenderer.get(), "Audio Source");
  }
}

// An end the user asked for ends every stream there. Without one, every
// stream is read to its own end; the first to end ends the others (the graph's
// pace).
void DirectShowFileSource::applyClip() {
  if (!refusal().empty()) return;
  // The renderers cut the window themselves, and the graph reads everything.
  if (m_clipInRenderers) return;
  (void)m_graph->SetWindow(m_window);
}

void DirectShowFileSource::run() {
  std::lock_guard<std::mutex> guard(m_controlLock);
  if (!m_stopRequested.load()) runOnce();
  m_settled.set();
}

void DirectShowFileSource::stop() {
  std::lock_guard<std::mutex> guard(m_controlLock);
  m_stopRequested.store(true);
  // The graph's stop joins the streaming threads, so the ends below never race
  // a sample still being rendered.
  stopGraph();
  if (m_videoRenderer) m_videoRenderer->EndOfStream();
  if (m_audioRenderer) m_audioRenderer->EndOfStream();
  m_settled.set();
  m_stopFinished.set();
}

bool DirectShowFileSource::waitUntil(aeEvent& event, int64_t milliseconds,
                                     const std::chrono::steady_clock::time_point& deadline) {
  if (milliseconds < 0) {
    event.wait();
    return true;
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return event.waitFor(std::max<int64_t>(0, left.count()));
}

bool DirectShowFileSource::waitForCompletionFor(int64_t milliseconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<int64_t>(0, milliseconds));
  if (!waitUntil(m_settled, milliseconds, deadline)) return false;
  if (!m_stopRequested.load()) {
    int64_t left = -1;
    if (milliseconds >= 0) {
      left = std::max<int64_t>(
          0,
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    }
    if (!aeAbstractDirectShowAVSource::waitForCompletion(left)) return false;
    if (!m_stopRequested.load()) return true;
  }
  // Stopped: complete once the stop has ended every stream.
  return waitUntil(m_stopFinished, milliseconds, deadline);
}

void DirectShowFileSource::waitForCompletion() { waitForCompletionFor(-1); }

int32_t DirectShowFileSource::progressPercent() {
  int64_t t = 0;
  if (m_videoRenderer) t = std::max<int64_t>(t, m_videoRenderer->lastCountedTime());
  if (m_audioRenderer) t = std::max<int64_t>(t, m_audioRenderer->refusedSampleTime());
  const double start = dsl::SourceClock::ToSeconds(m_window.start);
  const double window = m_clipEnd.load() - start;
  if (!(window > 0.0)) return 0;
  const double percent = (static_cast<double>(t) * 0.0001 * 0.001 - start) * 100.0 / window;
  if (!(percent > std::numeric_limits<int32_t>::min()) || !(percent < std::numeric_limits<int32_t>::max())) return 0;
  return static_cast<int32_t>(percent);
}

double DirectShowFileSource::duration() {
  const double start = dsl::SourceClock::ToSeconds(m_window.start);
  const double claimed = m_clipEnd.load() - start;
  double reached = 0.0;
  if (m_videoRenderer) reached = dsl::SourceClock::ToSeconds(m_videoRenderer->lastSampleTime());
  if (m_audioRenderer) {
    double sound = dsl::SourceClock::ToSeconds(m_audioRenderer->lastSampleTime());
    // Cut by the renderer, sound keeps the file's own times.
    if (m_clipInRenderers) sound -= start;
    reached = std::max(reached, sound);
  }
  // Before the streams ran, the probe's length is all there is.
  if (!(reached > 0.0)) return claimed;
  return dsl::SourceClock::Length(m_clipEnd.load() >= 0.0 ? claimed : -1.0, reached);
}
VideoSampleDistributor* DirectShowFileSource::videoDistributor() {
  return aeAbstractDirectShowAVSource::videoDistributor();
}
bool DirectShowFileSource::hasVideo() { return hasVideoRenderer(); }
AudioSampleDistributor* DirectShowFileSource::audioDistributor() {
  return aeAbstractDirectShowAVSource::audioDistributor();
}
bool DirectShowFileSource::hasAudio() { return hasAudioRenderer(); }
int32_t DirectShowFileSource::defaultVideoRatePolicy() { return 0; }
int32_t DirectShowFileSource::defaultAudioGapPolicy() { return 0; }

double DirectShowFileSource::currentPosition() {
  std::lock_guard<std::mutex> guard(m_controlLock);
  dsl::REFERENCE_TIME position = 0;
  if (m_graph) (void)m_graph->GetCurrentPosition(&position);
  return static_cast<double>(position);
}

Status DirectShowFileSource::status() {
  const std::string refused = refusal();
  if (!refused.empty()) return Status::Error(refused);
  const std::string failure = graphFailure();
  if (!failure.empty())
    return Status::Error("The source file \"" + m_path + "\" could not be read to its end: " + failure + ".");
  const std::string empty = emptyWindow();
  if (!empty.empty()) return Status::Error(empty);
  return Status::Ok();
}

std::string DirectShowFileSource::emptyWindow() const {
  if (m_stopRequested.load()) return "";
  // A stream of which nothing at all was read (a track that holds no
  // samples) is no stream: the job says so as it does for a file without
  // one, whatever the container, rather than finish with it empty.
  const auto nothingOf = [](const dsl::BaseRenderer* renderer, int64_t delivered) {
    return renderer && renderer->streamRead() == dsl::BaseRenderer::kNothingRead && delivered <= 0;
  };
  if (m_hasVideoStream && !m_blackVideo && nothingOf(m_videoRenderer.get(), m_videoRenderer->lastSampleTime()))
    return "The source file \"" + m_path + "\" has no video.";
  if (m_hasAudioStream && nothingOf(m_audioRenderer.get(), m_audioRenderer->lastSampleTime()))
    return "The source file \"" + m_path + "\" has no sound.";
  if (m_window.start <= 0) return "";
  // The file's own streams: an audio-only job's picture is the black video's.
  std::vector<std::pair<const dsl::BaseRenderer*, int64_t>> streams;
  if (m_hasVideoStream && !m_blackVideo && m_videoRenderer)
    streams.emplace_back(m_videoRenderer.get(), m_videoRenderer->lastSampleTime());
  if (m_hasAudioStream && m_audioRenderer)
    streams.emplace_back(m_audioRenderer.get(), m_audioRenderer->lastSampleTime());
  if (streams.empty()) return "";
  dsl::REFERENCE_TIME reached = dsl::BaseRenderer::kNothingRead;
  for (const auto& [renderer, delivered] : streams) {
    // Read to its end, and nothing of it delivered.
    const dsl::REFERENCE_TIME read = renderer->streamRead();
    if (read == dsl::BaseRenderer::kNotTold || delivered > 0) return "";
    // The source ends where the first of its streams ended.
    if (read >= 0) reached = reached < 0 ? read : std::min(reached, read);
  }
  // Where nothing was read at all, a claim that ends before the window is
  // still worth telling.
  double end = reached >= 0 ? dsl::SourceClock::ToSeconds(reached) : -1.0;
  if (end < 0.0 && m_probedClipEnd >= 0.0 && m_probedClipEnd <= dsl::SourceClock::ToSeconds(m_window.start))
    end = m_probedClipEnd;
  return emptyWindowText(end >= 0.0 ? SourceLimits::endsAt(end) : std::string());
}

double DirectShowFileSource::clipEnd() { return m_clipEnd.load(); }
double DirectShowFileSource::clipStart() { return dsl::SourceClock::ToSeconds(m_window.start); }
bool DirectShowFileSource::hasVideoStream() { return m_hasVideoStream; }
bool DirectShowFileSource::hasAudioStream() { return m_hasAudioStream; }
std::string DirectShowFileSource::filePath() { return m_path; }
bool DirectShowFileSource::runsWithoutClock() { return m_runWithoutClock; }
void DirectShowFileSource::setRunWithoutClock(bool withoutClock) { m_runWithoutClock = withoutClock; }
