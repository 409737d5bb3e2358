#include "app/core/JobSettings.h"

#include "app/core/VideoSettingsFile.h"

JobSettings JobSettings::fromVideoSettings(const VideoSettings& video, const wxString& audioOnlyDataPath) {
  JobSettings job;
  job.input = video.input;
  job.output = video.output;
  job.start = video.start;
  job.end = video.end;
  job.cropTop = video.cropTop;
  job.cropRight = video.cropRight;
  job.cropLeft = video.cropLeft;
  job.cropBottom = video.cropBottom;
  job.audioOnly = video.audioOnly;
  job.keepAspect = video.keepAspect;
  job.keepSourceSize = video.keepSourceSize;
  job.deinterlace = video.deinterlace;
  job.audioGain = video.audioGain;
  job.expireEnabled = video.expireEnabled;
  // The page always shows a date; settings made without one have no date to give.
  if (video.expireDate.IsValid()) job.expireDate = VideoSettingsFile::expireDateText(video.expireDate);
  job.streams = video.streams;
  job.audioOnlyDataPath = audioOnlyDataPath;
  return job;
}
