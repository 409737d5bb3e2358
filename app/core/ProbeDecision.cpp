#include "app/core/ProbeDecision.h"

#include <wx/intl.h>

ProbeDecision::Outcome ProbeDecision::decide(const Facts& facts, bool audioOnlyUsable,
                                             const std::function<bool()>& askAudioOnly) {
  Outcome outcome;
  bool ok = facts.valid && facts.hasAudio && facts.audioRendered && facts.renderable;
  if (!facts.hasVideo) {
    if (audioOnlyUsable) {
      outcome.audioOnlyTicked = true;
    } else {
      ok = false;
    }
  }
  if (ok && !outcome.audioOnlyTicked && (!facts.videoRendered || facts.width == 0 || facts.height == 0)) {
    // Without a usable audio-only mode the answer could not be honoured: the file is not
    // encodable, and the question is not asked.
    ok = audioOnlyUsable && askAudioOnly();
    outcome.audioOnlyTicked = ok;
  }
  outcome.encodable = ok;
  outcome.showCodecMessage = !ok;
  if (!ok || !audioOnlyUsable) outcome.audioOnlyTicked = false;
  return outcome;
}

wxString ProbeDecision::codecMessage() {
  return _("Unable to find any audio/video codec.\n\n") +
         _("Perhaps an appropriate audio/video codec is not present on your computer.\n\n") +
         _("Try to download it by visiting the appropriate website.\n");
}
