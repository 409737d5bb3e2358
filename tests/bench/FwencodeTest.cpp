// fwencode as scripts run it: a job it cannot do honestly is refused at once,
// with its cause and a non-zero exit code, and leaves nothing on disk; what it
// can do is written and decodes. Each run has a time limit, so a hang fails
// the test instead of blocking the run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/FfmpegTools.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMedia.h"

namespace {

constexpr int kRefused = 1;
constexpr int kWrongArguments = 2;
// What `timeout` answers for a run it had to stop.
constexpr int kHung = 124;

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct Outcome {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

// Runs the built fwencode with `args`, stopped after a minute; `as` goes
// before it (another user, say).
Outcome Fwencode(const std::vector<std::string>& args, const std::string& as = "") {
  std::string command = as + "timeout -k 5 60 " + ShellQuoted(FW_FWENCODE_PATH);
  for (const std::string& arg : args) command += " " + ShellQuoted(arg);
  Outcome run;
  run.exitCode = RunCommand(command + " 2>&1", &run.output);
  return run;
}

const char kProfile[] = "Web:320x240:25:300:64";

}  // namespace

class FwencodeTest : public ::testing::Test {
 protected:
  TestTempDir m_out;
  TestTempDir m_tmp;

  std::string output() const { return m_out.file("out.fwf"); }

  // A file job with its own temporary folder.
  std::vector<std::string> Job(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--tmp", m_tmp.path()});
    return args;
  }

  void ExpectRefused(const Outcome& run, int exitCode, const std::string& cause) {
    EXPECT_NE(run.exitCode, kHung) << "it hung";
    EXPECT_EQ(run.exitCode, exitCode) << run.output;
    EXPECT_NE(run.output.find(cause), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("written"), std::string::npos) << run.output;
  }
};

// Values the window's streams table never offers, numbers that do not fit, and
// options that cannot go together: each is named, never wrapped, cut, replaced
// or ignored.
TEST_F(FwencodeTest, ArgumentsItCannotHonourAreRefusedWithTheirCause) {
  const std::string input = TestMedia::path("t.avi");
  const std::string size = "needs a size WIDTHxHEIGHT, each a whole number from 32 to 992, not ";
  const std::string rate = "needs a frame rate from 3 to 30 frames per second, not ";
  const std::string video = "needs a video bit rate that is a whole number from 24 to 2000 kbit/s, not ";
  const std::string audio = "needs an audio bit rate that is a whole number from 8 to 196 kbit/s, not ";
  std::vector<std::string> ten = {input, output()};
  for (char name = 'A'; name < 'K'; ++name) ten.push_back(std::string(1, name) + ":320x240:25:300:64");
  struct Case {
    std::vector<std::string> args;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {{input, output(), "Web:0x0:25:300:64"}, size + "\"0x0\""},
      {{input, output(), "Web:-16x-16:25:300:64"}, size + "\"-16x-16\""},
      {{input, output(), "Web:320x240junk:25:300:64"}, size + "\"320x240junk\""},
      {{input, output(), "Web:2147483647x2:25:300:64"}, size + "\"2147483647x2\""},
      {{input, output(), "Web:320x240:0:300:64"}, rate + "\"0\""},
      {{input, output(), "Web:320x240:1000:300:64"}, rate + "\"1000\""},
      {{input, output(), "Web:320x240:1e9:300:64"}, rate + "\"1e9\""},
      {{input, output(), "Web:320x240:inf:300:64"}, rate + "\"inf\""},
      {{input, output(), "Web:320x240:nan:300:64"}, rate + "\"nan\""},
      {{input, output(), "Web:320x240:25:2147484:64"}, video + "\"2147484\""},
      {{input, output(), "Web:320x240:25:1e12:64"}, video + "\"1e12\""},
      {{input, output(), "Web:320x240:25:4294967297:64"}, video + "\"4294967297\""},
      {{input, output(), "Web:320x240:25:300:4294967297"}, audio + "\"4294967297\""},
      {{input, output(), "Web:320x240:25:300:-64"}, audio + "\"-64\""},
      {{input, output(), "Web:320x240:25:300"}, "is not name:WIDTHxHEIGHT:FPS:VIDEO_KBPS:AUDIO_KBPS"},
      {{input, output(), ":320x240:25:300:64"}, "has no name"},
      {ten, "10 profiles were given; a job has at most 9"},
      {{input, output()}, "an encoding needs INPUT, OUTPUT and at least one PROFILE"},
      {{"--clip", "1", "abc", input, output(), kProfile}, "the clip times must be numbers of seconds, 0 or more"},
      {{"--clip", "-1", "2", input, output(), kProfile}, "the clip times must be numbers of seconds, 0 or more"},
      {{"--capture", "x", "1", "1", output(), kProfile}, "the video device position must be a whole number"},
      {{"--capture", "1", "-1", "1", output(), kProfile}, "the audio device position must be a whole number"},
      {{"--capture", "1", "1", "0", output(), kProfile}, "the capture time must be a number of seconds above 0"},
      {{"--capture", "1", "1", "inf", output(), kProfile}, "the capture time must be a number of seconds above 0"},
      {{"--capture", "1", "1", "1", "--clip", "0", "1", output(), kProfile}, "take a source file, not --capture"},
      {{"--capture", "1", "1", "1", "--audio-only", "sync.bvs", output(), kProfile},
       "take a source file, not --capture"},
      {{"--test-devices", input, output(), kProfile}, "--test-devices is for --capture"},
      {{"--fast", input, output(), kProfile}, "unknown option \"--fast\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    const Outcome run = Fwencode(Job(c.args));
    ExpectRefused(run, kWrongArguments, c.cause);
    EXPECT_NE(run.output.find("usage: fwencode"), std::string::npos) << run.output;
  }
  EXPECT_TRUE(m_out.entries().empty());
  EXPECT_TRUE(m_tmp.entries().empty());
}

// Inputs and outputs it cannot use, in the engine's own words: special files
// are refused before anything opens them (a pipe would block for ever), and
// only the files that were there before remain.
TEST_F(FwencodeTest, JobsItCannotDoAreRefusedAtOnceWithTheirCause) {
  TestTempDir special;
  const std::string pipe = special.file("pipe.fwf");
  const std::string oggs = special.file("oggs");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(oggs.c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo((oggs + "/Web.ogg").c_str(), 0600), 0);
  // A sound-and-picture file whose pictures the decoder rejects without a reason.
  std::vector<std::uint8_t> bytes = ReadFileBytes(TestMedia::path("t.3gp"));
  for (std::size_t at = bytes.size() / 4; at < bytes.size() * 3 / 4; at += 97) bytes[at] ^= 0xFF;
  WriteFileBytes(special.file("damaged.3gp"), bytes);
  WriteFileBytes(special.file("noise.bvs"), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4096));

  const std::string avi = TestMedia::path("t.avi");
  const std::string notRegular = "is not a regular file (a pipe, a device or a folder).";
  struct Case {
    std::vector<std::string> args;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {{avi, pipe, kProfile}, "Unable to create \"" + pipe + "\": it is not a regular file"},
      {{avi, m_out.path(), kProfile}, "it is not a regular file"},
      {{"--ogg", avi, oggs, kProfile}, "Unable to create \"" + oggs + "/Web.ogg\": it is not a regular file"},
      {{"--ogg", avi, m_out.path(), kProfile, kProfile},
       "Two stream profiles are named \"Web\": each would write the same plain Ogg file."},
      {{"--ogg", avi, m_out.path(), "../Web:320x240:25:300:64"}, "\"../Web\" cannot name a plain Ogg file"},
      // Judged by what the file holds, once it was read.
      {{"--clip", "10", "0", avi, output(), kProfile},
       "The clip window from 10 s to the end holds nothing of the source file \"" + avi + "\": it ends at 3 s."},
      {{"--clip", "2", "1", avi, output(), kProfile}, "The clip window must start before it ends."},
      {{TestMedia::path("t.wav"), output(), kProfile},
       "has no video. Video cannot be encoded: encode only audio with --audio-only BVS."},
      {{"--audio-only", special.file("sync.bvs"), TestMedia::path("t.wav"), output(), kProfile},
       "The audio-only file \"" + special.file("sync.bvs") + "\" cannot be used: No such file or directory."},
      // Only the audio-only data file gives the black picture: a video would
      // give its own, random bytes one frame.
      {{"--audio-only", avi, TestMedia::path("t.wav"), output(), kProfile},
       "The audio-only file \"" + avi + "\" cannot be used: it is not the audio-only data file."},
      {{"--audio-only", special.file("noise.bvs"), TestMedia::path("t.wav"), output(), kProfile},
       "The audio-only file \"" + special.file("noise.bvs") + "\" cannot be used: it is not the audio-only data file."},
      {{special.path(), output(), kProfile}, notRegular},
      {{"/dev/zero", output(), kProfile}, notRegular},
      {{pipe, output(), kProfile}, notRegular},
      {{special.file("missing.avi"), output(), kProfile},
       "cannot be opened as a media file: No such file or directory."},
      {{TestMedia::path("text.avi"), output(), kProfile},
       "cannot be opened as a media file: Invalid data found when processing input."},
      {{TestMedia::path("empty.avi"), output(), kProfile},
       "cannot be opened as a media file: Invalid data found when processing input."},
      {{TestMedia::path("broken.mp4"), output(), kProfile},
       "cannot be opened as a media file: Invalid data found when processing input."},
      {{TestMedia::path("four.mkv"), output(), kProfile}, "has 4 sound and video streams, more than the 3"},
      {{TestMedia::path("vonly.avi"), output(), kProfile}, "\" has no sound."},
      {{TestMedia::path("badaudio.wav"), output(), kProfile}, "its sound (stream 1) cannot be decoded."},
      {{TestMedia::path("nocodec.avi"), output(), kProfile}, "its video (stream 1) cannot be decoded."},
      {{special.file("damaged.3gp"), output(), "Web:176x144:15:100:32"},
       "could not be read to its end: decoding it failed (no reason given, error -1)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    ExpectRefused(Fwencode(Job(c.args)), kRefused, c.cause);
  }
  EXPECT_TRUE(m_out.entries().empty());
  EXPECT_TRUE(m_tmp.entries().empty());
  EXPECT_EQ(special.entries(), (std::vector<std::string>{"damaged.3gp", "noise.bvs", "oggs", "pipe.fwf"}));
  EXPECT_EQ(DirectoryEntries(oggs), std::vector<std::string>{"Web.ogg"});
}

// Run as another user where the tests run as root, who may read any file.
TEST_F(FwencodeTest, AnInputTheUserMayNotReadIsRefusedAsSuch) {
  std::string as;
  if (::geteuid() == 0) {
    if (RunCommand("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "run as root, and no setpriv to drop that";
    as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    // The other user reaches the folders, but not the file.
    for (const TestTempDir* dir : {&m_out, &m_tmp}) ASSERT_EQ(::chmod(dir->path().c_str(), 0777), 0);
  }
  const std::string locked = m_out.file("locked.avi");
  WriteFileBytes(locked, ReadFileBytes(TestMedia::path("t.avi")));
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  ExpectRefused(Fwencode(Job({locked, output(), kProfile}), as), kRefused,
                "\"" + locked + "\" cannot be opened as a media file: Permission denied.");
  EXPECT_EQ(m_out.entries(), std::vector<std::string>{"locked.avi"});
}

// The edges of every range are taken as they are, and a capture honours --ogg.
TEST_F(FwencodeTest, TheEdgesOfTheRangesAnAudioOnlyJobAndACaptureToPlainOggAreWritten) {
  const Outcome file =
      Fwencode(Job({"--ogg", TestMedia::path("t.avi"), m_out.path(), "Lo:32x992:3:24:8", "Hi:992x32:30:2000:196"}));
  ASSERT_EQ(file.exitCode, 0) << file.output;
  struct Expected {
    const char* name;
    int width, height, channels, sampleRate;
  };
  for (const Expected& e : {Expected{"Lo", 32, 992, 1, 8000}, Expected{"Hi", 992, 32, 2, 44100}}) {
    SCOPED_TRACE(e.name);
    std::vector<ProbedStream> streams;
    ASSERT_EQ(DecodeStreams(m_out.file(std::string(e.name) + ".ogg"), &streams), "");
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].codec, "vorbis");
    EXPECT_EQ(streams[0].channels, e.channels);
    EXPECT_EQ(streams[0].sampleRate, e.sampleRate);
    EXPECT_EQ(streams[1].codec, "theora");
    EXPECT_EQ(streams[1].width, e.width);
    EXPECT_EQ(streams[1].height, e.height);
    EXPECT_GT(streams[1].frames, 0);
  }

  // Audio only, with the data file the program ships.
  const Outcome audioOnly =
      Fwencode(Job({"--audio-only", FW_AUDIO_ONLY_DATA, "--ogg", TestMedia::path("t.wav"), m_out.path(), kProfile}));
  ASSERT_EQ(audioOnly.exitCode, 0) << audioOnly.output;
  std::vector<ProbedStream> sound;
  ASSERT_EQ(DecodeStreams(m_out.file("Web.ogg"), &sound), "");
  ASSERT_EQ(sound.size(), 2u);
  EXPECT_EQ(sound[1].width, 48);

  TestTempDir captured;
  const Outcome capture =
      Fwencode(Job({"--capture", "1", "1", "1", "--test-devices", "--ogg", captured.path(), kProfile}));
  ASSERT_EQ(capture.exitCode, 0) << capture.output;
  ASSERT_EQ(captured.entries(), std::vector<std::string>{"Web.ogg"});
  std::vector<ProbedStream> streams;
  ASSERT_EQ(DecodeStreams(captured.file("Web.ogg"), &streams), "");
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[1].width, 320);
  EXPECT_GT(streams[1].frames, 0);
  EXPECT_TRUE(m_tmp.entries().empty());
}
