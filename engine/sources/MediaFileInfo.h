#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace dsl {
class MediaDet;
}

class aeEngineContext;

// What the application asks of an input file when the user picks it: whether
// it can be probed and played, which kinds of stream it has, the frame size and
// rate, the sound's channels and rate, and the duration. All the work happens
// in the constructor (GUI thread); the answers are plain fields afterwards.
//
// A file that does not open (missing, empty, not media, not a regular file) or
// that has more than three audio and video streams is not valid, and every
// other answer stays false or 0. A stream that cannot be decoded counts neither
// as audio nor as video; when no stream can be decoded the file is not
// renderable. Only the first stream of each kind is described, since only it
// is encoded. A stream whose claims the encoders cannot take (SourceLimits) is
// not rendered, and refusal() says why; the frame rate is the one the file
// source encodes at, decided by the same rule. The frame size is the one the
// encoders receive: as the picture is displayed (a picture the file says to
// turn is upright, its sides swapped for a quarter turn), each side made even.
class MediaFileInfo {
 public:
  // The context only serves the frame-rate measurement.
  MediaFileInfo(aeEngineContext* context, const std::string& path);
  // The same with the detector to probe with (null: the one that reads files).
  MediaFileInfo(aeEngineContext* context, const std::string& path, std::unique_ptr<dsl::MediaDet> detector);
  MediaFileInfo(const MediaFileInfo&) = delete;
  MediaFileInfo& operator=(const MediaFileInfo&) = delete;
  virtual ~MediaFileInfo();

  virtual bool isValid() { return m_valid; }
  virtual bool isRenderable() { return m_renderable; }
  virtual bool videoNotRendered() { return m_videoNotRendered; }
  virtual bool audioNotRendered() { return m_audioNotRendered; }
  virtual bool hasAudio() { return m_hasAudio; }
  virtual bool hasVideo() { return m_hasVideo; }
  // Seconds: the longer of the first sound's and the first picture's lengths,
  // each measured from its packets where the file allows it.
  virtual double duration() { return m_duration; }
  // Whether every length the duration was chosen from was measured, so that
  // the duration is where the file really ends rather than what it claims.
  bool durationMeasured() const { return m_durationMeasured; }
  virtual int32_t width() { return m_width; }
  virtual int32_t height() { return m_height; }
  virtual double frameRate() { return m_frameRate; }
  virtual int32_t channels() { return m_channels; }
  virtual int32_t sampleRate() { return m_sampleRate; }
  // Why the file cannot be encoded as it is, naming the stream; "" when
  // nothing was refused.
  const std::string& refusal() const { return m_refusal; }
  // For a caller that shows no message of its own, each in the file source's
  // words. Why the file could not be examined at all: it is not a regular file,
  // did not open (the system's or the decoding library's reason), or holds more
  // streams than a source may; "" when it was examined.
  const std::string& openProblem() const { return m_openProblem; }
  // Why its first sound, or its first picture, cannot be encoded: there is
  // none, it cannot be decoded, or the encoders refuse what it claims (as in
  // refusal()); "" when it can be.
  const std::string& soundProblem() const { return m_soundProblem; }
  const std::string& pictureProblem() const { return m_pictureProblem; }
  // Writes the picture shown `seconds` into the video (clamped to the duration)
  // as a JPEG file, width x height pixels (a negative side: the probed one).
  // True once the file is written; false without video, after release(), or
  // when the picture could not be made or written (no file is left then).
  // No caller in the program.
  virtual bool saveSnapshot(double seconds, int32_t width, int32_t height, const std::string& fileName);
  // Lets the media detector go (the destructor does so when this was not called).
  virtual void release();

 private:
  void probe(aeEngineContext* context, const std::string& path);

  bool m_valid = false;
  bool m_renderable = false;
  bool m_hasAudio = false;
  bool m_hasVideo = false;
  bool m_videoNotRendered = false;
  bool m_audioNotRendered = false;
  int32_t m_width = 0;
  int32_t m_height = 0;
  double m_frameRate = 0.0;
  int32_t m_channels = 0;
  int32_t m_sampleRate = 0;
  double m_duration = 0.0;
  bool m_durationMeasured = false;
  int32_t m_firstStreamKind = -1;
  std::unique_ptr<dsl::MediaDet> m_detector;
  std::string m_refusal;
  std::string m_openProblem;
  std::string m_soundProblem;
  std::string m_pictureProblem;
};
