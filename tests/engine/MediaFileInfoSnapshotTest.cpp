#include "engine/sources/MediaFileInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/support/FfmpegTools.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMedia.h"

namespace {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// A 3-second clip, 160x120 at 25 frames per second: one second red, one green,
// one blue, under a white band across the top quarter, with its sound as the
// first stream, so the picture is taken from the second stream, from the right
// second and the right way up.
std::string MakeColourClip(const TestTempDir& dir) {
  const std::string path = dir.file("colours.avi");
  const std::string command =
      "ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=3 "
      "-f lavfi -i color=c=red:s=160x120:r=25:d=1 -f lavfi -i color=c=lime:s=160x120:r=25:d=1 "
      "-f lavfi -i color=c=blue:s=160x120:r=25:d=1 "
      "-filter_complex '[1:v][2:v][3:v]concat=n=3:v=1:a=0,drawbox=x=0:y=0:w=iw:h=ih/4:color=white:t=fill[v]' -map 0:a "
      "-map '[v]' "
      "-c:a pcm_s16le -c:v mpeg4 -q:v 2 -g 10 '" +
      path + "' 2>&1";
  std::string output;
  EXPECT_EQ(RunCommand(command, &output), 0) << output;
  return path;
}

// Decodes the JPEG with the ffmpeg tool: its size, and the colours at its
// centre and near its top.
std::string DecodeJpeg(const std::string& path, int* width, int* height, Rgb* centre, Rgb* top) {
  std::string size;
  if (RunCommand("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 '" + path + "'", &size) !=
      0)
    return "ffprobe failed: " + size;
  std::istringstream fields(size);
  std::string codec, w, h;
  std::getline(fields, codec, ',');
  std::getline(fields, w, ',');
  std::getline(fields, h);
  if (codec != "mjpeg") return "not a JPEG: " + size;
  *width = std::atoi(w.c_str());
  *height = std::atoi(h.c_str());
  std::string pixels;
  if (RunCommand("ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt rgb24 -", &pixels) != 0)
    return "ffmpeg could not decode it";
  if (pixels.size() != static_cast<std::size_t>(*width) * *height * 3) return "unexpected picture size";
  auto colourAt = [&](int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * *width + x) * 3;
    return Rgb{static_cast<unsigned char>(pixels[at]), static_cast<unsigned char>(pixels[at + 1]),
               static_cast<unsigned char>(pixels[at + 2])};
  };
  *centre = colourAt(*width / 2, *height * 5 / 8);
  *top = colourAt(*width / 2, *height / 10);
  return "";
}

class MediaFileInfoSnapshotTest : public ::testing::Test {
 protected:
  TestTempDir m_dir;
};

}  // namespace

TEST_F(MediaFileInfoSnapshotTest, WritesTheFrameShownAtThePositionAtTheAskedSize) {
  const std::string clip = MakeColourClip(m_dir);
  MediaFileInfo info(nullptr, clip);
  ASSERT_TRUE(info.hasVideo());
  ASSERT_EQ(info.width(), 160);
  struct Case {
    double seconds;
    int width, height;
    Rgb colour;
    int expectWidth, expectHeight;
  };
  const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
  const Case cases[] = {
      {0.5, -1, -1, red, 160, 120},                                 // the probed size
      {1.5, 64, 48, green, 64, 48},   {2.5, 33, 17, blue, 33, 17},  // odd sides
      {-4.0, 80, 60, red, 80, 60},                                  // before the start: the first frame
      {100.0, 80, -1, blue, 80, 120},                               // past the end: the last frame
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string jpeg = m_dir.file("snap" + std::to_string(n++) + ".jpg");
    ASSERT_TRUE(info.saveSnapshot(c.seconds, c.width, c.height, jpeg)) << c.seconds;
    int width = 0, height = 0;
    Rgb centre, top;
    ASSERT_EQ(DecodeJpeg(jpeg, &width, &height, &centre, &top), "") << c.seconds;
    EXPECT_EQ(width, c.expectWidth) << c.seconds;
    EXPECT_EQ(height, c.expectHeight) << c.seconds;
    EXPECT_NEAR(centre.r, c.colour.r, 40) << c.seconds;
    EXPECT_NEAR(centre.g, c.colour.g, 40) << c.seconds;
    EXPECT_NEAR(centre.b, c.colour.b, 40) << c.seconds;
    EXPECT_GT(top.r + top.g + top.b, 3 * 200) << c.seconds;  // the white band stays on top
  }
}

TEST_F(MediaFileInfoSnapshotTest, FailsWithoutAPictureAndLeavesNoFile) {
  MediaFileInfo sound(nullptr, TestMedia::path("t.wav"));
  EXPECT_FALSE(sound.saveSnapshot(1.0, -1, -1, m_dir.file("sound.jpg")));

  MediaFileInfo video(nullptr, TestMedia::path("t.mp4"));
  EXPECT_FALSE(video.saveSnapshot(1.0, 0, 120, m_dir.file("empty.jpg")));
  EXPECT_FALSE(video.saveSnapshot(1.0, -1, -1, m_dir.file("missing-folder/a.jpg")));
  video.release();
  EXPECT_FALSE(video.saveSnapshot(1.0, -1, -1, m_dir.file("released.jpg")));
  EXPECT_TRUE(m_dir.entries().empty());
}
