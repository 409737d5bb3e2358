/*
 * Implements the Video page interlocks as plain functions over a State. Each operation first
 * adjusts ticks and then derives the enabled flags from the box those options depend on. The
 * security chain always ends in applyExpiry, so after any security change the date picker's
 * enabled flag follows the expiry tick.
 */
#include "app/core/VideoOptionInterlocks.h"

#include "app/core/VideoSettings.h"

bool VideoOptionInterlocks::State::operator==(const State& other) const {
  return generateHtml == other.generateHtml && showVideoTicked == other.showVideoTicked &&
         showVideoEnabled == other.showVideoEnabled && graphicToolbarTicked == other.graphicToolbarTicked &&
         graphicToolbarEnabled == other.graphicToolbarEnabled && secureVideo == other.secureVideo &&
         expiryTicked == other.expiryTicked && expiryEnabled == other.expiryEnabled &&
         expireDateEnabled == other.expireDateEnabled;
}

namespace {

// Sets only enabled flags and leaves ticks alone, which is why loaded can show ticked options that
// are disabled.
void EnableHtmlOptions(VideoOptionInterlocks::State& state) {
  state.showVideoEnabled = state.generateHtml;
  state.graphicToolbarEnabled = state.generateHtml;
}

}  // namespace

void VideoOptionInterlocks::applyGenerateHtml(State& state) {
  if (!state.generateHtml) {
    state.showVideoTicked = false;
    state.graphicToolbarTicked = false;
  }
  EnableHtmlOptions(state);
}

void VideoOptionInterlocks::applySecureVideo(State& state) {
  // Unticking the security clears the expiry tick before the expiry box is disabled, so a disabled
  // expiry box is never left ticked.
  if (!state.secureVideo) state.expiryTicked = false;
  state.expiryEnabled = state.secureVideo;
  applyExpiry(state);
}

void VideoOptionInterlocks::applyExpiry(State& state) { state.expireDateEnabled = state.expiryTicked; }

VideoOptionInterlocks::State VideoOptionInterlocks::loaded(const VideoSettings& settings) {
  State state;
  state.generateHtml = settings.generateHtml;
  // A file may hold ticked options without the page they belong to: they are shown as
  // the file has them, only not available.
  state.showVideoTicked = settings.showVideo;
  state.graphicToolbarTicked = settings.graphicToolbar;
  EnableHtmlOptions(state);
  state.secureVideo = settings.secureVideo;
  state.expiryTicked = settings.expireEnabled;
  // Runs the security interlock on the loaded ticks: an expiry read from a file survives only when
  // the video is secured.
  applySecureVideo(state);
  return state;
}

void VideoOptionInterlocks::reset(State& state) {
  state.showVideoTicked = false;
  state.graphicToolbarTicked = false;
  state.secureVideo = false;
  // The HTML options' enabled flags are not touched here; they keep what generateHtml last
  // decided.
  applySecureVideo(state);
}
