// Source pictures of every size and orientation, through whole jobs: tiny and
// odd sizes down to a single pixel, and pictures that the file says to show
// turned. Sources are made with the ffmpeg tool; outputs are read back by the
// test-side reader and decoded by the ffmpeg tool, and their pictures checked
// pixel by pixel.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/EncodeJob.h"
#include "engine/aeEngineFactory.h"
#include "engine/sources/MediaFileInfo.h"
#include "tests/support/FfmpegTools.h"
#include "tests/support/HFrameProfiles.h"
#include "tests/support/HFrameTestReader.h"
#include "tests/support/ScopedCaptureDevices.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr int64_t kJobLimitMs = 120000;
// A flat colour whose Y, Cb and Cr all differ, so a chroma plane written over
// another, or read from outside the picture, shows in every pixel.
constexpr int kColour[3] = {104, 173, 94};
// Lossless 4:2:0 pictures of any size, odd sides included, in that colour;
// `seconds` long, or endless when 0.
std::string FlatPictures(const std::string& size, int seconds) {
  return "testsrc=s=" + size + ":r=25" + (seconds > 0 ? ":d=" + std::to_string(seconds) : std::string()) +
         ",format=yuv420p,lutyuv=y=" + std::to_string(kColour[0]) + ":u=" + std::to_string(kColour[1]) +
         ":v=" + std::to_string(kColour[2]);
}
// The profile the tiny pictures are encoded at: the ffmpeg tool decodes no
// Theora picture narrower than 18 pixels, so not the 16 of a tiny source's own
// size.
constexpr int kTinyOutWidth = 48;
constexpr int kTinyOutHeight = 32;

// One decoded picture in planar 4:4:4.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;
  int at(int plane, int x, int y) const { return bytes[(static_cast<size_t>(plane) * height + y) * width + x]; }
  // The mean of a plane over the rectangle [x0, x1) x [y0, y1).
  double mean(int plane, int x0, int y0, int x1, int y1) const {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) sum += at(plane, x, y);
    return sum / ((x1 - x0) * (y1 - y0));
  }
  double mean(int plane) const { return mean(plane, 0, 0, width, height); }
};

// The last picture of `path` as the ffmpeg tool shows it (turned as its
// player would turn it), `width` x `height`: by then a live source has
// delivered its own pictures.
std::string LastPicture(const std::string& path, int width, int height, Picture* picture) {
  std::string raw;
  if (RunCommand("ffmpeg -nostdin -v error -i '" + path + "' -map 0:v:0 -f rawvideo -pix_fmt yuv444p -", &raw) != 0)
    return "ffmpeg could not decode " + path;
  const size_t size = static_cast<size_t>(width) * height * 3;
  if (raw.empty() || raw.size() % size != 0)
    return "the pictures of " + path + " are not " + std::to_string(width) + " x " + std::to_string(height);
  picture->width = width;
  picture->height = height;
  picture->bytes.assign(raw.end() - static_cast<std::ptrdiff_t>(size), raw.end());
  return "";
}

std::string Make(const std::string& command) {
  std::string output;
  return RunCommand("ffmpeg -nostdin -v error -y " + command + " 2>&1", &output) == 0 ? "" : output;
}

void ExpectColour(const Picture& picture) {
  for (int plane = 0; plane < 3; ++plane) {
    EXPECT_NEAR(picture.mean(plane), kColour[plane], 3.0) << "plane " << plane;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        ASSERT_NEAR(picture.at(plane, x, y), kColour[plane], 10) << "plane " << plane << " at " << x << "," << y;
  }
}

}  // namespace

class SourcePictureTest : public ::testing::Test {
 protected:
  TestTempDir m_dir;
  aeEngineFactory m_factory;

  struct Job {
    std::string input;          // "" for the capture devices
    int width = 0, height = 0;  // 0: the source's own
    int cropLeft = 0, cropRight = 0;
    std::optional<EncodeJobDescription::Capture> capture;
  };
  // Encodes into one profile; "" or why the job failed.
  std::string encode(const Job& what) {
    EncodeJobDescription job;
    job.input = what.input;
    job.output = m_dir.file("job.fwf");
    job.temporaryDirectory = m_dir.path();
    job.cropLeft = what.cropLeft;
    job.cropRight = what.cropRight;
    job.capture = what.capture;
    EncodeJobProfile profile;
    profile.name = "profile";
    profile.width = what.width;
    profile.height = what.height;
    profile.frameRate = 25.0;
    profile.videoBitrate = 400000;
    profile.audioBitrate = 64000;
    profile.sampleRate = 44100;
    profile.channels = 2;
    job.profiles.push_back(profile);
    EncodeJob encoding(m_factory, job);
    if (const Status opened = encoding.open(); !opened.ok()) return opened.message();
    encoding.start();
    if (!encoding.waitFor(kJobLimitMs)) return "the job did not finish";
    const Status result = encoding.wait();
    return result.ok() ? "" : result.message();
  }
  // The written profile's video stream and its last picture.
  void decodeOutput(int width, int height, Picture* picture) {
    HFrameTestFile file;
    std::vector<ProbedStream> streams;
    const std::string ogg = m_dir.file("profile.ogg");
    ASSERT_EQ(DecodeProfile(m_dir.file("job.fwf"), 0, ogg, &file, &streams), "");
    ASSERT_EQ(streams.size(), 2u);
    const ProbedStream& video = streams[0].width > 0 ? streams[0] : streams[1];
    EXPECT_EQ(video.width, width);
    EXPECT_EQ(video.height, height);
    // Still pictures: every frame after the first repeats it, in packets that
    // a reader neither decodes nor counts.
    EXPECT_GE(video.frames, 1);
    ASSERT_EQ(LastPicture(ogg, width, height, picture), "");
  }
};

// --- tiny and odd sizes --------------------------------------------------------

struct TinyCase {
  int width, height;
  int cropLeft = 0, cropRight = 0;
  friend void PrintTo(const TinyCase& c, std::ostream* out) { *out << c.width << "x" << c.height; }
};

class SourcePictureSizeTest : public SourcePictureTest, public ::testing::WithParamInterface<TinyCase> {};

// Every picture that decodes is encoded, however small or odd: the probe shows
// the size handed to the encoders, its sides made even (one pixel is stretched
// to two), and the profile gets its own size. The colour survives in every
// pixel, so no plane was written over another or read from outside the
// picture.
TEST_P(SourcePictureSizeTest, IsEncodedWholeAtTheSourceSize) {
  const TinyCase& c = GetParam();
  const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
  const std::string source = m_dir.file("tiny.mkv");
  ASSERT_EQ(Make("-f lavfi -i \"" + FlatPictures(size, 1) +
                 "\" -f lavfi -i sine=duration=1 -c:v ffv1 -c:a pcm_s16le -shortest '" + source + "'"),
            "");

  const int handedWidth = c.width < 2 ? 2 : c.width & ~1;
  const int handedHeight = c.height < 2 ? 2 : c.height & ~1;
  {
    std::unique_ptr<MediaFileInfo> info = m_factory.createMediaFileInfo(source);
    EXPECT_TRUE(info->isRenderable()) << info->refusal();
    EXPECT_EQ(info->width(), handedWidth);
    EXPECT_EQ(info->height(), handedHeight);
  }
  ASSERT_EQ(encode({source, kTinyOutWidth, kTinyOutHeight, c.cropLeft, c.cropRight, std::nullopt}), "");
  Picture out;
  decodeOutput(kTinyOutWidth, kTinyOutHeight, &out);
  ExpectColour(out);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SourcePictureSizeTest,
    ::testing::Values(TinyCase{1, 1}, TinyCase{1, 2}, TinyCase{2, 1}, TinyCase{2, 2}, TinyCase{2, 4}, TinyCase{3, 3},
                      TinyCase{3, 5}, TinyCase{4, 4}, TinyCase{5, 3}, TinyCase{5, 5}, TinyCase{6, 6}, TinyCase{1, 17},
                      TinyCase{17, 1}, TinyCase{15, 16}, TinyCase{16, 15}, TinyCase{16, 16}, TinyCase{17, 17},
                      // A cut that leaves a narrow picture at an offset.
                      TinyCase{36, 20, 6, 2}),
    [](const ::testing::TestParamInfo<TinyCase>& info) {
      const TinyCase& c = info.param;
      return std::to_string(c.width) + "x" + std::to_string(c.height) +
             (c.cropLeft || c.cropRight ? "Cut" + std::to_string(c.cropLeft) + "And" + std::to_string(c.cropRight)
                                        : "");
    });

// A capture device with a tiny picture goes through the capture branch's own
// conversion.
TEST_F(SourcePictureTest, ATinyCameraPictureIsCapturedWhole) {
  ScopedCaptureDevices devices;
  devices.add(ScopedCaptureDevices::Kind::Video,
              dsl::CaptureDevice{"Tiny Camera", "lavfi", FlatPictures("6x4", 0) + ",realtime", {}});
  devices.addMicrophone("Test Microphone");
  ASSERT_EQ(encode({"", kTinyOutWidth, kTinyOutHeight, 0, 0, EncodeJobDescription::Capture{1, 1, 2.0}}), "");
  Picture out;
  decodeOutput(kTinyOutWidth, kTinyOutHeight, &out);
  ExpectColour(out);
}

// --- turned pictures ------------------------------------------------------------

enum class Side { kTop, kBottom, kLeft, kRight };

struct TurnCase {
  const char* name;
  const char* rotate;  // the "rotate" tag the file is written with; "" none
  int width, height;   // as displayed
  Side white;          // where the picture's white top half is shown
  friend void PrintTo(const TurnCase& c, std::ostream* out) { *out << c.name; }
};

class SourcePictureTurnTest : public SourcePictureTest, public ::testing::WithParamInterface<TurnCase> {
 protected:
  static double SideLuma(const Picture& p, Side side) {
    switch (side) {
      case Side::kTop: return p.mean(0, 0, 0, p.width, p.height / 2);
      case Side::kBottom: return p.mean(0, 0, p.height / 2, p.width, p.height);
      case Side::kLeft: return p.mean(0, 0, 0, p.width / 2, p.height);
      case Side::kRight: return p.mean(0, p.width / 2, 0, p.width, p.height);
    }
    return 0;
  }
  static Side Opposite(Side side) {
    switch (side) {
      case Side::kTop: return Side::kBottom;
      case Side::kBottom: return Side::kTop;
      case Side::kLeft: return Side::kRight;
      case Side::kRight: return Side::kLeft;
    }
    return side;
  }
  static void ExpectWhiteAt(const Picture& p, Side side, const std::string& what) {
    EXPECT_GT(SideLuma(p, side), 200) << what;
    EXPECT_LT(SideLuma(p, Opposite(side)), 40) << what;
  }
};

// A picture stored 64 x 48 with its top half white: the file's display matrix
// says how it is shown, and the probe, the encoded stream and the snapshot all
// show it so, as the ffmpeg tool does.
TEST_P(SourcePictureTurnTest, IsEncodedAsItIsDisplayed) {
  const TurnCase& c = GetParam();
  const std::string stored = m_dir.file("stored.mp4");
  const std::string source = m_dir.file("turned.mp4");
  ASSERT_EQ(Make("-f lavfi -i \"color=c=black:s=64x48:r=25:d=1,drawbox=x=0:y=0:w=64:h=24:color=white:t=fill\" "
                 "-f lavfi -i sine=duration=1 -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest '" +
                 stored + "'"),
            "");
  ASSERT_EQ(Make("-i '" + stored + "' -c copy " +
                 (*c.rotate ? std::string("-metadata:s:v rotate=") + c.rotate : std::string()) + " '" + source + "'"),
            "");
  Picture shown;
  ASSERT_EQ(LastPicture(source, c.width, c.height, &shown), "");
  ExpectWhiteAt(shown, c.white, "the ffmpeg tool's own picture");

  {
    std::unique_ptr<MediaFileInfo> info = m_factory.createMediaFileInfo(source);
    EXPECT_TRUE(info->isRenderable()) << info->refusal();
    EXPECT_EQ(info->width(), c.width);
    EXPECT_EQ(info->height(), c.height);
    const std::string snapshot = m_dir.file("snapshot.jpg");
    ASSERT_TRUE(info->saveSnapshot(0.0, -1, -1, snapshot));
    Picture still;
    ASSERT_EQ(LastPicture(snapshot, c.width, c.height, &still), "");
    ExpectWhiteAt(still, c.white, "the snapshot");
  }
  ASSERT_EQ(encode({source, 0, 0, 0, 0, std::nullopt}), "");
  Picture out;
  decodeOutput(c.width, c.height, &out);
  ExpectWhiteAt(out, c.white, "the encoded picture");
}

INSTANTIATE_TEST_SUITE_P(Turns, SourcePictureTurnTest,
                         ::testing::Values(TurnCase{"Upright", "", 64, 48, Side::kTop},
                                           // Shown a quarter turn counter-clockwise.
                                           TurnCase{"Rotate90", "90", 48, 64, Side::kLeft},
                                           TurnCase{"Rotate180", "180", 64, 48, Side::kBottom},
                                           // Shown a quarter turn clockwise, as a phone held upright records.
                                           TurnCase{"Rotate270", "270", 48, 64, Side::kRight}),
                         [](const ::testing::TestParamInfo<TurnCase>& info) { return info.param.name; });
