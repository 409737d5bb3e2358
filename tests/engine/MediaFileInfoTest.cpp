/*
 * Checks what MediaFileInfo reports about a media file: validity, whether it can be rendered,
 * which streams it has, picture size, frame rate, sound format and duration. Real files from the
 * test media folder cover each kind of file. Where exact stream figures are needed, FakeMediaDet
 * stands in for the probe, paired with a path that does not exist so rendering is refused. The
 * problem messages are compared with the status DirectShowFileSource reports when it fails to open
 * the same path, so both use one wording.
 */
#include "engine/sources/MediaFileInfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "engine/runtime/aeEngineContext.h"
#include "engine/sources/DirectShowFileSource.h"
#include "tests/engine/FakeMediaDet.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMedia.h"

// Each test has one engine context, shared by every probe and file source it builds.
class MediaFileInfoTest : public ::testing::Test {
 protected:
  aeEngineContext context;
};

// Expected answers for one file; a file that is not valid is expected to report zero for every
// figure.
struct InfoCase {
  const char* file;
  bool valid, renderable, audio, video;
  int width, height;
  double fps;
  int channels, sampleRate;
  double duration;
};
// Lets gtest print a case by its file name instead of its raw bytes.
void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.file; }

class MediaFileInfoFileTest : public MediaFileInfoTest, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(MediaFileInfoFileTest, AnswersForEachKindOfFile) {
  const InfoCase& c = GetParam();
  MediaFileInfo info(&context, TestMedia::path(c.file));
  EXPECT_EQ(info.isValid(), c.valid);
  EXPECT_EQ(info.isRenderable(), c.renderable);
  EXPECT_EQ(info.hasAudio(), c.audio);
  EXPECT_EQ(info.hasVideo(), c.video);
  EXPECT_EQ(info.width(), c.width);
  EXPECT_EQ(info.height(), c.height);
  EXPECT_NEAR(info.frameRate(), c.fps, 0.01);
  EXPECT_EQ(info.channels(), c.channels);
  EXPECT_EQ(info.sampleRate(), c.sampleRate);
  EXPECT_NEAR(info.duration(), c.duration, 0.1);
  info.release();
}

// portrait.mov is expected as 240x320, its sides as stored; the mp3 files are valid and renderable
// with sound only; badaudio.wav is valid but not renderable and reports no stream; four.mkv,
// text.avi, empty.avi and broken.mp4 are not valid.
INSTANTIATE_TEST_SUITE_P(Files, MediaFileInfoFileTest,
                         ::testing::Values(InfoCase{"t.avi", true, true, true, true, 320, 240, 25, 2, 44100, 3},
                                           InfoCase{"t.mp4", true, true, true, true, 320, 240, 25, 2, 44100, 3},
                                           InfoCase{"t.mpg", true, true, true, true, 320, 240, 25, 1, 44100, 3},
                                           InfoCase{"t.3gp", true, true, true, true, 176, 144, 15, 1, 22050, 3},
                                           InfoCase{"portrait.mov", true, true, true, true, 240, 320, 29.97, 1, 48000,
                                                    3},
                                           InfoCase{"t50.mp4", true, true, true, true, 320, 240, 50, 1, 44100, 2},
                                           InfoCase{"t.mp3", true, true, true, false, 0, 0, 0, 1, 44100, 3},
                                           InfoCase{"cover.mp3", true, true, true, false, 0, 0, 0, 1, 44100, 3},
                                           InfoCase{"subs.mkv", true, true, true, true, 320, 240, 25, 2, 44100, 3},
                                           InfoCase{"odd.avi", true, true, true, true, 320, 240, 25, 1, 44100, 2},
                                           InfoCase{"vonly.avi", true, true, false, true, 320, 240, 25, 0, 0, 3},
                                           InfoCase{"four.mkv", false, false, false, false, 0, 0, 0, 0, 0, 0},
                                           InfoCase{"text.avi", false, false, false, false, 0, 0, 0, 0, 0, 0},
                                           InfoCase{"empty.avi", false, false, false, false, 0, 0, 0, 0, 0, 0},
                                           InfoCase{"broken.mp4", false, false, false, false, 0, 0, 0, 0, 0, 0},
                                           InfoCase{"badaudio.wav", true, false, false, false, 0, 0, 0, 0, 0, 0}),
                         [](const auto& info) {
                           // Test names may not contain dots, so t.avi becomes t_avi.
                           std::string name = info.param.file;
                           for (char& ch : name)
                             if (ch == '.') ch = '_';
                           return name;
                         });

// A video stream without a decoder leaves the file valid but not renderable; its video then counts
// as absent while its audio is kept.
TEST_F(MediaFileInfoTest, UndecodableVideoIsNoVideoAndNotRendered) {
  MediaFileInfo info(&context, TestMedia::path("nocodec.avi"));
  EXPECT_TRUE(info.isValid());
  EXPECT_FALSE(info.isRenderable());
  EXPECT_TRUE(info.videoNotRendered());
  EXPECT_FALSE(info.audioNotRendered());
  EXPECT_FALSE(info.hasVideo());
  EXPECT_TRUE(info.hasAudio());
}

TEST_F(MediaFileInfoTest, MissingFileIsNotValid) {
  MediaFileInfo info(&context, TestMedia::directory() + "/missing.avi");
  EXPECT_FALSE(info.isValid());
  EXPECT_FALSE(info.isRenderable());
}

// Four streams, one more than the limit of three, make the whole file not valid and empty every
// other answer, even though each stream is well formed on its own.
TEST_F(MediaFileInfoTest, MoreThanThreeStreamsIsNotValidAndNothingElseIsReported) {
  using S = FakeMediaDet;
  MediaFileInfo info(
      &context, "/nonexistent.avi",
      std::make_unique<S>(std::vector<S::Stream>{S::Video(3, 25), S::Video(3, 25), S::Audio(3), S::Audio(3)}));
  EXPECT_FALSE(info.isValid());
  EXPECT_FALSE(info.hasAudio());
  EXPECT_FALSE(info.hasVideo());
  EXPECT_EQ(info.duration(), 0.0);
}

// Duration is the longer of the two stream durations: 29.5 against 30 gives 30, and 31 against 30
// gives 31. The stated 60 fps comes back unchanged.
TEST_F(MediaFileInfoTest, DurationIsTheLongerStreamAndRatesAreKeptAsStated) {
  using S = FakeMediaDet;
  struct Case {
    double video, audio, duration;
  };
  for (const Case& c : {Case{29.5, 30, 30}, Case{30, 30, 30}, Case{31, 30, 31}}) {
    MediaFileInfo info(&context, "/nonexistent.avi",
                       std::make_unique<S>(std::vector<S::Stream>{S::Video(c.video, 60), S::Audio(c.audio)}));
    EXPECT_TRUE(info.isValid());
    EXPECT_EQ(info.duration(), c.duration);
    EXPECT_EQ(info.frameRate(), 60.0);  // no default and no scaling here
    EXPECT_FALSE(info.isRenderable());  // the made-up file does not exist
  }
}

// The fake video stream is given a rate of 0 with an S_FALSE result. The expected 29.97 is
// therefore what the portrait.mov file itself encodes, and the file source built on an identical
// fake must arrive at the same figure.
TEST_F(MediaFileInfoTest, VideoWithoutAStatedRateShowsTheRateTheSourceEncodes) {
  using S = FakeMediaDet;
  // A lambda builds the stream list, so the probe and the source each own a separate fake.
  auto streams = [] { return std::vector<S::Stream>{S::Video(3, 0, dsl::S_FALSE, 240, 320), S::Audio(3)}; };
  MediaFileInfo info(&context, TestMedia::path("portrait.mov"), std::make_unique<S>(streams()));
  DirectShowFileSource source(&context, TestMedia::path("portrait.mov"), std::make_unique<S>(streams()));
  ASSERT_TRUE(source.open().ok());
  // Measured from the time stamps and kept to the thousandth: a rate rounded
  // to half frames would drift against the sound by a second a minute.
  EXPECT_EQ(info.frameRate(), 29.97);
  EXPECT_EQ(source.frameRate(), info.frameRate());
  EXPECT_TRUE(info.isRenderable());
  EXPECT_EQ(info.refusal(), "");
}

// For a caller without messages of its own, the probe says why a file cannot be
// examined, and why its sound or its picture cannot be encoded; a file that
// does not open is refused by the file source in the same words.
TEST_F(MediaFileInfoTest, SaysWhyAFileOrItsSoundOrItsPictureCannotBeEncoded) {
  TestTempDir dir;
  // A named pipe gives a path that exists but is not a regular file.
  ASSERT_EQ(::mkfifo(dir.file("pipe.avi").c_str(), 0600), 0);
  struct Case {
    std::string path;
    const char* open;
    const char* sound;
    const char* picture;
  };
  const char* notRegular = "is not a regular file (a pipe, a device or a folder).";
  const Case cases[] = {
      {dir.path(), notRegular, "", ""},
      {dir.file("pipe.avi"), notRegular, "", ""},
      {"/dev/zero", notRegular, "", ""},
      {dir.file("missing.avi"), "cannot be opened as a media file: No such file or directory.", "", ""},
      {TestMedia::path("text.avi"), "cannot be opened as a media file: Invalid data found when processing input.", "",
       ""},
      {TestMedia::path("four.mkv"), "has 4 sound and video streams, more than the 3 a source may have.", "", ""},
      {TestMedia::path("t.avi"), "", "", ""},
      {TestMedia::path("t.wav"), "", "", "\" has no video."},
      {TestMedia::path("vonly.avi"), "", "\" has no sound.", ""},
      {TestMedia::path("badaudio.wav"), "", "its sound (stream 1) cannot be decoded.", "\" has no video."},
      {TestMedia::path("nocodec.avi"), "", "", "its video (stream 1) cannot be decoded."},
  };
  // An empty expectation means the message must be empty; otherwise the expected text only has to
  // appear inside it, because some expected texts are tails such as the closing quote after a file
  // name.
  auto expect = [](const std::string& said, const char* expected, const char* what) {
    if (*expected)
      EXPECT_NE(said.find(expected), std::string::npos) << what << ": " << said;
    else
      EXPECT_EQ(said, "") << what;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    MediaFileInfo info(&context, c.path);
    expect(info.openProblem(), c.open, "open");
    expect(info.soundProblem(), c.sound, "sound");
    expect(info.pictureProblem(), c.picture, "picture");
    // Only paths that fail to open are also given to DirectShowFileSource, whose status message
    // must match the probe's open problem word for word.
    if (info.openProblem().find("is not a regular file") != std::string::npos ||
        info.openProblem().find("cannot be opened") != std::string::npos) {
      DirectShowFileSource source(&context, c.path);
      (void)source.open();
      EXPECT_EQ(source.status().message(), info.openProblem());
    }
  }
}

TEST_F(MediaFileInfoTest, AFileTheUserMayNotReadIsRefusedAsSuch) {
  // root reads files whatever their mode bits are, so the permission refusal could not occur.
  if (::geteuid() == 0) GTEST_SKIP() << "run as root, which may read any file";
  TestTempDir dir;
  const std::string locked = dir.file("locked.avi");
  WriteFileBytes(locked, ReadFileBytes(TestMedia::path("t.avi")));
  // Mode 0 removes every permission from the copy, so opening it fails with a permission error
  // even though its bytes are those of t.avi.
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  MediaFileInfo info(&context, locked);
  EXPECT_NE(info.openProblem().find("cannot be opened as a media file: Permission denied."), std::string::npos)
      << info.openProblem();
  DirectShowFileSource source(&context, locked);
  (void)source.open();
  EXPECT_EQ(source.status().message(), info.openProblem());
}
