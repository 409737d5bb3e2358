// Source pictures of every size and orientation, through whole jobs: tiny and
// odd sizes down to a single pixel, and pictures that the file says to show
// turned or mirrored. Sources are made with the ffmpeg tool; outputs are read
// back by the test-side reader and decoded by the ffmpeg tool, and their
// pictures checked pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
#include "tests/support/FixtureFiles.h"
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

// --- turned and mirrored pictures ---------------------------------------------

// A picture stored 64 x 48 that no turn or mirror leaves alike: a white
// top-left corner, a red bar down the right and a blue bar across the bottom
// left, on black, every edge on a multiple of 8.
const char* const kCornered =
    "color=c=black:s=64x48:r=25:d=1,drawbox=x=0:y=0:w=24:h=16:color=white:t=fill,"
    "drawbox=x=40:y=8:w=16:h=32:color=red:t=fill,drawbox=x=8:y=32:w=24:h=8:color=blue:t=fill";

enum class Corner { kTopLeft, kTopRight, kBottomLeft, kBottomRight };

struct TurnCase {
  const char* name;
  const char* rotate;  // the "rotate" tag the file is written with; "" none
  // Else the video track's display matrix, a b c d (each -1, 0 or 1), written
  // into its header: a point (p, q) of the stored picture, y down, is shown at
  // (a p + c q, b p + d q). All 0: the matrix as written.
  int matrix[4];
  int width, height;  // as displayed
  Corner white;       // where the white corner is shown
  friend void PrintTo(const TurnCase& c, std::ostream* out) { *out << c.name; }
};

// The video track's header ('tkhd', the one with a picture size) given the
// display matrix a b c d: its nine values are 16.16 fixed point but for the
// last column's 2.30, big-endian.
void PutDisplayMatrix(std::vector<uint8_t>& bytes, const int (&matrix)[4]) {
  const auto be = [&bytes](size_t at) {
    return static_cast<uint32_t>(bytes.at(at)) << 24 | bytes.at(at + 1) << 16 | bytes.at(at + 2) << 8 |
           bytes.at(at + 3);
  };
  const uint8_t tag[] = {'t', 'k', 'h', 'd'};
  int written = 0;
  for (auto at = std::search(bytes.begin(), bytes.end(), std::begin(tag), std::end(tag)); at != bytes.end();
       at = std::search(at + 1, bytes.end(), std::begin(tag), std::end(tag))) {
    const size_t box = static_cast<size_t>(at - bytes.begin()) - 4;
    const bool wide = bytes.at(box + 8) == 1;  // version 1: 64-bit times
    if (be(box) != (wide ? 104u : 92u)) continue;
    const size_t values = box + (wide ? 60 : 48);
    if (be(values + 36) == 0) continue;  // a sound track
    const int32_t fixed[9] = {
        matrix[0] * 65536, matrix[1] * 65536, 0, matrix[2] * 65536, matrix[3] * 65536, 0, 0, 0, 1 << 30};
    for (int i = 0; i < 9; ++i)
      for (int byte = 0; byte < 4; ++byte)
        bytes.at(values + 4 * i + byte) = static_cast<uint8_t>(static_cast<uint32_t>(fixed[i]) >> (24 - 8 * byte));
    ++written;
  }
  ASSERT_EQ(written, 1) << "video track headers";
}

class SourcePictureTurnTest : public SourcePictureTest, public ::testing::WithParamInterface<TurnCase> {
 protected:
  // The source as the case says to show it.
  static std::string Source(const TurnCase& c) {
    const std::string stored =
        FixtureFiles::Make("cornered.mp4", "-f lavfi -i \"" + std::string(kCornered) +
                                               "\" -f lavfi -i sine=duration=1 -c:v libx264 -pix_fmt yuv420p "
                                               "-c:a aac -shortest");
    const std::string name = std::string(c.name) + ".mp4";
    if (c.matrix[0] || c.matrix[1] || c.matrix[2] || c.matrix[3])
      return FixtureFiles::Edited(stored, name,
                                  [&c](std::vector<uint8_t>& bytes) { PutDisplayMatrix(bytes, c.matrix); });
    return FixtureFiles::Make(
        name, "-i '" + stored + "' -c copy" + (*c.rotate ? std::string(" -metadata:s:v rotate=") + c.rotate : ""));
  }
  static void ExpectWhiteAt(const Picture& p, Corner corner, const std::string& what) {
    for (Corner at : {Corner::kTopLeft, Corner::kTopRight, Corner::kBottomLeft, Corner::kBottomRight}) {
      const int x = at == Corner::kTopLeft || at == Corner::kBottomLeft ? 0 : p.width - 8;
      const int y = at == Corner::kTopLeft || at == Corner::kTopRight ? 0 : p.height - 8;
      if (at == corner)
        EXPECT_GT(p.mean(0, x, y, x + 8, y + 8), 200) << what;
      else
        EXPECT_LT(p.mean(0, x, y, x + 8, y + 8), 100) << what << ": another corner is white";
    }
  }
  // `p` shows what `expected` shows: every 8 x 8 block of every plane alike
  // within what coding loses.
  static void ExpectAlike(const Picture& p, const Picture& expected, const std::string& what) {
    ASSERT_EQ(p.width, expected.width) << what;
    ASSERT_EQ(p.height, expected.height) << what;
    double worst = 0;
    std::string where;
    for (int plane = 0; plane < 3; ++plane)
      for (int y = 0; y < p.height; y += 8)
        for (int x = 0; x < p.width; x += 8) {
          const double apart = std::fabs(p.mean(plane, x, y, x + 8, y + 8) - expected.mean(plane, x, y, x + 8, y + 8));
          if (apart > worst) {
            worst = apart;
            where = "plane " + std::to_string(plane) + " at " + std::to_string(x) + "," + std::to_string(y);
          }
        }
    EXPECT_LT(worst, 12) << what << ": " << where;
  }
};

// The file's display matrix says how the stored picture is shown, turned and
// mirrored: the probe, the encoded stream and the snapshot all show it as the
// ffmpeg tool does.
TEST_P(SourcePictureTurnTest, IsEncodedAsItIsDisplayed) {
  const TurnCase& c = GetParam();
  const std::string source = Source(c);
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
    ExpectAlike(still, shown, "the snapshot");
  }
  ASSERT_EQ(encode({source, 0, 0, 0, 0, std::nullopt}), "");
  Picture out;
  decodeOutput(c.width, c.height, &out);
  ExpectAlike(out, shown, "the encoded picture");
}

INSTANTIATE_TEST_SUITE_P(
    Turns, SourcePictureTurnTest,
    ::testing::Values(TurnCase{"Upright", "", {}, 64, 48, Corner::kTopLeft},
                      // Shown a quarter turn counter-clockwise.
                      TurnCase{"Rotate90", "90", {}, 48, 64, Corner::kBottomLeft},
                      TurnCase{"Rotate180", "180", {}, 64, 48, Corner::kBottomRight},
                      // Shown a quarter turn clockwise, as a phone held upright records.
                      TurnCase{"Rotate270", "270", {}, 48, 64, Corner::kTopRight},
                      // A mirror and a flip, whose angle alone reads as a half turn and as
                      // none.
                      TurnCase{"Mirrored", "", {-1, 0, 0, 1}, 64, 48, Corner::kTopRight},
                      TurnCase{"Flipped", "", {1, 0, 0, -1}, 64, 48, Corner::kBottomLeft},
                      // A quarter turn either way, mirrored.
                      TurnCase{"MirroredAcrossTheDiagonal", "", {0, 1, 1, 0}, 48, 64, Corner::kTopLeft},
                      TurnCase{"MirroredAcrossTheOtherDiagonal", "", {0, -1, -1, 0}, 48, 64, Corner::kBottomRight}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return info.param.name; });
