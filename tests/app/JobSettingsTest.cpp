#include "app/core/JobSettings.h"

#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>

TEST(JobSettingsTest, AJobKeepsTheVideosSettingsAndWhereTheAudioOnlyDataIs) {
  VideoSettings video;
  video.input = "/in/a.avi";
  video.output = "/out/a.fwf";
  video.start = "3";
  video.end = "9";
  video.cropTop = "1";
  video.cropRight = "2";
  video.cropBottom = "3";
  video.cropLeft = "4";
  video.deinterlace = true;
  video.audioOnly = true;
  video.keepAspect = false;
  video.keepSourceSize = true;
  video.audioGain = -12;
  video.expireEnabled = true;
  video.expireDate = wxDateTime(5, wxDateTime::Mar, 2030);
  video.streams[2] = streamProfile{{"1", "Modem", "160", "120", "10", "30", "16"}};

  const JobSettings job = JobSettings::fromVideoSettings(video, "/program/sync.bvs");
  EXPECT_EQ(job.video, video);
  EXPECT_EQ(job.audioOnlyDataPath, "/program/sync.bvs");
  EXPECT_EQ(job.expireDateText(), "05-03-2030");

  // Settings without a date (none was ever picked) give a job without one.
  EXPECT_EQ(JobSettings::fromVideoSettings(VideoSettings(), "").expireDateText(), "");
}
