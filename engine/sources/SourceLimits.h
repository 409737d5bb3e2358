#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace dsl {
struct ClipWindow;
}  // namespace dsl

// What an input's streams may claim for a job to encode them, and how far a
// claim is believed. Headers are written by anyone: a claim outside these
// ranges would size buffers, time frames or end the clip window by a number
// nothing checked, so the probe and the file source refuse such a stream with
// a message that names it, instead of encoding it wrongly.
//
// The ranges hold every real file: sound from telephone to studio rates and
// up to the channel count the resampler mixes down; pictures of any size that
// decodes, from a single pixel up to 8K (a side of one pixel is stretched to
// the two that planar 4:2:0 needs, and the video encoder scales every picture
// to a frame of its own); frame rates from slide shows to high-speed cameras,
// which the video encoder takes.
// Plain functions, any thread.
class SourceLimits {
 public:
  static constexpr int32_t kMinSampleRate = 1000;
  static constexpr int32_t kMaxSampleRate = 384000;
  static constexpr int32_t kMaxChannels = 64;
  static constexpr int32_t kMinFrameSide = 1;
  static constexpr int32_t kMaxFrameSide = 8192;
  static constexpr double kMinFrameRate = 1.0;
  static constexpr double kMaxFrameRate = 1000.0;
  // A length whose file would carry fewer or more bits a second than these is
  // a claim, not a length.
  static constexpr double kMinBitsPerSecond = 200.0;
  static constexpr double kMaxBitsPerSecond = 1e10;
  // Stream lengths further apart than this factor cannot both be right.
  static constexpr double kWildLengthRatio = 100.0;

  // "" when a sound of this format can be encoded, else why not, as the end
  // of a sentence: "has a sample rate of 1 Hz, outside 1000 to 384000 Hz".
  static std::string soundProblem(int32_t channels, int32_t sampleRate);
  // The same for a picture size.
  static std::string pictureProblem(int32_t width, int32_t height);
  static bool frameRateEncodable(double rate);
  // Why neither the stated nor the measured rate (0: none) can be encoded.
  static std::string frameRateProblem(double stated, double measured);

  // The frame rate a video is encoded at: the rate the file states when it can
  // be encoded, else the one `measure` finds in the stream's own time stamps
  // (kept to the thousandth, as the encoder keeps it); 0 when neither can be.
  // The probe and the file source both decide with this, so the window shows
  // the rate that is encoded.
  static double chooseFrameRate(double stated, const std::function<double()>& measure, double* measured = nullptr);

  // Whether a length claim fits the file's size (bytes; unknown when < 0).
  static bool lengthFitsFile(double seconds, int64_t fileBytes);
  // The clip end a source defaults to, from its streams' lengths (seconds,
  // < 0 unknown), each measured from its packets or only claimed: lengths that
  // do not fit the file are dropped; of two that remain, the shorter, unless
  // one is only claimed and they are wildly apart, when the shorter is the
  // claim in doubt and the window must not shrink to it. -1 when none is left.
  static double defaultClipEnd(double videoLength, bool videoMeasured, double audioLength, bool audioMeasured,
                               int64_t fileBytes);

  // Why a clip window from `start` to `end` seconds (an end of 0: to the end)
  // holds nothing of a source that ends at `sourceEnd` seconds (< 0: unknown)
  // and shows `frameRate` frames a second: less than one frame of it is
  // nothing. "" when the window holds at least a frame, else the end of a
  // sentence: "it is shorter than one frame", "it ends at 2 s".
  // With `soundOnly` (the source's picture is the black video), any sound
  // after the start is something.
  static std::string emptyWindowReason(double start, double end, double sourceEnd, double frameRate,
                                       bool soundOnly = false);
  // The same for the job's window, as it was made.
  static std::string emptyWindowReason(const dsl::ClipWindow& window, double sourceEnd, double frameRate,
                                       bool soundOnly);
  // "it ends at 2 s", to a tenth of a second.
  static std::string endsAt(double at);
  // "2.5 s": a time as the messages give it.
  static std::string seconds(double value);

  // The user's message for a stream that is refused: names the file, the kind
  // and the stream's number (from 1), then the problem.
  static std::string refusal(const std::string& path, bool video, int32_t streamNumber, const std::string& problem);
  // The size of a file in bytes; -1 when it cannot be read.
  static int64_t fileSize(const std::string& path);
};
