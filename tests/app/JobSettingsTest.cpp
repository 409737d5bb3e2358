#include "app/core/JobSettings.h"

#include "tests/app/PrintWxString.h"
#include "tests/app/VideoSettingsSamples.h"

#include <gtest/gtest.h>

TEST(JobSettingsTest, AJobKeepsTheVideosSettingsAndWhereTheAudioOnlyDataIs) {
  const VideoSettings video = FullVideoSettings();
  const JobSettings job = JobSettings::fromVideoSettings(video, "/program/sync.bvs");
  EXPECT_EQ(job.video, video);
  EXPECT_EQ(job.audioOnlyDataPath, "/program/sync.bvs");
  EXPECT_EQ(job.expireDateText(), "05-03-2009");

  // Settings without a date (none was ever picked) give a job without one.
  EXPECT_EQ(JobSettings::fromVideoSettings(VideoSettings(), "").expireDateText(), "");
}
