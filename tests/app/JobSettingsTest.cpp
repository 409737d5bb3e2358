#include "app/core/JobSettings.h"

#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>

TEST(JobSettingsTest, AJobTakesEveryValueThatShapesTheEncodingFromTheVideosSettings) {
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
  EXPECT_EQ(job.input, "/in/a.avi");
  EXPECT_EQ(job.output, "/out/a.fwf");
  EXPECT_EQ(job.start, "3");
  EXPECT_EQ(job.end, "9");
  EXPECT_EQ((std::vector<wxString>{job.cropTop, job.cropRight, job.cropBottom, job.cropLeft}),
            (std::vector<wxString>{"1", "2", "3", "4"}));
  EXPECT_TRUE(job.deinterlace);
  EXPECT_TRUE(job.audioOnly);
  EXPECT_FALSE(job.keepAspect);
  EXPECT_TRUE(job.keepSourceSize);
  EXPECT_EQ(job.audioGain, -12);
  EXPECT_TRUE(job.expireEnabled);
  EXPECT_EQ(job.expireDate, "05-03-2030");
  EXPECT_EQ(job.streams, video.streams);
  EXPECT_EQ(job.audioOnlyDataPath, "/program/sync.bvs");

  // Settings without a date (none was ever picked) give a job without one.
  EXPECT_EQ(JobSettings::fromVideoSettings(VideoSettings(), "").expireDate, "");
}
