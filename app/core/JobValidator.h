#pragma once

#include "app/core/JobSettings.h"

#include <wx/string.h>

class AppUtils;
class UserPrompts;
class wxWindow;

// The checks a job passes before it is built, in their fixed order; the first that fails
// shows its message and the job is refused. "Empty" means exactly empty: no blanks are
// trimmed. Besides the checks of the "Video" page, the job is refused when:
//   - the input is the file whose last probe found nothing the engine can encode (the
//     Encode menu item stays enabled after a failed probe; the engine must never get
//     such a file);
//   - "Encode audio only" is ticked but the audio-only data file is missing;
//   - the temporary-files directory is not an existing folder the program may write in
//     (the engine writes every stream there first);
//   - the clip window holds less than one frame of an input whose end was measured: the
//     engine refuses such a window by the same rule, but only once the job runs.
// Checking the output never harms an existing file: it is opened for writing without
// being truncated, so a job refused by a later check leaves the old file as it was; a
// file the check creates is deleted again.
// GUI thread only: boxes and the overwrite question go through the prompts.
class JobValidator {
 public:
  // What the job controller knows beside the page.
  struct Context {
    wxString mediaExtension = "fwf";
    int sourceWidth = 720;
    int sourceHeight = 576;
    wxString tempDir;
    // The input whose last probe failed; empty when the last probe succeeded.
    wxString unusableInput;
    // What the last probe found of the job's own input: where it really ends, in
    // seconds (< 0: not known, as when its end was only claimed), and the frame rate
    // its picture is encoded at.
    double sourceEnd = -1.0;
    double sourceFrameRate = 0.0;
  };

  static bool validate(const JobSettings& job, const Context& context, const AppUtils& utils, UserPrompts& prompts,
                       wxWindow* owner);

  // Whether a file can be written at `path`, found without changing what is there.
  static bool canOpenForWriting(const wxString& path);
};
