/*
 * Keeps the streams page's check boxes and locked columns consistent. Aspect ratio and source
 * dimension exclude each other, and audio-only disables both and locks height, frame rate and
 * video bitrate. Each apply function edits a State in place.
 */
#include "app/core/StreamsInterlocks.h"

bool StreamsInterlocks::State::operator==(const State& other) const {
  return aspectRatioTicked == other.aspectRatioTicked && aspectRatioEnabled == other.aspectRatioEnabled &&
         sourceDimensionTicked == other.sourceDimensionTicked &&
         sourceDimensionEnabled == other.sourceDimensionEnabled && videoOptionsEnabled == other.videoOptionsEnabled &&
         locked == other.locked;
}

void StreamsInterlocks::applyAudioOnlyState(State& state, bool audioOnly) {
  auto lock = [&](bool height, bool frameRate, bool videoBitrate) {
    state.locked[streamProfile::kHeight] = height;
    state.locked[streamProfile::kFrameRate] = frameRate;
    state.locked[streamProfile::kVideoBitrate] = videoBitrate;
  };
  if (audioOnly) {
    state.videoOptionsEnabled = false;
    state.aspectRatioEnabled = false;
    state.aspectRatioTicked = false;
    state.sourceDimensionEnabled = false;
    state.sourceDimensionTicked = false;
    // Width stays editable in audio-only mode; only the three video columns are locked.
    state.locked[streamProfile::kWidth] = false;
    lock(true, true, true);
    return;
  }
  // Leaving audio-only resets aspect ratio to ticked; source dimension runs first, so the
  // aspect-ratio pass runs last, locks height and disables source dimension.
  state.videoOptionsEnabled = true;
  state.aspectRatioEnabled = true;
  state.aspectRatioTicked = true;
  state.sourceDimensionTicked = false;
  lock(false, false, false);
  applySourceDimensionState(state);
  applyAspectRatioState(state);
}

void StreamsInterlocks::applyAspectRatioState(State& state) {
  if (state.aspectRatioTicked) {
    state.sourceDimensionTicked = false;
    state.sourceDimensionEnabled = false;
  } else {
    state.sourceDimensionEnabled = true;
  }
  // Height is locked exactly while the aspect ratio is ticked.
  state.locked[streamProfile::kHeight] = state.aspectRatioTicked;
}

void StreamsInterlocks::applySourceDimensionState(State& state) {
  if (state.sourceDimensionTicked) {
    state.aspectRatioTicked = false;
    state.aspectRatioEnabled = false;
  } else {
    state.aspectRatioEnabled = true;
  }
  // A ticked source dimension locks both width and height, and unticking it frees both.
  state.locked[streamProfile::kWidth] = state.sourceDimensionTicked;
  state.locked[streamProfile::kHeight] = state.sourceDimensionTicked;
}
