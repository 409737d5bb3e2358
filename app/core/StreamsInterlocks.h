#pragma once

#include "app/core/streamProfile.h"

#include <array>

// The interlocks between "Encode audio only", "Maintain Aspect Ratio", "Maintain Source
// Dimension" and the streams table, apart from any window. The window copies the state
// of its controls into a `State`, runs one operation and shows the result: check-box
// ticks and enabled states, the enabled state of the crop fields and "Deinterlace", and
// which table columns are locked (read-only, their values hidden).
// The operations change the check boxes as the window would without running their
// handlers: one operation leads to another only where stated. Stateless; any thread.
class StreamsInterlocks {
 public:
  struct State {
    bool aspectRatioTicked = true;
    bool aspectRatioEnabled = true;
    bool sourceDimensionTicked = false;
    bool sourceDimensionEnabled = true;
    // The four crop fields and "Deinterlace".
    bool videoOptionsEnabled = true;
    std::array<bool, streamProfile::kColumnCount> locked{};

    bool operator==(const State& other) const;
  };

  // Audio only: video options off, both check boxes unticked and disabled, Width
  // unlocked and Height, Frame Rate and Video Bitrate locked. Otherwise: video options
  // on, aspect ratio ticked and enabled, source dimension unticked, those three columns
  // unlocked, then the source-dimension and the aspect-ratio interlocks in that order; so
  // aspect ratio ends ticked, source dimension unticked and disabled, Height locked.
  static void applyAudioOnlyState(State& state, bool audioOnly);
  // Ticked: source dimension unticked and disabled, Height locked. Unticked: source
  // dimension enabled, Height unlocked.
  static void applyAspectRatioState(State& state);
  // Ticked: aspect ratio unticked and disabled, Width and Height locked. Unticked:
  // aspect ratio enabled, Width and Height unlocked.
  static void applySourceDimensionState(State& state);
};
