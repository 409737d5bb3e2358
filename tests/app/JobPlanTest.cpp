/*
 * Job settings hold their stream rows and options as text cells. JobPlan::build turns them,
 * together with the source size, a temporary folder and a trailing 16, into the numeric plan the
 * engine runs: streams, encoded size, crop aspect and clip times. Its number-reading helpers and
 * the gain slider mapping are checked directly. OwnSizes and OneRow build the smallest jobs the
 * cases need, and Row fills one row's cells in table order.
 */
#include "app/core/JobPlan.h"

#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

class JobPlanTest : public ::testing::Test {
 protected:
  // A job whose rows keep their own sizes: neither size option is ticked.
  static JobSettings OwnSizes() {
    JobSettings job;
    // Both size options are cleared so that each row's own width and height cells decide the
    // stream size.
    job.video.keepAspect = false;
    job.video.keepSourceSize = false;
    return job;
  }
  // One ticked row of the given cells.
  static JobSettings OneRow(const streamProfile& row) {
    JobSettings job = OwnSizes();
    job.video.input = "/in/clip.avi";
    job.video.output = "/out/clip.fwf";
    job.video.streams[0] = row;
    return job;
  }
};

streamProfile Row(const char* name, const char* width, const char* height, const char* fps = "25",
                  const char* video = "256", const char* audio = "40", const char* encode = "1") {
  // The encode cell "1" ticks the row, and an empty one leaves it out.
  return streamProfile{{encode, name, width, height, fps, video, audio}};
}

}  // namespace

TEST_F(JobPlanTest, FrameSizesFollowTheSizeOptionsAndTheCroppedSource) {
  struct Case {
    const char* what;
    int sourceWidth, sourceHeight;
    const char* left;
    const char* right;
    bool keepAspect, keepSourceSize;
    const char* width;
    const char* height;
    int planWidth, planHeight;
    double aspect;
  };
  // With the source size, the width is the cropped width: 720 − 8 − 8 = 704. Cropping 10 gives an
  // aspect of 710/576 while the planned width stays 720. With the aspect option, the height is the
  // width over the aspect: 320 / (640/480) = 240. For the portrait source, the expected aspect is
  // 1.25, giving 320 / 1.25 = 256. A negative or empty cell gives 0, while "7x" reads as 7.
  const Case cases[] = {
      {"source size, 8 off each side", 720, 576, "8", "8", false, true, "320", "240", 704, 576, 704.0 / 576},
      {"source size, 10 off the left", 720, 576, "10", "0", false, true, "320", "240", 720, 576, 710.0 / 576},
      {"aspect ratio", 640, 480, "0", "0", true, false, "320", "", 320, 240, 640.0 / 480},
      {"aspect ratio of a portrait source", 480, 640, "0", "0", true, false, "320", "", 320, 256, 1.25},
      {"the row's own size", 640, 480, "0", "0", false, false, "400", "300", 400, 300, 640.0 / 480},
      {"empty cells set nothing", 640, 480, "0", "0", false, false, "", "", 0, 0, 640.0 / 480},
      {"a negative cell sets nothing", 640, 480, "0", "0", false, false, "-5", "7x", 0, 7, 640.0 / 480},
      {"no source size: aspect 1", 0, 0, "0", "0", true, false, "320", "", 320, 320, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JobSettings job = OneRow(Row("Web", c.width, c.height));
    job.video.cropLeft = c.left;
    job.video.cropRight = c.right;
    job.video.keepAspect = c.keepAspect;
    job.video.keepSourceSize = c.keepSourceSize;
    const JobPlan plan = JobPlan::build(job, c.sourceWidth, c.sourceHeight, "/tmp", 16);
    ASSERT_EQ(plan.streams.size(), 1u);
    EXPECT_EQ(plan.streams[0].width, c.planWidth);
    EXPECT_EQ(plan.streams[0].height, c.planHeight);
    EXPECT_DOUBLE_EQ(plan.cropAspect, c.aspect);
    // With a single stream, the encoded size is that stream's size.
    EXPECT_EQ(plan.encodedWidth, c.planWidth);
    EXPECT_EQ(plan.encodedHeight, c.planHeight);
  }
}

TEST_F(JobPlanTest, OnlyTickedRowsBecomeStreamsInTableOrderWithTheLargestSizeKept) {
  JobSettings job = OwnSizes();
  job.video.streams[1] = Row("Small", "160", "128", "12.5", "100", "22");
  job.video.streams[3] = Row("Skipped", "999", "999", "30", "999", "196", "");
  job.video.streams[4] = Row("Large", "512", "96", "25.0", "750", "96");
  // Row 3 is skipped despite its larger size because its encode cell is empty. The encoded size
  // takes the largest width (512, from Large) and the largest height (128, from Small) separately.
  // Rates in kbit/s are multiplied by 1000: 100 gives 100000.
  const JobPlan plan = JobPlan::build(job, 640, 480, "/tmp", 16);
  ASSERT_EQ(plan.streams.size(), 2u);
  EXPECT_EQ(plan.streams[0].name, "Small");
  EXPECT_DOUBLE_EQ(plan.streams[0].frameRate, 12.5);
  EXPECT_EQ(plan.streams[0].videoBitrate, 100000);
  EXPECT_EQ(plan.streams[0].audioBitrate, 22000);
  EXPECT_EQ(plan.streams[1].name, "Large");
  EXPECT_EQ(plan.encodedWidth, 512);
  EXPECT_EQ(plan.encodedHeight, 128);
  EXPECT_EQ(JobPlan::build(JobSettings(), 640, 480, "/tmp", 16).streams.size(), 0u) << "no ticked row, no stream";
}

TEST_F(JobPlanTest, AudioOnlyMakesEveryProfileASmallBlackPictureAndKeepsTheLastRowsWidth) {
  JobSettings job;
  job.video.audioOnly = true;
  job.audioOnlyDataPath = "/prog/sync.bvs";
  job.video.cropLeft = "100";
  job.video.streams[0] = Row("A", "320", "240", "10", "300", "32");
  job.video.streams[2] = Row("B", "400", "", "", "", "48");
  // In audio-only mode, every ticked row, even one with empty cells, becomes a 48 × 32 black
  // picture at 25 fps and 8000 bit/s. The encoded width is the last ticked row's width (400, from
  // B), and the height is 0.
  const JobPlan plan = JobPlan::build(job, 640, 480, "/tmp", 16);
  EXPECT_TRUE(plan.audioOnly);
  EXPECT_EQ(plan.blackVideoFile, "/prog/sync.bvs");
  ASSERT_EQ(plan.streams.size(), 2u);
  for (const JobPlan::Stream& stream : plan.streams) {
    EXPECT_EQ(stream.width, 48);
    EXPECT_EQ(stream.height, 32);
    EXPECT_DOUBLE_EQ(stream.frameRate, 25.0);
    EXPECT_EQ(stream.videoBitrate, 8000);
    EXPECT_EQ(stream.videoDescription, "black");
  }
  EXPECT_EQ(plan.encodedWidth, 400);
  EXPECT_EQ(plan.encodedHeight, 0);
}

TEST_F(JobPlanTest, TheGainSliderMapsOntoAGainFactor) {
  struct Case {
    int slider;
    float gain;  // < 0: no gain set
  };
  // A negative slider value s maps to (36 + s) / 36, so −18 gives 0.5 and −36 gives 0. Zero sets
  // no gain. A positive s maps to 1 + 19s / 36, so 18 gives 10.5 and 36 gives 20.
  const Case cases[] = {{-36, 0.0f}, {-18, 0.5f}, {-1, 35.0f / 36.0f}, {0, -1.0f}, {1, 1.0f + 19.0f / 36.0f},
                        {18, 10.5f}, {36, 20.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slider);
    const auto gain = JobPlan::gainFor(c.slider);
    if (c.gain < 0) {
      EXPECT_FALSE(gain.has_value());
    } else {
      ASSERT_TRUE(gain.has_value());
      EXPECT_FLOAT_EQ(*gain, c.gain);
    }
  }
  JobSettings job = OneRow(Row("Web", "320", "240"));
  job.video.audioGain = -18;
  // build passes the slider's gain into the stream.
  EXPECT_FLOAT_EQ(*JobPlan::build(job, 640, 480, "/tmp", 16).streams[0].gain, 0.5f);
}

TEST_F(JobPlanTest, TheAudioBitRateChoosesTheSampleRateAndChannels) {
  struct Case {
    const char* kbps;
    int bitrate, rate, channels;
  };
  // The audio bit rate picks the sample rate and channels: up to 11 kbit/s gives 8000 Hz mono,
  // 12–22 gives 11025 Hz mono, 23–40 gives 22050 Hz stereo, and 41 or more gives 44100 Hz stereo.
  const Case cases[] = {{"8", 8000, 8000, 1},     {"11", 11000, 8000, 1},  {"12", 12000, 11025, 1},
                        {"22", 22000, 11025, 1},  {"23", 23000, 22050, 2}, {"32", 32000, 22050, 2},
                        {"40", 40000, 22050, 2},  {"41", 41000, 44100, 2}, {"48", 48000, 44100, 2},
                        {"196", 196000, 44100, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kbps);
    const JobPlan plan = JobPlan::build(OneRow(Row("Web", "320", "240", "25", "256", c.kbps)), 640, 480, "/t", 16);
    EXPECT_EQ(plan.streams[0].audioBitrate, c.bitrate);
    EXPECT_EQ(plan.streams[0].sampleRate, c.rate);
    EXPECT_EQ(plan.streams[0].channels, c.channels);
  }
}

TEST_F(JobPlanTest, TheJobsOwnValuesComeThrough) {
  JobSettings job = OneRow(Row("Web", "320", "240"));
  job.video.start = "10";
  job.video.end = "0";
  job.video.cropTop = "2";
  job.video.cropRight = "4";
  job.video.cropBottom = "6";
  job.video.cropLeft = "8";
  job.video.deinterlace = true;
  job.video.expireEnabled = true;
  job.video.expireDate = wxDateTime(31, wxDateTime::Dec, 2030);
  // Times are read as seconds, and an end of "0" comes through as 0.0. The expiry date becomes
  // day-month-year with dashes. The second build leaves expireEnabled off, so no date is set.
  const JobPlan plan = JobPlan::build(job, 640, 480, "/var/tmp/fw", 16);
  EXPECT_EQ(plan.input, "/in/clip.avi");
  EXPECT_EQ(plan.output, "/out/clip.fwf");
  EXPECT_EQ(plan.tempDir, "/var/tmp/fw");
  EXPECT_DOUBLE_EQ(plan.clipStart, 10.0);
  EXPECT_DOUBLE_EQ(plan.clipEnd, 0.0);
  EXPECT_EQ(plan.cropTop, 2);
  EXPECT_EQ(plan.cropRight, 4);
  EXPECT_EQ(plan.cropBottom, 6);
  EXPECT_EQ(plan.cropLeft, 8);
  EXPECT_TRUE(plan.deinterlace);
  EXPECT_EQ(plan.expireDate, std::optional<std::string>("31-12-2030"));
  EXPECT_FALSE(JobPlan::build(OneRow(Row("Web", "320", "240")), 640, 480, "/t", 16).expireDate.has_value());
}

TEST_F(JobPlanTest, CellsAreReadAsFarAsTheyFormANumberAndHeldWithinTheEnginesRange) {
  // Only the leading digits count. No digits give 0, and values past the int range saturate at
  // INT_MAX.
  EXPECT_EQ(JobPlan::leadingInteger(""), 0);
  EXPECT_EQ(JobPlan::leadingInteger("17abc"), 17);
  EXPECT_EQ(JobPlan::leadingInteger("abc"), 0);
  EXPECT_EQ(JobPlan::leadingInteger("99999999999"), INT_MAX);
  EXPECT_DOUBLE_EQ(JobPlan::leadingNumber("12.5"), 12.5);
  EXPECT_DOUBLE_EQ(JobPlan::leadingNumber("x"), 0.0);
  // A video bit rate far beyond any choice does not wrap into a negative rate.
  const JobPlan plan = JobPlan::build(OneRow(Row("Web", "320", "240", "25", "99999999", "40")), 640, 480, "/t", 16);
  // 99999999 kbit/s times 1000 exceeds int, and the rate is expected to saturate at INT_MAX.
  EXPECT_EQ(plan.streams[0].videoBitrate, INT_MAX);
  // Crops larger than the source give no aspect rather than a negative or infinite one.
  JobSettings cropped = OneRow(Row("Web", "320", ""));
  cropped.video.keepAspect = true;
  // Cropping INT_MAX off a 480-high source leaves no height, and the aspect falls back to 1.0, as
  // it does when no source size is known.
  cropped.video.cropTop = "2147483647";
  EXPECT_DOUBLE_EQ(JobPlan::build(cropped, 640, 480, "/t", 16).cropAspect, 1.0);
}
