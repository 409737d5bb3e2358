// Unusual and hostile inputs, run as whole jobs: valid files at the edges of
// what is encoded, files whose headers were edited to claim absurd rates,
// lengths and time scales, and special files. Each job must end in bounded
// time, leave no temporary file, and either be refused with a message that
// names the stream, or give a file whose decoded streams last what the source
// lasts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/EncodeJob.h"
#include "engine/aeEngineFactory.h"
#include "engine/sources/DirectShowFileSource.h"
#include "engine/sources/MediaFileInfo.h"
#include "tests/engine/FakeMediaDet.h"
#include "tests/support/FfmpegTools.h"
#include "tests/support/FixtureFiles.h"
#include "tests/support/HFrameProfiles.h"
#include "tests/support/HFrameTestReader.h"
#include "tests/support/TestFiles.h"

namespace {

// Each job gets two minutes. A job still running after that counts as a failure and is cancelled.
constexpr int64_t kJobLimitMs = 120000;

using FixtureFiles::Edited;
using FixtureFiles::Make;

// `count` copies of a tone, merged into one stream of that many channels.
std::string ManyChannels(int count) {
  // For count 2 the filter reads [0]asplit=2[a0][a1];[a0][a1]amerge=inputs=2. The tone is split
  // into count labelled copies, which are merged back into one stream of count channels.
  std::string split = "[0]asplit=" + std::to_string(count);
  std::string merge;
  for (int i = 0; i < count; ++i) {
    split += "[a" + std::to_string(i) + "]";
    merge += "[a" + std::to_string(i) + "]";
  }
  return "-f lavfi -i sine=duration=2 -filter_complex \"" + split + ";" + merge +
         "amerge=inputs=" + std::to_string(count) + "\" -c:a pcm_s16le";
}

// Two inputs, 2.5 s of test picture and 2.5 s of tone. Callers append the codec options.
const std::string kClip = "-f lavfi -i testsrc=size=160x120:rate=25:duration=2.5 -f lavfi -i sine=duration=2.5 ";

// Returns the offset of the first occurrence of tag at or after from. When the tag is missing, the
// test fails and bytes.size() is returned, which makes the Put helpers below write nothing.
size_t Find(const std::vector<uint8_t>& bytes, const char* tag, size_t from = 0) {
  const size_t length = std::strlen(tag);
  for (size_t i = from; i + length <= bytes.size(); ++i)
    if (std::memcmp(bytes.data() + i, tag, length) == 0) return i;
  ADD_FAILURE() << "no " << tag << " in the fixture";
  return bytes.size();
}
void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  // Least significant byte first: 1 becomes 01 00 00 00. Writing stops at the end of the vector,
  // so an offset near or past the end is cut short instead of running over.
  for (int i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  // Most significant byte first, as MP4 boxes store it: 1 becomes 00 00 00 01.
  for (int i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
}
void PutBeDouble(std::vector<uint8_t>& b, size_t at, double v) {
  uint64_t bits;
  // The double's whole bit pattern is copied into an integer, then written most significant byte
  // first.
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8 && at + i < b.size(); ++i) b[at + i] = static_cast<uint8_t>(bits >> (8 * (7 - i)));
}

// Header fields, from the tags that lead them.
void WavRate(std::vector<uint8_t>& b, uint32_t rate) { PutLe32(b, Find(b, "fmt ") + 12, rate); }
// The claimed frame rate is rate divided by scale, so 1000000000 over 1 claims a gigahertz. The
// offsets count from the tag's first byte, past its 4-byte size word.
void AviVideoRate(std::vector<uint8_t>& b) {
  const size_t strh = Find(b, "strh");  // the video stream's header comes first
  PutLe32(b, strh + 28, 1);             // dwScale
  PutLe32(b, strh + 32, 1000000000);    // dwRate
}
// Writes the 32-bit time scale field 16 bytes past the first mdhd tag, which is taken as the video
// track's.
void Mp4VideoTimescale(std::vector<uint8_t>& b, uint32_t scale) { PutBe32(b, Find(b, "mdhd") + 16, scale); }
// Searching again from four bytes past the first mdhd finds the second one, taken as the audio
// track's. 44100 * 1000 claims a scale a thousand times the sample rate.
void Mp4AudioTimescale(std::vector<uint8_t>& b) { PutBe32(b, Find(b, "mdhd", Find(b, "mdhd") + 4) + 16, 44100 * 1000); }
// Skips the eight letters of the key and the one-byte value type to reach the big-endian double,
// then claims a duration of 1e12 seconds.
void FlvDuration(std::vector<uint8_t>& b) { PutBeDouble(b, Find(b, "duration") + 9, 1e12); }

// One parameterised input. refusal is tested only by its first character, so an empty string means
// the job must encode. In that case seconds is checked against both decoded streams and against
// content-duration.
struct HostileCase {
  const char* name;
  // A lambda without captures converts to this function pointer. The file is built only when the
  // test calls it.
  std::string (*input)();
  bool audioOnly;
  // Refused: a piece of the message. Encoded: "".
  const char* refusal;
  double seconds;  // what both decoded streams last when encoded
};
// Lets gtest print a case by its name alone.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

std::string Aac() { return Make("clip.mp4", kClip + "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac"); }
std::string Avi() { return Make("clip.avi", kClip + "-c:v mpeg4 -c:a pcm_s16le -ac 2"); }
std::string Wav() { return Make("tone.wav", "-f lavfi -i sine=duration=2 -ac 2 -c:a pcm_s16le"); }

// The high-speed and many-channel cases are valid files at the edges of what is encoded. The
// Edited cases rewrite one header field of a freshly made file through the helpers above.
const HostileCase kCases[] = {
    {"HighSpeed240",
     [] {
       return Make("fast240.mp4",
                   "-f lavfi -i testsrc=size=160x120:rate=240:duration=2 -f lavfi -i sine=duration=2 "
                   "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac");
     },
     false, "", 2.0},
    {"HighSpeed1000",
     [] {
       return Make("fast1000.mkv",
                   "-f lavfi -i testsrc=size=64x48:rate=1000:duration=2 -f lavfi -i sine=duration=2 "
                   "-c:v mpeg4 -c:a pcm_s16le");
     },
     false, "", 2.0},
    {"TwoVideoStreams",
     [] {
       // The three -map options keep all three inputs, so the file holds two video streams and one
       // audio stream.
       return Make("twovideo.mkv",
                   "-f lavfi -i testsrc=size=160x120:rate=10:duration=2 "
                   "-f lavfi -i testsrc=size=160x120:rate=30:duration=2 -f lavfi -i sine=duration=2 "
                   "-map 0 -map 1 -map 2 -c:v mpeg4 -c:a pcm_s16le");
     },
     false, "", 2.0},
    {"ThirtyTwoChannels", [] { return Make("c32.wav", ManyChannels(32)); }, true, "", 2.0},
    {"SixtyFourChannels", [] { return Make("c64.wav", ManyChannels(64)); }, true, "", 2.0},
    {"ClaimOfOneHertz", [] { return Edited(Wav(), "rate1.wav", [](auto& b) { WavRate(b, 1); }); }, true,
     "sample rate of 1 Hz", 0},
    {"ClaimOfAGigahertz", [] { return Edited(Wav(), "rate1g.wav", [](auto& b) { WavRate(b, 1000000000); }); }, true,
     "sample rate of 1000000000 Hz", 0},
    {"AviVideoRateOfAGigahertz", [] { return Edited(Avi(), "rate1g.avi", AviVideoRate); }, false, "frames per second",
     0},
    // Its only claimed length is the video's; the sound's own is measured from
    // its packets, and the black video ends with it.
    {"AviVideoRateOfAGigahertzAudioOnly", [] { return Edited(Avi(), "rate1g.avi", AviVideoRate); }, true, "", 2.5},
    {"VideoTimescaleOfOne", [] { return Edited(Aac(), "ts1.mp4", [](auto& b) { Mp4VideoTimescale(b, 1); }); }, false,
     "frames per second", 0},
    {"VideoTimescaleOfZero", [] { return Edited(Aac(), "ts0.mp4", [](auto& b) { Mp4VideoTimescale(b, 0); }); }, false,
     "frames per second", 0},
    {"AudioTimescaleAThousandTimesTooFine", [] { return Edited(Aac(), "ats.mp4", Mp4AudioTimescale); }, false, "", 2.5},
    {"FlvClaimingAnEternity",
     [] { return Edited(Make("clip.flv", kClip + "-c:v flv -c:a libmp3lame -ar 44100"), "eternal.flv", FlvDuration); },
     false, "", 2.5},
};

}  // namespace

class DirectShowFileSourceHostileTest : public ::testing::TestWithParam<HostileCase> {
 protected:
  TestTempDir m_dir;
  aeEngineFactory m_factory;

  // Builds and runs one single-profile job through the job owner.
  struct Job {
    Status result;
    std::vector<std::string> leftovers;
  };
  Job runJob(const std::string& input, bool audioOnly, double start = 0.0, double end = 0.0,
             const std::string& outputName = "job.fwf") {
    Job job;
    EncodeJobDescription description;
    description.input = input;
    description.output = m_dir.file(outputName);
    description.temporaryDirectory = m_dir.path();
    description.clipStart = start;
    description.clipEnd = end;
    // Audio-only jobs get a black video file, and below a 48 x 32 profile at 8000 bit/s.
    if (audioOnly) description.blackVideoFile = m_dir.file("sync.bvs");
    EncodeJobProfile profile;
    profile.name = "p";
    profile.width = audioOnly ? 48 : 160;
    profile.height = audioOnly ? 32 : 128;
    profile.videoBitrate = audioOnly ? 8000 : 200000;
    profile.frameRate = 25.0;
    profile.audioBitrate = 64000;
    profile.sampleRate = 44100;
    profile.channels = 2;
    description.profiles.push_back(profile);
    {
      // The job lives only inside this block. It is destroyed before the directory is listed, so
      // leftovers count only what outlives it.
      EncodeJob encodeJob(m_factory, description);
      job.result = encodeJob.open();
      if (job.result.ok()) {
        encodeJob.start();
        // On timeout the job is cancelled before its result is collected, which keeps the test
        // within bounded time.
        if (!encodeJob.waitFor(kJobLimitMs)) {
          ADD_FAILURE() << "the job did not finish";
          encodeJob.cancel();
        }
        job.result = encodeJob.wait();
      }
    }
    for (const std::string& entry : m_dir.entries())
      if (entry != outputName) job.leftovers.push_back(entry);
    return job;
  }
};

TEST_P(DirectShowFileSourceHostileTest, EndsRefusedOrWithStreamsAsLongAsTheSource) {
  const HostileCase& c = GetParam();
  const std::string input = c.input();
  const Job job = runJob(input, c.audioOnly);
  // The streamed front() is evaluated only when the expectation fails, that is, only when the list
  // is not empty.
  EXPECT_TRUE(job.leftovers.empty()) << job.leftovers.front();
  // A refusal must name the reason, the input path and the stream it concerns.
  if (*c.refusal) {
    ASSERT_TRUE(job.result.failed()) << "encoded, though it should have been refused";
    EXPECT_NE(job.result.message().find(c.refusal), std::string::npos) << job.result.message();
    EXPECT_NE(job.result.message().find(input), std::string::npos) << job.result.message();
    EXPECT_NE(job.result.message().find("(stream "), std::string::npos) << job.result.message();
    return;
  }
  ASSERT_TRUE(job.result.ok()) << job.result.message();
  HFrameTestFile file;
  std::vector<ProbedStream> streams;
  ASSERT_EQ(DecodeProfile(m_dir.file("job.fwf"), 0, m_dir.file("p.ogg"), &file, &streams), "");
  const HFrameTestContent* av = file.byId(0);
  ASSERT_EQ(streams.size(), 2u);
  // Stream 0 is the sound. 2.0 s at 44100 Hz is 88200 frames, allowed to be off by 0.1 s.
  EXPECT_NEAR(static_cast<double>(streams[0].frames) / 44100.0, c.seconds, 0.1) << "sound";
  if (!c.audioOnly) {
    // The stored rate is divided by 1000, so 25000 reads back as 25 frames per second.
    const double fps = std::stod(av->value("video-fps-num")) / 1000.0;
    EXPECT_NEAR(static_cast<double>(streams[1].frames) / fps, c.seconds, 0.15) << "video at " << fps;
  }
  // content-duration is in milliseconds: 2.5 s expects 2500, within 150.
  EXPECT_NEAR(std::stod(av->value("content-duration")), c.seconds * 1000.0, 150.0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, DirectShowFileSourceHostileTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Reuses the fixture's runJob and temporary directory for tests that are not parameterised.
class DirectShowFileSourceWindowTest : public DirectShowFileSourceHostileTest {};

TEST_F(DirectShowFileSourceWindowTest, EmptyReversedOrNonFiniteWindowIsRefusedByTheWindowsRule) {
  struct Case {
    double start, end;
    bool valid;
  };
  const double nan = std::nan("");
  const double inf = HUGE_VAL;
  // An end of 0 means no end and is valid from start 0 or 1. A start at or past the end, a NaN or
  // infinite bound, or a negative start is refused.
  for (const Case& c : {Case{0, 0, true}, Case{1, 0, true}, Case{1, 2, true}, Case{2, 1, false}, Case{1, 1, false},
                        Case{nan, 2, false}, Case{0, nan, false}, Case{0, inf, false}, Case{-1, 2, false}}) {
    EXPECT_EQ(DirectShowFileSource::validClipWindow(c.start, c.end), c.valid) << c.start << " " << c.end;
  }
  // A job given such a window writes nothing wrong: it is refused, and says so.
  for (const Case& c : {Case{2, 1, false}, Case{nan, 2, false}}) {
    const Job job = runJob(Wav(), true, c.start, c.end);
    EXPECT_TRUE(job.leftovers.empty());
    ASSERT_TRUE(job.result.failed());
    EXPECT_NE(job.result.message().find("clip window"), std::string::npos) << job.result.message();
  }
}

TEST_F(DirectShowFileSourceWindowTest, SpecialFilesAreRefusedAtOnceByTheProbeAndTheSource) {
  const std::string pipe = m_dir.file("pipe.avi");
  // A named pipe: opening it for reading blocks until a writer appears, which the one-second limit
  // below detects.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {pipe, m_dir.path(), std::string("/dev/zero")}) {
    // The probe and the source run on another thread, so a blocked open can be seen and freed from
    // here.
    auto probed = std::async(std::launch::async, [&] {
      MediaFileInfo info(m_factory.context(), path);
      DirectShowFileSource source(m_factory.context(), path);
      (void)source.open();
      return std::make_pair(info.refusal(), source.status().message());
    });
    if (probed.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
      ADD_FAILURE() << path << " blocked the probe";
      // Let a blocked open go, so that the test itself ends.
      const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    }
    // get waits for the result, which a freed pipe allows to arrive.
    const auto [info, source] = probed.get();
    EXPECT_NE(info.find("is not a regular file"), std::string::npos) << path << ": " << info;
    EXPECT_NE(source.find("is not a regular file"), std::string::npos) << path << ": " << source;
  }
  // Also as a job: refused, nothing left behind but the pipe.
  const Job job = runJob(pipe, false);
  EXPECT_TRUE(job.result.failed());
  // The output name is left out of leftovers, so the pipe itself is the only entry expected.
  EXPECT_EQ(job.leftovers, std::vector<std::string>{"pipe.avi"});
}

TEST_F(DirectShowFileSourceWindowTest, OutputThatNamesTheInputIsRefusedAndTheInputIsUntouched) {
  const std::string input = m_dir.file("input.wav");
  WriteFileBytes(input, ReadFileBytes(Wav()));
  const std::vector<uint8_t> before = ReadFileBytes(input);
  // link.fwf is a symbolic link to the input, so writing to it would overwrite the input.
  ASSERT_EQ(::symlink(input.c_str(), m_dir.file("link.fwf").c_str()), 0);
  // Naming the input plainly, through the link and with a ./ prefix must each be refused, with the
  // input's bytes left unchanged.
  for (const char* output : {"input.wav", "link.fwf", "./input.wav"}) {
    const Job job = runJob(input, true, 0.0, 0.0, output);
    EXPECT_TRUE(job.result.failed()) << output;
    EXPECT_EQ(ReadFileBytes(input), before) << output;
  }
}

// The probe and the source judge a stream's claims by one rule, so what the
// window accepts is what the job encodes, at the rate the window shows.
TEST_F(DirectShowFileSourceWindowTest, ProbeAndSourceRefuseTheSameClaimsAndAgreeOnTheRate) {
  using S = FakeMediaDet;
  struct Case {
    const char* name;
    std::vector<S::Stream> streams;
    const char* refusal;  // "" when encodable
    double rate;
  };
  // Streams are numbered from 1 in messages, in the order given, so the audio in OneHertzSound is
  // stream 2. A rate of 0 skips the frame rate check.
  const Case cases[] = {
      {"Ordinary", {S::Video(3, 25), S::Audio(3)}, "", 25},
      {"HighSpeed", {S::Video(3, 1000), S::Audio(3)}, "", 1000},
      {"SlowSlides", {S::Video(3, 1), S::Audio(3)}, "", 1},
      {"OneHertzSound", {S::Video(3, 25), S::Audio(3, 2, 1)}, "(stream 2) has a sample rate of 1 Hz", 25},
      {"HundredChannels", {S::Audio(3, 100), S::Video(3, 25)}, "(stream 1) has 100 channels", 25},
      {"HugePictures", {S::Video(3, 25, dsl::S_OK, 20000, 20000), S::Audio(3)}, "20000 x 20000 pixels", 0},
      // Stated out of range and nothing to measure in a file that is not there.
      {"AbsurdRate", {S::Video(3, 1e9), S::Audio(3)}, "states 1000000000 frames per second", 0},
      {"CrawlingRate", {S::Video(3, 0.002), S::Audio(3)}, "states 0.002 frames per second", 0},
      // Only the first video counts: the second's claims are never used.
      {"SecondVideoIgnored", {S::Video(3, 10), S::Audio(3), S::Video(3, 1e9)}, "", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both get the same streams over a path that does not exist, so only the stated claims are
    // judged.
    MediaFileInfo info(m_factory.context(), "/nonexistent.avi", std::make_unique<S>(c.streams));
    DirectShowFileSource source(m_factory.context(), "/nonexistent.avi", std::make_unique<S>(c.streams));
    (void)source.open();
    const std::string refused = source.status().message();
    if (*c.refusal) {
      EXPECT_NE(info.refusal().find(c.refusal), std::string::npos) << info.refusal();
      EXPECT_NE(refused.find(c.refusal), std::string::npos) << refused;
      // Beyond sharing the piece, both messages must be identical.
      EXPECT_EQ(info.refusal(), refused);
    } else {
      EXPECT_EQ(info.refusal(), "");
      EXPECT_TRUE(source.status().ok()) << refused;
    }
    if (c.rate > 0) {
      EXPECT_EQ(info.frameRate(), c.rate);
      EXPECT_EQ(source.frameRate(), c.rate);
    }
  }
}
