#pragma once

#include <bitset>
#include <cstdint>

#include "platform/DsTypes.h"
#include "platform/decoding/ClipWindow.h"

namespace dsl {

// Where a job reads its source: the job's window, and where the file's media
// time starts. Media time counts from `origin`, the file's first time stamp,
// so a file whose stamps start late still starts at 0; the window is in media
// time. Without an end every stream is read to its own end.
struct SourceTimes : ClipWindow {
  REFERENCE_TIME origin = 0;
};

// Every rule about a source's time stamps, with its one set of constants:
// which stamps are believed, where the frames of a stream stand in its running
// time, what fills a hole and what an overlap drops, and where the window cuts.
// The file branches place their pictures and sound with it (Pictures, Sound),
// and the video renderer places the pictures on the slots of the frame rate the
// encoders are told (Slots). It knows nothing of files or decoders: times in,
// decisions out.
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

  // One decision on a picture: show the frame just given (kThis) or the one
  // held before it (kHeld) at `at` (media time, the running time of the
  // stream) for `duration`; hold the frame just given until the next one
  // (kHoldThis); drop the frame just given (kDropThis) or let go of the frame
  // held first (kDropHeld), which falls before the window; or end the stream (kEnd), the picture on show held
  // up to `at` (the window's stop, where it falls in a hole). A window that
  // falls wholly in a hole shows the picture on show at its start, the last
  // one dropped before it (kEnd with `showDropped`), for the whole window.
  struct PictureAction {
    enum Kind { kThis, kHeld, kHoldThis, kDropThis, kDropHeld, kEnd } kind = kThis;
    REFERENCE_TIME at = 0;
    REFERENCE_TIME duration = 0;
    bool showDropped = false;
  };
  // Decisions in order; nothing follows a kEnd. The last frame dropped before
  // the window is the one on show at its start. Frames held are shown or let
  // go in the order they were held.
  struct PictureActions {
    PictureAction list[5];
    int count = 0;
    void add(PictureAction action) { list[count++] = action; }
  };

  class Pictures {
   public:
    // frameTime: a frame's duration when the stream does not say (> 0).
    Pictures(SourceTimes times, REFERENCE_TIME frameTime);
    // A decoded frame: `stamp` its time as the demuxer gives it (media time;
    // kNoTime: none), `ownStamp` whether its packet came with a stamp of its
    // own, `duration` its duration (0: unknown).
    PictureActions frame(REFERENCE_TIME stamp, bool ownStamp, REFERENCE_TIME duration);
    // At the end of the stream: what becomes of a frame still held.
    PictureActions finish();
    // How far the frames whose times are known reach, in running time;
    // kNoTime before the first.
    REFERENCE_TIME reach() const { return m_reach; }
    // Where the first frame started, in running time; kNoTime before it.
    REFERENCE_TIME first() const { return m_first; }
    // Whether everything so far spans no more than kStillFrames frames.
    bool still() const;
    // Whether a frame is held.
    bool holding() const { return m_jumped || m_opening > 0; }
    // Whether the time of the last frame placed was believed: one placed
    // where the pictures stood, its own stamp damaged, tells no end.
    bool believed() const { return m_believed; }

   private:
    // Places the first two pictures, held, by the third's time (kNoTime: none).
    void openWith(REFERENCE_TIME thirdAt, PictureActions* actions);
    // A frame at `at`: held before (`held`), or just given.
    void take(REFERENCE_TIME at, REFERENCE_TIME duration, bool held, PictureActions* actions);
    // Decides the held frame by the time of the frame after it, at `nextAt`.
    void settle(REFERENCE_TIME nextAt, PictureActions* actions);
    // Adds the decision on a frame placed at `running`: dropped before the
    // window, shown, or the end at the stop.
    void place(PictureAction::Kind kind, REFERENCE_TIME running, REFERENCE_TIME duration, PictureActions* actions);

    SourceTimes m_times;
    REFERENCE_TIME m_frameTime;
    REFERENCE_TIME m_next = 0;
    REFERENCE_TIME m_shift = 0;
    REFERENCE_TIME m_last = kNoTime;
    REFERENCE_TIME m_step = 0;
    REFERENCE_TIME m_reach = kNoTime;
    REFERENCE_TIME m_first = kNoTime;
    bool m_ended = false;
    bool m_believed = false;
    // Whether a picture was dropped before the window, and one shown in it.
    bool m_dropped = false;
    bool m_shown = false;
    // The first pictures (how many), held until the third shows where the
    // first stands.
    int m_opening = 0;
    REFERENCE_TIME m_openingAt[2] = {};
    REFERENCE_TIME m_openingDuration[2] = {};
    // The frame held: its stamp and duration, where the pictures stood then
    // and the step they kept.
    bool m_jumped = false;
    REFERENCE_TIME m_jumpAt = 0;
    REFERENCE_TIME m_jumpDuration = 0;
    REFERENCE_TIME m_jumpExpected = 0;
    REFERENCE_TIME m_jumpStep = 0;
    // The last frame with a stamp of its own, the frames since it (itself
    // included), and the step between stamped frames.
    REFERENCE_TIME m_lastStamped = kNoTime;
    int64_t m_sinceStamped = 1;
    REFERENCE_TIME m_stampedStep = 0;
  };

  // One decision on sound, in samples: silence (kSilence: samples [0, count)
  // of silence), samples [first, count) of the frame just given (kThis) or of
  // the samples held (kHeld), hold samples [first, count) of the frame just
  // given (kHoldThis), or the end of the stream (kEnd). Handed-out samples
  // follow one another on the stream's timeline, which starts at the window's
  // start; `at` is where sample 0 of the block stands on it by its stamps, by
  // which a stop cuts it (cut()).
  struct SoundAction {
    enum Kind { kSilence, kThis, kHeld, kHoldThis, kEnd } kind = kThis;
    int64_t first = 0;
    int64_t count = 0;
    REFERENCE_TIME at = 0;
  };
  struct SoundActions {
    SoundAction list[5];
    int count = 0;
    void add(SoundAction action) { list[count++] = action; }
  };

  class Sound {
   public:
    // rate: the samples' rate once converted (> 0).
    Sound(SourceTimes times, int32_t rate);
    // A decoded frame of `samples` samples whose first one is stamped `stamp`
    // (media time; kNoTime: none). `lasts`: how long the stream's last packet
    // says the frame lasts, when this is its frame (0: not said); a container
    // marks so that the end of its last frame is an encoder's padding, not
    // sound, and only that much of it is kept.
    SoundActions frame(REFERENCE_TIME stamp, int64_t samples, REFERENCE_TIME lasts = 0);
    SoundActions finish();
    // The samples handed out so far, silence included.
    int64_t placed() const { return m_placed; }
    // Where `samples` on the timeline stand in running time.
    REFERENCE_TIME running(int64_t samples) const { return timeOf(samples) + toRunning(); }
    // How far the sound read reaches, in running time, the frames before the
    // window included; kNoTime before the first frame.
    REFERENCE_TIME reach() const;
    // Where `action` ends when the stream must end at running time `end`:
    // the count it keeps (no more than its own; `first` or less: none).
    int64_t cut(const SoundAction& action, REFERENCE_TIME end) const;
    bool untimed() const { return m_untimed; }

   private:
    REFERENCE_TIME timeOf(int64_t samples) const;
    int64_t samplesIn(REFERENCE_TIME length) const;
    // What turns a time on the timeline into running time.
    REFERENCE_TIME toRunning() const;
    // Hands out [first, count) of a block whose sample 0 stands at `at`, cut
    // at the stop.
    void append(SoundAction::Kind kind, int64_t first, int64_t count, REFERENCE_TIME at, SoundActions* actions);
    void settle(REFERENCE_TIME nextStart, SoundActions* actions);
    void judgePace(REFERENCE_TIME at);

    SourceTimes m_times;
    int32_t m_rate;
    int64_t m_placed = 0;
    bool m_ended = false;
    // How far the frames read before the window reach, in running time.
    REFERENCE_TIME m_readEnd = kNoTime;
    // What is added to a frame's time from the window's start to place it on
    // the timeline: the lead taken off the first frame, and the shifts of a
    // clock started afresh; and what the running time was moved on by those.
    REFERENCE_TIME m_shift = 0;
    REFERENCE_TIME m_clockShift = 0;
    // Media time: where the stamps of the frames so far lead the next one,
    // and where a frame without a stamp stands.
    REFERENCE_TIME m_expected = kNoTime;
    REFERENCE_TIME m_next = kNoTime;
    // The frame held until the next one shows whether its time is true: where
    // it stands on the timeline, its samples, its stamp and length.
    bool m_holding = false;
    REFERENCE_TIME m_heldStart = 0;
    int64_t m_heldCount = 0;
    REFERENCE_TIME m_heldAt = 0;
    REFERENCE_TIME m_heldLength = 0;
    // The pace of the stamps: the last stamp and the frame's length, the last
    // kPaceRun steps (a bit set for each off pace) and how many there were.
    REFERENCE_TIME m_lastStamp = kNoTime;
    REFERENCE_TIME m_lastLength = 0;
    std::bitset<kPaceRun> m_paceRun;
    int m_paceSteps = 0;
    bool m_untimed = false;
  };

  // The pictures placed on the slots of a frame rate, as the encoders count
  // them: each picture fills the next slot when it starts less than a slot
  // after the slot's start, or before it by less than half a step (the
  // stream's own step between pictures, or a slot when that is shorter). One
  // that starts later is preceded by as many repeats of the picture shown
  // last as there are whole slots before it, the hole held over (at the very
  // start, repeats of itself); one that starts earlier is dropped, as the
  // picture after it is nearer to the slot. Times given are believed: the
  // branch placed them by the rules above.
  class Slots {
   public:
    // fromStart: the window starts where the stream does, so that a first
    // picture within kLeadTolerance of it was held back by its codec and
    // starts with it, the pictures after it moved along; a window that starts
    // later keeps every picture at its time, the first one standing in from
    // the window's start.
    void reset(double framesPerSecond, bool fromStart = true);
    // A picture at `at` (from the window's start): how many repeats come
    // before it, or whether it is dropped.
    struct Place {
      int64_t repeats = 0;
      bool drop = false;
    };
    Place place(REFERENCE_TIME at);
    // How many repeats a picture at `at` would find before it: the slots a
    // picture on show is held over up to `at`, by the same rule as place().
    int64_t repeatsBefore(REFERENCE_TIME at) const;
    // The slot the next picture fills, and the one after it.
    REFERENCE_TIME slotStart() const { return slotTime(m_slot); }
    REFERENCE_TIME slotEnd() const { return slotTime(m_slot + 1); }
    void next() { ++m_slot; }
    int64_t filled() const { return m_slot; }
    // Whether the next slot starts after a window `length` long: a slot
    // that starts at its end still belongs to it.
    bool pastEnd(REFERENCE_TIME length) const { return slotStart() > length; }

   private:
    REFERENCE_TIME slotTime(int64_t slot) const;
    // The whole slots in `slots` of them, no more than a hole can hold.
    static int64_t Whole(double slots, double slotUnits);

    double m_slotUnits = 400000.0;
    bool m_fromStart = true;
    int64_t m_slot = 0;
    REFERENCE_TIME m_shift = 0;
    REFERENCE_TIME m_lastArrival = kNoTime;
    REFERENCE_TIME m_step = 0;
  };
};

}  // namespace dsl
