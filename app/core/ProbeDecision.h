#pragma once

#include <wx/string.h>

#include <functional>

// What the window makes of the engine's probe of a newly chosen input: whether the file
// can be encoded, whether as audio only, and whether the user must be told that it
// cannot. The question "Video cannot be encoded: encode only audio ?" is asked through
// `askAudioOnly` only when audio-only encoding is possible at all (the box is shown and
// enabled); otherwise a file whose video cannot be used is simply not encodable.
// Stateless; GUI thread (the question is modal).
class ProbeDecision {
 public:
  // The probe's answers.
  struct Facts {
    bool valid = false;
    bool hasAudio = false;
    bool audioRendered = false;
    bool renderable = false;
    bool hasVideo = false;
    bool videoRendered = false;
    int width = 0;
    int height = 0;
  };
  struct Outcome {
    bool encodable = false;         // the Encode buttons (and tool) are enabled
    bool audioOnlyTicked = false;   // "Encode audio only" ends ticked
    bool showCodecMessage = false;  // the file cannot be encoded: say so
  };

  static Outcome decide(const Facts& facts, bool audioOnlyUsable, const std::function<bool()>& askAudioOnly);

  // The information text of an input that cannot be encoded, each piece translated.
  static wxString codecMessage();
};
