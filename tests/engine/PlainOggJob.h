#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/EncodeJob.h"
#include "frameWellCommon/Status.h"

class aeEngineFactory;

// The jobs the timing tests run: a source encoded into plain Ogg files, one
// per profile named NAME.ogg, in a folder of the test's, as fwencode --ogg does.

// A small profile: 160x128 at `frameRate`, 200 kbit/s of picture, 64 kbit/s of
// stereo sound at 44.1 kHz.
EncodeJobProfile SmallProfile(const std::string& name, double frameRate = 25.0);

// The job for `input` into `folder`; blackVideo, when not empty, is the
// audio-only data file's path; a clip end of 0: to the end.
EncodeJobDescription PlainOggJob(const std::string& input, const std::string& folder,
                                 const std::vector<EncodeJobProfile>& profiles, const std::string& blackVideo = "",
                                 double clipStart = 0.0, double clipEnd = 0.0);

// Opens, runs and waits for the job; one that has not ended within
// `limitMs` fails the test and is cancelled. Its result.
Status RunJob(aeEngineFactory& factory, const EncodeJobDescription& description, int64_t limitMs);
