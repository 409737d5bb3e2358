#pragma once

#include <deque>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/rational.h>
}

#include "platform/AvHandles.h"
#include "platform/PictureScaler.h"
#include "platform/StreamBranch.h"

namespace dsl {

class AvInput;

// A file stream's branch: it opens the file on its own (reading only its
// stream), seeks near the window's start, decodes, and converts every frame to
// the connected type: pictures to planar 4:2:0 of the connected size, turned
// upright when the file says the picture is shown turned, sound to
// 16-bit interleaved PCM with the connected channel count and rate.
//
// Media time is counted from the file's first timestamp. Frames that begin
// before the window are dropped; sound blocks are trimmed to the exact window
// and handed over as decoded, cut into pieces of at most one second.
//
// Where the window's stop is only the file's claim (Window::stopIsHint), a
// stream that ends within Window::kHintMargin after it ends there, and one
// whose packets go on past that is read to its real end, so a length stated
// too short loses nothing. The packets read ahead to find out are decoded
// afterwards.
//
// Sound is handed out on one unbroken timeline, as the encoders take it: a
// decoded frame that starts where the sound so far ends (within
// kSoundTolerance) follows on. One that starts elsewhere is held until the
// next frame shows whether its time is true: when the next frame follows on
// from it, the gap before it is filled with silence, or the part of it that
// overlaps sound already handed out is dropped (a jump beyond kMaxSoundGap is
// the stream's clock starting afresh, and the sound simply goes on); when the
// next frame does not, its time stamp was damaged, and it follows on where the
// sound stands. So sound that starts late, or a gap in it, stays in step with
// the pictures, and one damaged time stamp moves nothing. A stream whose time
// stamps keep stepping at another pace than its samples (kOffPaceSteps frames
// in a row: a damaged rate in its header sets the stamps' unit) is timed by
// its samples alone from then on, the window and a claimed stop included, so
// none of its sound is lost to stamps that cannot be believed.
//
// A damaged packet is skipped, as the decoder conceals it, and reading goes on
// to the end of the file; only a stream of which nothing at all decoded is a
// failure. Sound of any channel count the resampler takes is mixed to the
// connected count. A read error, a decoder failure, a file
// that can no longer be opened, that shrinks or that is written to while it is
// read, and a frame that cannot be converted are failures: the branch reports
// them (fail) before it ends, so a source cut short or overwritten is never
// taken for a whole one.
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
  // The longest gap filled with silence, and the longest overlap dropped.
  static constexpr REFERENCE_TIME kMaxSoundGap = 60 * kUnitsPerSecond;
  // Steps in a row off the pace of the samples that give a stream's stamps up.
  static constexpr int kOffPaceSteps = 3;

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
  // Whether the window's stop ends a stream that has reached `reached`.
  bool stopHolds(REFERENCE_TIME reached);
  // Reads packets ahead, keeping them, until one starts kHintMargin past the
  // stop (true) or the file ends (false).
  bool goesOnPastHint();
  REFERENCE_TIME packetTime(const AVPacket* packet) const;
  void failWith(const char* what, int error);
  // Whether this, the first frame after a seek, shows that the seek went past
  // the window's start.
  bool overshot(REFERENCE_TIME at, REFERENCE_TIME tolerance);
  // false when the branch must end.
  bool decodeAvailable(AVCodecContext* decoder, AVFrame* frame);
  bool videoFrame(const AVFrame* frame);
  bool audioFrame(const AVFrame* frame);
  bool configureResampler(const AVFrame* frame);
  // The sound timeline (see the class comment). `start` counts from the
  // window's start; false when the branch must end.
  bool placeSound(uint8_t* data, int64_t count, REFERENCE_TIME start);
  bool settleHeldSound(REFERENCE_TIME nextStart);
  bool releaseHeldSound();
  bool deliverSound(uint8_t* data, int64_t count);
  bool deliverSilence(int64_t count);
  // Counts the sound frames whose stamps step off the pace of their samples.
  void judgeSoundStamp(REFERENCE_TIME at);
  REFERENCE_TIME soundPosition() const;
  // ownMatrix: mix by our own rule instead of the resampler's; null when the
  // resampler will not take the format.
  AvPtr<SwrContext> makeResampler(const AVChannelLayout& inLayout, int format, int rate, bool ownMatrix) const;

  std::string m_path;
  int m_fileIndex;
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
  AvPtr<SwrContext> m_resampler;
  AVChannelLayout m_resamplerInLayout{};
  int m_resamplerInFormat = -1;
  int m_resamplerInRate = 0;
  // Sound timeline: samples handed out since the window's start (silence
  // included); what is added to time stamps since the stream's clock jumped;
  // the frame held until the next one shows whether its time is true.
  int64_t m_soundPlaced = 0;
  REFERENCE_TIME m_soundShift = 0;
  bool m_holdingSound = false;
  std::vector<uint8_t> m_heldSound;
  int64_t m_heldCount = 0;
  REFERENCE_TIME m_heldStart = 0;
  std::vector<uint8_t> m_silence;
  // The last sound frame's stamp and length, the off-pace steps in a row, and
  // whether the stamps were given up.
  REFERENCE_TIME m_lastSoundStamp = kNoTime;
  REFERENCE_TIME m_lastSoundLength = 0;
  int m_offPaceSteps = 0;
  bool m_soundUntimed = false;
};

}  // namespace dsl
