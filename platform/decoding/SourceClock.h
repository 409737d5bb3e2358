#pragma once

#include <cstdint>

#include "platform/DsTypes.h"
#include "platform/decoding/ClipWindow.h"
#include "platform/decoding/SourceTimes.h"

namespace dsl {

// Every rule about a source's time stamps, with its one set of constants:
// which stamps are believed, where the frames of a stream stand in its running
// time, what fills a hole and what an overlap drops, and where the window cuts.
// The file branches place their pictures and sound with it (Pictures in
// PictureClock.h, Sound in SoundClock.h), and the video renderer places the
// pictures on the slots of the frame rate the encoders are told (Slots in
// PictureSlots.h). It knows nothing of files or decoders: times in, decisions
// out.
//
// The running time of a stream is its media time, moved on past each place
// where its clock started afresh (recordings joined end to end), so that its
// parts follow one another. Where a stream ends is never taken from anything
// but its frames: a length a header or an index claims ends nothing here.
//
// The rules:
// - A frame that follows on from the frame before it (pictures: no more than a
//   step late and no more than half a step early; sound: within
//   kSoundTolerance of where the stamps of the frames before it lead) is placed
//   at once. Any other frame is held until the frame after it shows whether
//   its time is true, by following it (pictures: no further from it than from
//   where the pictures stood, so a rate that drops or rises keeps its times;
//   sound: within kSoundContinuity). If so, it stands at
//   its own time: a hole before it is held over (pictures) or filled with
//   silence (sound), and what overlaps is dropped; a jump ahead beyond kMaxGap
//   or back beyond kMaxOverlap is the stream's clock starting afresh, and the
//   stream simply goes on. If not, its stamp was damaged, and it follows on
//   where the stream stood. One damaged stamp so moves nothing, ends nothing
//   and cuts nothing.
// - The last frame of a stream has nothing after it: a picture that came late
//   (its stream lost frames before it, a hole not longer than kMaxGap) stands
//   at its own time; any other such frame follows on.
// - Pictures without a stamp of their own follow the frame before them by the
//   step the stamped frames show. Sound whose stamps step at another pace than
//   its samples for most of a run of kPaceRun frames (a damaged rate in its
//   header sets the stamps' unit) is timed by its samples from then on.
// - Frames that begin before the window (pictures: by more than
//   kStartTolerance) are dropped, sound to the sample; the first picture at or
//   after the window's start stands in from the start (Slots). The window's
//   stop ends a stream at the first picture that starts at or after it, the
//   picture on show held up to the stop, and cuts sound to the sample; only a
//   time that is believed ends anything.
// - A stream hands on at most kPaceStep at a time while it keeps the pace of
//   the file's other streams: sound in pieces, a picture held over a hole or
//   before a late first picture in steps.
// - A sound stream's last packet that its container says lasts less than its
//   samples marks the rest as an encoder's padding: only what it lasts is kept.
// - The first frame within kLeadTolerance after the window's start starts
//   with it: codecs and containers hold back their first frames by a few. A
//   hole of no more than that after a stream's first picture, where the
//   pictures after it keep a shorter step, is none either: the first picture
//   stands one step before the second.
//
// Times are 100-ns units, taken within kStampLimit so that sums and
// differences of a few of them always fit, whatever a file stamps.
//
// One object per stream, used by one thread.
class SourceClock {
 public:
  static constexpr REFERENCE_TIME kNoTime = INT64_MIN;
  // About nine centuries: no true stamp comes near it.
  static constexpr REFERENCE_TIME kStampLimit = REFERENCE_TIME{1} << 58;
  // A picture that starts this little before the window still belongs to it.
  static constexpr REFERENCE_TIME kStartTolerance = 10000;
  // The frame rate of a stream that states none, and its frame's step.
  static constexpr double kDefaultFrameRate = 25.0;
  static constexpr REFERENCE_TIME kDefaultFrameTime = static_cast<REFERENCE_TIME>(kUnitsPerSecond / kDefaultFrameRate);
  static constexpr REFERENCE_TIME kLeadTolerance = kUnitsPerSecond / 4;
  static constexpr REFERENCE_TIME kSoundTolerance = kUnitsPerSecond / 25;
  static constexpr REFERENCE_TIME kSoundContinuity = kUnitsPerSecond / 250;
  // The longest hole held over or filled with silence.
  static constexpr REFERENCE_TIME kMaxGap = 60 * kUnitsPerSecond;
  // The longest overlap dropped. Where a stream's parts overlap (a splice, an
  // encoder's preroll) they do by a few frames, tens of milliseconds; a clock
  // that starts again goes back by a whole recording, seconds at least. A
  // second lies well between, whatever the frame rate.
  static constexpr REFERENCE_TIME kMaxOverlap = kUnitsPerSecond;
  static constexpr int kPaceRun = 16;
  static constexpr int kOffPaceSteps = 12;
  // A picture stream whose frames span no more than this many frames is a
  // still: it is shown for as long as the sound lasts and ends nothing.
  static constexpr double kStillFrames = 1.5;
  // A length a file claims that lies this close to where its packets were
  // measured to end tells the same length: containers round what they state,
  // by a frame or a sound block.
  static constexpr REFERENCE_TIME kMeasureAgreement = kUnitsPerSecond * 6 / 100;
  // A length a file claims that lies this close to what its streams delivered
  // is the same length: containers round what they state, and encoders pad
  // their streams' last frames.
  static constexpr REFERENCE_TIME kClaimAgreement = kUnitsPerSecond / 2;
  // A seek that lands this far past the window's start (a picture's own
  // duration more for pictures) went too far, and is tried again further back.
  static constexpr REFERENCE_TIME kSeekTolerance = kUnitsPerSecond / 20;
  // The most a stream hands on at once while it keeps the pace of the file's
  // other streams (a piece of sound, a picture held over part of a hole): what
  // one stream waits for another to read is never further ahead than this, far
  // less than the page queues hold (OggPageQueue), so no stream waits on one
  // that is itself held back.
  static constexpr REFERENCE_TIME kPaceStep = kUnitsPerSecond;

  // The job's window from the ends the user typed, in seconds (an end of 0:
  // none), each to the nearest unit; made once per job. The typed ends are
  // checked before (finite, not negative, the start before the end).
  static ClipWindow Window(double startSeconds, double endSeconds);
  // Where reading starts for a window that starts after 0: a seek to the key
  // frame `margin` before its start, the margin 0 first, then a second, then
  // doubling, up to the file's start, whose packets all decode.
  static REFERENCE_TIME NextSeekMargin(REFERENCE_TIME margin) { return margin <= 0 ? kUnitsPerSecond : 2 * margin; }
  // Whether a seek went past the window's start, so that it must be tried
  // further back: the first key frame it finds, or the first frame decoded
  // after it (packets cut up by a seek decode to nothing at first), starts
  // after the start by more than a picture's own step (`frameTime`, and
  // kStartTolerance), or, for sound, by more than kSeekTolerance. A frame
  // without a time tells nothing.
  static bool SeekWentPast(REFERENCE_TIME first, REFERENCE_TIME windowStart, bool video, REFERENCE_TIME frameTime) {
    return first != kNoTime && first > windowStart + (video ? frameTime + kStartTolerance : kSeekTolerance);
  }
  // Where a window the renderers cut themselves leaves a sample that starts at
  // `start`: before its start, after its end (one that starts at the end still
  // belongs to it), or within.
  enum class InWindow { kBefore, kWithin, kAfter };
  static InWindow Place(REFERENCE_TIME start, const ClipWindow& window);
  // Whether a packet at `at` follows on from one at `last` that ends at
  // `lastEnd`, as a look at a file's tail judges packets without decoding
  // them: within kMaxOverlap either way. Parts of a stream overlap by less,
  // and a damaged stamp lies further off.
  static bool FollowsOn(REFERENCE_TIME last, REFERENCE_TIME lastEnd, REFERENCE_TIME at) {
    return at >= last - kMaxOverlap && at <= lastEnd + kMaxOverlap;
  }
  // Whether what starts at `at` lies past an end at `end` (another stream's,
  // where the streams of a file end together): what starts at the end is past
  // it.
  static bool StartsPast(REFERENCE_TIME at, REFERENCE_TIME end) { return at >= end; }
  // Whether what ends at `stop` outlasts an end at `end`: the black picture
  // beside a sound makes no frame that would.
  static bool Outlasts(REFERENCE_TIME stop, REFERENCE_TIME end) { return stop > end; }

  static REFERENCE_TIME ClampStamp(REFERENCE_TIME t);
  // Whether a file's pictures are shown at the base rate its stamps step by
  // rather than at the average rate (pictures a second) it states. A stream
  // that leaves pictures out (dropped, a stretch at a lower rate, a hole)
  // averages fewer pictures a second than it shows: there the base rate, up
  // to kMaxBaseRate, is the one its pictures keep, so that none is lost
  // between the slots of a slower rate. A base rate no more than
  // kRateAgreement above the average is the same rate, and the average stays.
  static constexpr double kMaxBaseRate = 120.0;
  static constexpr double kRateAgreement = 1.01;
  static bool ShownAtBaseRate(double average, double base) {
    return base > average * kRateAgreement && base <= kMaxBaseRate;
  }

  // Seconds as the user types them (a window's ends), to the nearest unit,
  // within kStampLimit; what is not a finite number is 0.
  static REFERENCE_TIME FromSeconds(double seconds);
  // Units as seconds, for what the user reads (messages, the progress).
  static double ToSeconds(REFERENCE_TIME t) { return static_cast<double>(t) / static_cast<double>(kUnitsPerSecond); }
  // A frame's step at `framesPerSecond`, to the nearest unit; the default
  // rate's where it has none.
  static REFERENCE_TIME FrameStep(double framesPerSecond);
  // Whether [start, end) holds a whole frame of `step`.
  static bool HoldsAFrame(REFERENCE_TIME start, REFERENCE_TIME end, REFERENCE_TIME step) { return end - start >= step; }
  // `value` in units of `num`/`den` seconds as 100-ns units, within
  // kStampLimit; `den` and `num` positive.
  static REFERENCE_TIME Units(int64_t value, int num, int den);
  // What a source lasted: the length it claimed while that agrees with what
  // its streams delivered (kClaimAgreement), else what they delivered.
  static double Length(double claimedSeconds, double deliveredSeconds);

  // The clock of one stream's pictures, of its sound, and the slots of a
  // frame rate, each in a header of its own.
  struct PictureAction;
  struct PictureActions;
  class Pictures;
  struct SoundAction;
  struct SoundActions;
  class Sound;
  class Slots;

 private:
  // a x b / c to the nearest, halves away from zero, as the decoding library
  // rounds its own rescaling, so that times and sample counts come out the same
  // wherever they are computed; c > 0, b >= 0.
  static int64_t Rescale(int64_t a, int64_t b, int64_t c);
};

}  // namespace dsl
