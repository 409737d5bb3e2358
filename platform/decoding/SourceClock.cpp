/*
 * Time arithmetic for stream clocks in 100-ns units. It rescales stamps with 128-bit
 * intermediates, turns typed seconds into clamped units, builds and tests the job's window,
 * derives a frame's step from a rate and chooses between a claimed and a delivered length.
 */
#include "platform/decoding/SourceClock.h"

#include <algorithm>
#include <cmath>

namespace dsl {

int64_t SourceClock::Rescale(int64_t a, int64_t b, int64_t c) {
  // Rounds |a| and restores the sign, so halves go away from zero: a=-3, b=1, c=2 gives (3+1)/2 =
  // 2, then -2. The 128-bit product cannot overflow, and the result is capped at INT64_MAX.
  const __int128 magnitude = (static_cast<__int128>(a < 0 ? -static_cast<__int128>(a) : a) * b + c / 2) / c;
  const __int128 limit = static_cast<__int128>(INT64_MAX);
  const __int128 bounded = magnitude > limit ? limit : magnitude;
  return static_cast<int64_t>(a < 0 ? -bounded : bounded);
}

ClipWindow SourceClock::Window(double startSeconds, double endSeconds) {
  ClipWindow window;
  window.start = std::max<REFERENCE_TIME>(0, FromSeconds(startSeconds));
  // An end that is 0, negative or not finite leaves the window without one. An end before the
  // start is raised to it.
  if (std::isfinite(endSeconds) && endSeconds > 0.0) window.end = std::max(window.start, FromSeconds(endSeconds));
  return window;
}

SourceClock::InWindow SourceClock::Place(REFERENCE_TIME start, const ClipWindow& window) {
  // A start equal to the end is still within.
  if (start < window.start) return InWindow::kBefore;
  if (window.hasEnd() && start > window.end) return InWindow::kAfter;
  return InWindow::kWithin;
}

REFERENCE_TIME SourceClock::ClampStamp(REFERENCE_TIME t) { return std::clamp(t, -kStampLimit, kStampLimit); }

REFERENCE_TIME SourceClock::FromSeconds(double seconds) {
  if (!std::isfinite(seconds)) return 0;
  // Clamped before llround, so the conversion never overflows.
  const double units = std::clamp(seconds * static_cast<double>(kUnitsPerSecond), -static_cast<double>(kStampLimit),
                                  static_cast<double>(kStampLimit));
  return std::llround(units);
}

REFERENCE_TIME SourceClock::FrameStep(double framesPerSecond) {
  const double rate = framesPerSecond > 0.0 && std::isfinite(framesPerSecond) ? framesPerSecond : kDefaultFrameRate;
  // 25 fps gives 400000 units. Rates above ten million still step by 1.
  return std::max<REFERENCE_TIME>(1, std::llround(static_cast<double>(kUnitsPerSecond) / rate));
}

REFERENCE_TIME SourceClock::Units(int64_t value, int num, int den) {
  if (num <= 0 || den <= 0) return 0;
  // For example, 90000 at 1/90000 s is 10000000 units, one second.
  return ClampStamp(Rescale(value, static_cast<int64_t>(num) * kUnitsPerSecond, den));
}

double SourceClock::Length(double claimedSeconds, double deliveredSeconds) {
  const double agreement = static_cast<double>(kClaimAgreement) / static_cast<double>(kUnitsPerSecond);
  // A negative claim counts as unknown. Claimed 10.0 s against delivered 10.3 s gives 10.0, and
  // against 10.6 s gives 10.6.
  if (claimedSeconds >= 0.0 && std::fabs(deliveredSeconds - claimedSeconds) <= agreement) return claimedSeconds;
  return deliveredSeconds;
}

}  // namespace dsl
