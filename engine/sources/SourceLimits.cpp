/*
 * Checks stream claims against the encoders' bounds and words the refusals, which refusal wraps
 * into a sentence naming file, kind and stream. chooseFrameRate takes an encodable stated rate,
 * else measures and rounds. lengthFitsFile judges a length by the bit rate it implies for the file
 * size; defaultClipEnd builds on it, and emptyWindowReason judges clip windows in SourceClock
 * units.
 */
#include "engine/sources/SourceLimits.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/decoding/SourceClock.h"

namespace {

// %.10g keeps up to ten significant digits without trailing zeros, so 29.97 prints as 29.97.
std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

}  // namespace

std::string SourceLimits::soundProblem(int32_t channels, int32_t sampleRate) {
  // Channels are checked before the sample rate, so a stream failing both is described by its
  // channels only.
  if (channels < 1 || channels > kMaxChannels)
    return "has " + std::to_string(channels) + " channels, outside 1 to " + std::to_string(kMaxChannels);
  if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate)
    return "has a sample rate of " + std::to_string(sampleRate) + " Hz, outside " + std::to_string(kMinSampleRate) +
           " to " + std::to_string(kMaxSampleRate) + " Hz";
  return "";
}

std::string SourceLimits::pictureProblem(int32_t width, int32_t height) {
  if (width < kMinFrameSide || height < kMinFrameSide || width > kMaxFrameSide || height > kMaxFrameSide)
    return "has pictures of " + std::to_string(width) + " x " + std::to_string(height) + " pixels, outside " +
           std::to_string(kMinFrameSide) + " to " + std::to_string(kMaxFrameSide) + " pixels a side";
  return "";
}

bool SourceLimits::frameRateEncodable(double rate) {
  // Both bounds are inclusive; NaN and infinities fail isfinite.
  return std::isfinite(rate) && rate >= kMinFrameRate && rate <= kMaxFrameRate;
}

std::string SourceLimits::frameRateProblem(double stated, double measured) {
  const std::string range = ", outside " + Number(kMinFrameRate) + " to " + Number(kMaxFrameRate);
  // A positive measured rate is named before the stated one; with neither positive, the stream has
  // no measurable rate.
  if (measured > 0.0 && std::isfinite(measured))
    return "runs at " + Number(measured) + " frames per second by its time stamps" + range;
  if (stated > 0.0 && std::isfinite(stated)) return "states " + Number(stated) + " frames per second" + range;
  return "has no frame rate that can be measured";
}

double SourceLimits::chooseFrameRate(double stated, const std::function<double()>& measure, double* measured) {
  // When the stated rate is taken, measure is never called and *measured stays 0.
  if (measured) *measured = 0.0;
  if (frameRateEncodable(stated)) return stated;
  double found = measure ? measure() : 0.0;
  if (!std::isfinite(found) || found < 0.0) found = 0.0;
  // The encoder keeps the rate to the thousandth; so does the window.
  found = std::round(found * 1000.0) / 1000.0;
  if (measured) *measured = found;
  return frameRateEncodable(found) ? found : 0.0;
}

bool SourceLimits::lengthFitsFile(double seconds, int64_t fileBytes) {
  if (!std::isfinite(seconds) || seconds <= 0.0) return false;
  // A size of -1, unknown, trusts any positive finite length.
  if (fileBytes < 0) return true;
  // For example 1,000,000 bytes over 10 s imply 800,000 bits per second, which must lie within the
  // bounds.
  const double bitsPerSecond = static_cast<double>(fileBytes) * 8.0 / seconds;
  return bitsPerSecond >= kMinBitsPerSecond && bitsPerSecond <= kMaxBitsPerSecond;
}

double SourceLimits::defaultClipEnd(double videoLength, bool videoMeasured, double audioLength, bool audioMeasured,
                                    int64_t fileBytes) {
  const bool video = lengthFitsFile(videoLength, fileBytes);
  const bool audio = lengthFitsFile(audioLength, fileBytes);
  if (video && audio) {
    const double shorter = std::min(videoLength, audioLength);
    const double longer = std::max(videoLength, audioLength);
    if (videoMeasured && audioMeasured) return shorter;
    // Unless both are measured, the longer wins only when it exceeds the shorter times
    // kWildLengthRatio; otherwise the shorter does.
    return longer > shorter * kWildLengthRatio ? longer : shorter;
  }
  if (video) return videoLength;
  if (audio) return audioLength;
  return -1.0;
}

std::string SourceLimits::emptyWindowReason(double start, double end, double sourceEnd, double frameRate,
                                            bool soundOnly) {
  return emptyWindowReason(dsl::SourceClock::Window(start, end), sourceEnd, frameRate, soundOnly);
}

std::string SourceLimits::emptyWindowReason(const dsl::ClipWindow& window, double sourceEnd, double frameRate,
                                            bool soundOnly) {
  // Judged in the clock's units, so that a window typed as one frame's width
  // holds that frame wherever it starts.
  const dsl::REFERENCE_TIME step = dsl::SourceClock::FrameStep(frameRateEncodable(frameRate) ? frameRate : 0.0);
  const dsl::REFERENCE_TIME from = window.start;
  // A window with an end must hold one frame; this is checked before the source's end.
  if (window.hasEnd() && !dsl::SourceClock::HoldsAFrame(from, window.end, step)) return "it is shorter than one frame";
  // Sound alone is encoded however little of it there is: the black picture
  // follows it.
  const dsl::REFERENCE_TIME through = dsl::SourceClock::FromSeconds(sourceEnd);
  // A negative sourceEnd is not judged; sound alone is empty only when the source ends at or
  // before the window's start.
  if (sourceEnd >= 0.0 && (soundOnly ? through <= from : !dsl::SourceClock::HoldsAFrame(from, through, step)))
    return endsAt(sourceEnd);
  return "";
}

std::string SourceLimits::endsAt(double at) {
  // To a tenth: the last frame's padding is no part of what the user sees;
  // a source shorter than that is told to the millisecond, never as ending
  // at 0 s.
  const double tenths = std::round(at * 10.0) / 10.0;
  // At 12.34 this gives 12.3 s; at 0.04 the tenths round to 0, so 0.04 s is told instead; at 0 it
  // is 0 s.
  return "it ends at " + seconds(tenths > 0.0 || at <= 0.0 ? tenths : std::round(at * 1000.0) / 1000.0);
}

std::string SourceLimits::seconds(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%g s", value);
  return text;
}

std::string SourceLimits::refusal(const std::string& path, bool video, int32_t streamNumber,
                                  const std::string& problem) {
  return "The source file \"" + path + "\" cannot be encoded: its " + (video ? "video" : "sound") + " (stream " +
         std::to_string(streamNumber) + ") " + problem + ".";
}

int64_t SourceLimits::fileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}
