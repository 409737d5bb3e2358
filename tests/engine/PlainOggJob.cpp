/*
 * Helpers for engine tests that build a small encode profile and a plain-Ogg job description and
 * then run a job with a time limit. The output and the temporary directory share one folder.
 * RunJob opens the job and starts it only if opening succeeded. It waits up to limitMs, cancels
 * the job if it is still running, and returns the job's final status.
 */
#include "tests/engine/PlainOggJob.h"

#include <gtest/gtest.h>

#include "engine/aeEngineFactory.h"

EncodeJobProfile SmallProfile(const std::string& name, double frameRate) {
  EncodeJobProfile profile;
  profile.name = name;
  profile.width = 160;
  profile.height = 128;
  profile.frameRate = frameRate;
  profile.videoBitrate = 200000;
  profile.audioBitrate = 64000;
  profile.sampleRate = 44100;
  profile.channels = 2;
  return profile;
}

EncodeJobDescription PlainOggJob(const std::string& input, const std::string& folder,
                                 const std::vector<EncodeJobProfile>& profiles, const std::string& blackVideo,
                                 double clipStart, double clipEnd) {
  EncodeJobDescription description;
  description.input = input;
  description.clipStart = clipStart;
  description.clipEnd = clipEnd;
  description.output = folder;
  // Temporary files are written into the output folder as well.
  description.temporaryDirectory = folder;
  description.plainOgg = true;
  description.profiles = profiles;
  description.blackVideoFile = blackVideo;
  return description;
}

// If open fails, its status is returned and the job is never started.
Status RunJob(aeEngineFactory& factory, const EncodeJobDescription& description, int64_t limitMs) {
  EncodeJob job(factory, description);
  Status result = job.open();
  if (result.ok()) {
    job.start();
    // On timeout the test is failed and the job cancelled, and wait still collects the job's final
    // status.
    if (!job.waitFor(limitMs)) {
      ADD_FAILURE() << "the job did not finish";
      job.cancel();
    }
    result = job.wait();
  }
  return result;
}
