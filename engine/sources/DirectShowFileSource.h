#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/runtime/aeEvent.h"
#include "engine/sources/aeAVFileSource.h"
#include "engine/sources/aeAbstractDirectShowAVSource.h"
#include "platform/decoding/SourceClock.h"

namespace dsl {
class AvInput;
class MediaDet;
}  // namespace dsl

// The input of every encoding job: one media file decoded through the media
// graph into the two renderers, whose distributors feed the encoders. The graph
// is platform/'s own, over FFmpeg; the class keeps the name of the design it was
// written to (ARCHITECTURE.md, "Names a newcomer meets").
//
// The constructor reads nothing: it makes both renderers, so hasVideo and
// hasAudio are always true. open() probes the file with the media detector
// (GUI thread), once, before anything else is asked of the source; a source
// not opened refuses to run (status). Only the first stream of each kind is
// used.
//
// Where the streams end. Every stream is read to its own end, or to the end
// the user asked for, and the file's streams keep one pace: each ends where the
// first of them really ended (platform/decoding/StreamPace), which is the design's rule
// (the clip ends at the shorter stream's end) on what the streams deliver. A
// still picture ends nothing; the black video of an audio-only job follows the
// sound. What the probe finds of the lengths (the file's claims, or where its
// index, last pages or tail show the packets end: platform/decoding/StreamEnds) is what
// clipEnd() answers, with the design's rule on it, and what the progress counts
// with and what refuses a window before the run; it never ends or pads a
// stream. duration() then tells what was delivered (SourceClock::Length). The
// probe's opened file is handed to the graph, so a job opens the file once for
// the probe and once for each stream it reads.
//
// The video is encoded at the rate the file states when the encoder takes it,
// else at the rate its time stamps show; either way its frames are placed by
// their time stamps (the video renderer's timeline), as the sound is by its
// branch. When the file states no frame rate, the renderers cut the clip
// window themselves instead of the graph seeking to it.
//
// Refusals: a file that is not a regular file or does not open, a sound or a
// video (unless black video replaces it) that cannot be decoded or whose
// format is outside what the encoders take, a black video that is not the
// audio-only data file (any other file would be read as media), and a clip
// window that is empty, reversed or not finite, or that holds less than one
// frame of the source (SourceLimits::emptyWindowReason): shorter than a frame,
// or, where every stream's end was measured, starting within a frame of the
// end. A refused source renders nothing (its encoders see a start and an end
// at once) and status() says why, naming the stream. A window that starts
// after 0 and of which no stream of the file delivered anything, once every
// one was read to its end, is a failure too, judged by what was decoded;
// status() then gives the end the streams reached.
//
// Threads: configuration before run on the application's thread; run on the
// worker thread, returning once the graph runs; stop from any thread at any
// time, also before run (a later run then does nothing); waitForCompletion from
// any number of threads: it returns once every stream has ended and the graph
// is stopped, or once a stop has ended every stream. The source has one lock,
// which orders run against stop.
class DirectShowFileSource : public aeAVFileSource, public aeAbstractDirectShowAVSource {
 public:
  DirectShowFileSource(aeEngineContext* context, const std::string& path);
  // The same with the detector to probe with (null: the one that reads files).
  DirectShowFileSource(aeEngineContext* context, const std::string& path, std::unique_ptr<dsl::MediaDet> detector);
  ~DirectShowFileSource() override;

  Status open() override;

  int32_t progressPercent() override;
  double duration() override;
  VideoSampleDistributor* videoDistributor() override;
  bool hasVideo() override;
  AudioSampleDistributor* audioDistributor() override;
  bool hasAudio() override;
  void run() override;
  void stop() override;
  void waitForCompletion() override;
  bool waitForCompletionFor(int64_t milliseconds) override;
  int32_t defaultVideoRatePolicy() override;
  int32_t defaultAudioGapPolicy() override;
  double currentPosition() override;
  double clipEnd() override;
  double clipStart() override;
  // An error naming the input once a stream could not be read or decoded to
  // its end, or once the clip window held nothing of it.
  Status status() override;

  bool hasVideoStream() override;
  bool hasAudioStream() override;
  std::string filePath() override;
  void setWindow(const dsl::ClipWindow& window) override;
  bool runsWithoutClock() override;
  void setRunWithoutClock(bool withoutClock) override;
  void setBlackVideoFile(const std::string& path) override;

  virtual void buildGraph();
  virtual void applyClip();
  void prepareGraph() override;

  // What the probe found: -1 none, 0 audio, 1 video.
  int32_t firstStreamKind() const { return m_firstStreamKind; }
  double frameRate() const { return m_frameRate; }
  double audioLength() const { return m_audioLength; }
  double videoLength() const { return m_videoLength; }
  bool clipsInRenderers() const { return m_clipInRenderers; }

  // Why `path`, given as the black video of an audio-only job, cannot serve:
  // it is not the audio-only data file.
  static std::string blackVideoRefusal(const std::string& path);

  // The window's own rule: start before end, unless the end is 0 (the end of
  // the media); both finite and not negative.
  static bool validClipWindow(double start, double end);

 private:
  void probe(dsl::MediaDet* detector);
  // Why the job cannot encode this source; "" when it can.
  std::string refusal() const;
  // Why the run gave nothing: "" unless a window starting after 0 held nothing
  // of any stream of the file, every one read to its end.
  std::string emptyWindow() const;
  // "The clip window from ... holds nothing of the source file ...", with `why`
  // after a colon when it is not empty.
  std::string emptyWindowText(const std::string& why) const;
  // Where the file's own streams end, the longest of them; -1 unless every one
  // was measured from its packets.
  double measuredEnd() const;
  double measuredFrameRate();
  void createVideoRenderer();
  void createAudioRenderer();
  bool waitUntil(aeEvent& event, int64_t milliseconds, const std::chrono::steady_clock::time_point& deadline);

  // The detector to probe with until open(); whether open() ran.
  std::unique_ptr<dsl::MediaDet> m_detector;
  bool m_opened = false;
  bool m_blackVideo = false;
  std::string m_blackVideoPath;
  int32_t m_firstStreamKind = -1;
  std::string m_path;
  bool m_hasAudioStream = false;
  bool m_hasVideoStream = false;
  double m_frameRate = dsl::SourceClock::kDefaultFrameRate;
  double m_audioLength = -1.0;
  double m_videoLength = -1.0;
  // Whether the lengths were measured from the streams' packets.
  bool m_audioMeasured = false;
  bool m_videoMeasured = false;
  // The job's window, set before the graph is built; and the end the
  // progress counts with, the window's end or the probed one.
  dsl::ClipWindow m_window;
  std::atomic<double> m_clipEnd{-1.0};
  double m_probedClipEnd = -1.0;
  bool m_clipInRenderers = false;
  std::string m_openProblem;
  // The file as the probe opened it, until the graph takes it.
  std::unique_ptr<dsl::AvInput> m_probedInput;
  std::string m_audioProblem;
  int32_t m_audioStreamNumber = 0;
  std::string m_videoProblem;

  std::mutex m_controlLock;
  std::atomic<bool> m_stopRequested{false};
  // Set once run or stop has happened; then once a stop has ended the streams.
  aeEvent m_settled;
  aeEvent m_stopFinished;
};
