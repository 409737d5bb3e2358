#pragma once

#include <bitset>
#include <deque>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

#include "platform/AvHandles.h"
#include "platform/PictureScaler.h"
#include "platform/SoundConverter.h"
#include "platform/StreamBranch.h"

namespace dsl {

class AvInput;

// A file stream's branch: it opens the file on its own (reading only its
// stream), seeks near the window's start, decodes, and converts every frame to
// the connected type: pictures to planar 4:2:0 of the connected size, turned
// or mirrored as the file says the picture is shown, sound to 16-bit
// interleaved PCM with the connected channel count and rate.
//
// Media time is counted from the file's first timestamp. Frames that begin
// before the window are dropped; sound blocks are trimmed to the exact window
// and handed over as decoded, cut into pieces of at most one second. Stamps
// are taken within kStampLimit: a damaged or hostile stamp beyond it counts as
// the limit, so that sums and differences of a few stamps always fit.
//
// Where the window's stop is only the probe's finding (Window::stopIsHint), a
// stream that ends within Window::kHintMargin after it ends there, and one
// whose packets go on past that is read to its real end, so a length stated
// too short loses nothing. A stream measured to run on past the stop
// (Window::streamEnd: the other stream is the shorter one) ends there all the
// same, unless its packets go on past its own measured end: then its clock
// started afresh before the tail that was measured (recordings joined end to
// end), and it too is read to its real end. The packets read ahead to find
// out are decoded afterwards.
//
// Sound is handed out on one unbroken timeline, as the encoders take it: a
// decoded frame that starts where the sound so far ends (within
// kSoundTolerance) follows on. One that starts elsewhere is held until the
// next frame shows whether its time is true: when the next frame follows on
// from it, the gap before it is filled with silence, or the part of it that
// overlaps sound already handed out is dropped; when the next frame does not,
// its time stamp was damaged, and it follows on where the sound stands. A true
// jump back by more than kMaxOverlap, or ahead by more than kMaxSoundGap, is
// the stream's clock starting afresh (recordings joined end to end): the sound
// simply goes on, and nothing of either part is lost. So sound that starts
// late, or a gap in it, stays in step with the pictures, and one damaged time
// stamp moves nothing. A stream whose time stamps step at another pace than
// its samples for most of a run of kPaceRun frames (a damaged rate in its
// header sets the stamps' unit) is timed by its samples alone from then on,
// the window and a claimed stop included, so none of its sound is lost to
// stamps that cannot be believed; a short burst of lost packets is no such
// thing.
//
// The window's stop is judged on the stream's running time: its stamps, moved
// on past each time its clock started afresh, so a joined recording is not cut
// at its first part's end. A frame whose time jumps is held to the same rule
// before the stop ends anything: only a time the next frame confirms ends a
// stream there, so one damaged stamp past a clip end ends nothing (sound: the
// held frame above; pictures: a frame more than a step late, or further back
// than an overlap, whose time the frame after it confirms by following it
// within one and a half steps, as the video renderer's timeline does). A frame
// placed where the stream stood, its own stamp not believed, is cut by a stop
// the user asked for but never judged against a claimed one: the packets read
// ahead to judge a claim are measured by stamps of the same kind.
//
// Pictures lost at the end, or before a last one, leave no hole short: a last
// picture whose time jumped and that nothing follows is shown at its own time
// when the stream was measured to end with it (pictures before it were lost,
// not its stamp damaged), flagged as following a loss so that the renderer
// holds the picture before it over the hole; and pictures that end clearly
// before where the stream was measured to end (its last ones lost or not
// decodable, or timed too early by a reader that lost a page) have the last
// one held up to there.
//
// A damaged packet is skipped, as the decoder conceals it, and reading goes on
// to the end of the file; only a stream of which nothing at all decoded is a
// failure. Sound of any channel count the resampler takes is mixed to the
// connected count. A read error, a decoder failure, a file
// that can no longer be opened, that shrinks or that is written to while it is
// read, and a frame that cannot be converted are failures: the branch reports
// them (fail) before it ends, so a source cut short or overwritten is never
// taken for a whole one. Before it ends it also tells its renderer how far its
// frames reached, those outside the window included
// (BaseRenderer::noteStreamRead), so that a window that held nothing of the
// stream can be told from one that was never read.
class FileStreamBranch : public StreamBranch {
 public:
  FileStreamBranch(std::string path, int fileIndex, BaseRenderer* renderer, MediaType type, Window window,
                   const std::atomic<bool>* abort, std::atomic<REFERENCE_TIME>* position);
  ~FileStreamBranch() override;

  // Sound that starts this far from where the sound so far ends still follows on.
  static constexpr REFERENCE_TIME kSoundTolerance = kUnitsPerSecond / 25;
  // A stream whose first sound or picture comes this little after the
  // window's start starts with it: codecs and containers hold back their first
  // frames by a few (priming, reordering, preroll), which no player shows as a
  // pause.
  static constexpr REFERENCE_TIME kLeadTolerance = kUnitsPerSecond / 4;
  // How exactly the frame after a held one must follow on from it to show
  // that the held frame's time is true.
  static constexpr REFERENCE_TIME kSoundContinuity = kUnitsPerSecond / 250;
  // The longest gap filled with silence; a true jump further ahead, in sound
  // or pictures, is the clock starting afresh.
  static constexpr REFERENCE_TIME kMaxSoundGap = 60 * kUnitsPerSecond;
  // The longest overlap dropped. Where a stream's parts overlap (a splice, an
  // encoder's preroll) they do by a few frames, tens of milliseconds; a clock
  // that starts again goes back by a whole recording, seconds at least. A
  // second lies well between, whatever the frame rate; the video renderer's
  // timeline draws the line at the same place, so both streams of a joined
  // file start afresh together.
  static constexpr REFERENCE_TIME kMaxOverlap = kUnitsPerSecond;
  // Sound stamps are given up when kOffPaceSteps of the last kPaceRun steps
  // are off the pace of the samples.
  static constexpr int kPaceRun = 16;
  static constexpr int kOffPaceSteps = 12;
  // About nine centuries: no true stamp comes near it.
  static constexpr REFERENCE_TIME kStampLimit = REFERENCE_TIME{1} << 58;

 protected:
  void stream() override;

 private:
  static constexpr REFERENCE_TIME kNoTime = INT64_MIN;

  // What is known of the file on disk, to tell whether it changed.
  struct FileState {
    bool known = false;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
  };
  static FileState StateOf(const std::string& path);

  void decodeAll(AVFormatContext* format, AVCodecContext* decoder, AVPacket* packet, AVFrame* frame);
  // The next packet: one read ahead first, then the file's.
  int readPacket(AVFormatContext* format, AVPacket* packet);
  // At the end of the data: a failure unless it is the end of the whole file.
  void checkEndOfFile(AVFormatContext* format, int readResult);
  // The file was written to since the branch opened it.
  void checkUnchanged();
  // Whether the window's stop ends a stream that has reached `reached`, in
  // its running time.
  bool stopHolds(REFERENCE_TIME reached);
  // Where a stream whose stop is a hint shows that it goes on past it: the
  // margin after the stop, or after the stream's measured end when that lies
  // beyond the stop.
  REFERENCE_TIME pastHint() const;
  // Reads packets ahead, keeping them, until one starts at pastHint() in the
  // stream's running time (true) or the file ends (false).
  bool goesOnPastHint();
  REFERENCE_TIME packetTime(const AVPacket* packet) const;
  // A stamp of the stream in 100-ns units from the file's start, within
  // kStampLimit; a length in 100-ns units, within it.
  REFERENCE_TIME mediaTime(int64_t stamp) const;
  REFERENCE_TIME mediaLength(int64_t length) const;
  // `why` in the library's words.
  void failWith(const char* what, const std::string& why);
  // Whether this, the first frame after a seek, shows that the seek went past
  // the window's start.
  bool overshot(REFERENCE_TIME at, REFERENCE_TIME tolerance);
  // false when the branch must end.
  bool decodeAvailable(AVCodecContext* decoder, AVFrame* frame);
  bool videoFrame(const AVFrame* frame);
  // Decides on the picture whose time jumped by the frame after it, at `nextAt`;
  // false when the branch must end.
  bool settleJump(REFERENCE_TIME nextAt);
  // The held picture that nothing came after to confirm, at the end.
  void releaseHeldPicture();
  // At the end: pictures that ended clearly before where the stream was
  // measured to end (its last frames lost or not decodable) have the last one
  // held up to there, or up to a stop that held.
  void holdToMeasuredEnd();
  // afterLoss: frames before it were lost, and its time is true however far
  // it lies from the picture before it (MediaSample::IsDiscontinuity).
  bool deliverPicture(const AVFrame* frame, REFERENCE_TIME at, REFERENCE_TIME duration, bool afterLoss = false);
  bool audioFrame(const AVFrame* frame);
  // The sound timeline (see the class comment): samples [first, count) of a
  // frame whose sample 0 starts at `start`, counted from the window's start;
  // false when the branch must end.
  bool placeSound(uint8_t* data, int64_t first, int64_t count, REFERENCE_TIME start);
  bool settleHeldSound(REFERENCE_TIME nextStart);
  bool releaseHeldSound();
  // Hands out samples [first, count) of a block whose sample 0 belongs at `at`
  // on the timeline (data null: silence), cut at the window's stop; false when
  // the branch must end. `timed`: placed by stamps that can be believed;
  // otherwise only a stop the user asked for cuts it.
  bool soundUpToStop(uint8_t* data, int64_t first, int64_t count, REFERENCE_TIME at, bool timed = true);
  // In pieces of at most a second; data null: silence.
  bool deliverPieces(uint8_t* data, int64_t count);
  // Counts the sound frames whose stamps step off the pace of their samples.
  void judgeSoundStamp(REFERENCE_TIME at);
  REFERENCE_TIME soundPosition() const;

  std::string m_path;
  int m_fileIndex;
  BaseRenderer* m_renderer;
  // The file when the branch opened it.
  FileState m_opened;
  AVFormatContext* m_format = nullptr;
  // Packets read ahead of the decoder, past a claimed stop.
  std::deque<AvPtr<AVPacket>> m_readAhead;
  bool m_stopLifted = false;
  bool m_video = false;
  AVRational m_timeBase{1, 1};
  REFERENCE_TIME m_base = 0;
  REFERENCE_TIME m_next = 0;
  REFERENCE_TIME m_frameTime = 0;
  // What is added to the stream's stamps since its clock started afresh: its
  // running time, on which the stop is judged.
  REFERENCE_TIME m_clockShift = 0;
  // How far the frames read reached, in running time.
  REFERENCE_TIME m_readEnd = kNoTime;
  // Pictures: where the last frame stands in running time and the step
  // before it; the frame whose time jumped (its stamp), where the pictures
  // stood then and the step they kept; the frame held past the stop until the
  // frame after it confirms its time.
  REFERENCE_TIME m_lastPicture = kNoTime;
  REFERENCE_TIME m_pictureStep = 0;
  bool m_jumped = false;
  REFERENCE_TIME m_jumpAt = 0;
  REFERENCE_TIME m_jumpExpected = 0;
  REFERENCE_TIME m_jumpStep = 0;
  AvPtr<AVFrame> m_heldPicture;
  // Where the pictures handed out so far end, in the stream's own time.
  REFERENCE_TIME m_shownEnd = kNoTime;
  REFERENCE_TIME m_heldPictureAt = 0;
  REFERENCE_TIME m_heldPictureDuration = 0;
  // The last frame that came with its own time stamp, the frames since it
  // (itself included), and the step between stamped frames.
  REFERENCE_TIME m_lastStamped = kNoTime;
  int64_t m_sinceStamped = 1;
  REFERENCE_TIME m_stampedStep = 0;
  AvInput* m_input = nullptr;
  // Damaged frames in a row from one packet; damaged packets and frames in all.
  int m_badPackets = 0;
  int64_t m_damaged = 0;
  bool m_delivered = false;
  bool m_verifySeek = false;
  bool m_firstAfterSeek = false;
  bool m_overshot = false;
  // Connected format.
  int32_t m_width = 0;
  int32_t m_height = 0;
  bool m_swapChroma = false;
  int32_t m_channels = 0;
  int32_t m_sampleRate = 0;
  // Sound only; pictures are made in m_pictures.
  std::vector<uint8_t> m_buffer;
  PictureScaler m_pictures;
  SoundConverter m_soundConverter;
  // Sound timeline: samples handed out since the window's start (silence
  // included); what is added to time stamps to place them on it (the lead of
  // the first frame, and m_clockShift); the frame held until the next one
  // shows whether its time is true.
  int64_t m_soundPlaced = 0;
  REFERENCE_TIME m_soundShift = 0;
  bool m_holdingSound = false;
  std::vector<uint8_t> m_heldSound;
  int64_t m_heldCount = 0;
  REFERENCE_TIME m_heldStart = 0;
  std::vector<uint8_t> m_silence;
  // The last sound frame's stamp and length, the last kPaceRun steps (a bit
  // set for each off pace) and how many there were, and whether the stamps
  // were given up.
  REFERENCE_TIME m_lastSoundStamp = kNoTime;
  REFERENCE_TIME m_lastSoundLength = 0;
  std::bitset<kPaceRun> m_paceRun;
  int m_paceSteps = 0;
  bool m_soundUntimed = false;
};

}  // namespace dsl
