// A clip ends where the source's streams really end, whatever the container:
// the ends are what the streams deliver once read and decoded, not what an
// index, a header or a look at the file's tail promised. Each source is made
// with the ffmpeg tool at test time, encoded as a whole job into plain Ogg,
// and the Ogg file decoded with the ffmpeg tools:
// - a clip window on every container and codec gives picture and sound from
//   its start to its end, or to the shorter stream's end, and the part of the
//   source it names (a black picture and a silence put into the source come
//   out where the window puts them);
// - a file cut short, as a download that stopped, keeps what decodes, both
//   streams ending where the shorter one does, index at the front or not;
// - variable-rate pictures whose header ends before the last picture lose no
//   sound;
// - files over a hundred megabytes, with and without an index, end at the
//   shorter stream's end;
// - a window far into a Matroska or WebM file without cues reads a small
//   part of the file and shows the window's own pictures;
// - sound whose rate changes part way keeps every sample once, with no hole;
// - an AVI file gives as many pictures as it holds;
// - a source renamed over while it is read is read to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/EncodeJob.h"
#include "engine/aeEngineFactory.h"
#include "tests/engine/PlainOggJob.h"
#include "tests/support/Eventually.h"
#include "tests/support/FfmpegTools.h"
#include "tests/support/FixtureFiles.h"
#include "tests/support/HFrameProfiles.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMedia.h"

namespace {

constexpr int64_t kJobLimitMs = 120000;

// What "within one frame" means. The profiles run at 25 frames a second, so
// a picture lasts a whole number of frames while the end it follows lies
// anywhere between two of them: its last frame may reach up to one frame past
// that end, and the last picture is given once more to carry the stream's end
// flag, one frame again. So a picture ends no more than a frame short of the
// end and no more than two past it. The small excess only absorbs the
// rounding of stamps printed with six decimals.
constexpr double kOneFrame = 1.0 / 25 + 1e-3;
// The sound has no frames to round to: it ends within one block of the end.
// One Vorbis block at 44.1 kHz is 23 to 46 ms, and the source's last AAC or
// MP3 frame (23 to 26 ms) may or may not be counted by its decoder's padding.
constexpr double kOneSoundBlock = 0.05;

// Whether a picture of `seconds` ends where a stream that ends at `end`
// should, as above.
::testing::AssertionResult PictureEndsAt(double seconds, double end) {
  if (seconds >= end - kOneFrame && seconds <= end + 2 * kOneFrame) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the picture lasts " << seconds << " s, for an end at " << end << " s";
}

// ffmpeg's own encoders on one thread and bit-exact headers: the same bytes
// from every run.
const std::string kExact = " -threads 1 -fflags +bitexact -flags:v +bitexact -flags:a +bitexact ";

std::string Make(const std::string& name, const std::string& arguments) {
  return FixtureFiles::Make(name, arguments + kExact);
}

std::string Picture(double seconds, const std::string& size = "160x120") {
  return " -f lavfi -i testsrc=size=" + size + ":rate=25:duration=" + std::to_string(seconds);
}
std::string Sound(double seconds, int rate = 44100) {
  return " -f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(rate) + ":duration=" + std::to_string(seconds);
}
// A picture that turns black for `black` seconds and a sound that falls
// silent for 0.3 s, both at `at` seconds of the source.
std::string Markers(double at, double black) {
  const std::string from = std::to_string(at);
  return " -vf \"drawbox=x=0:y=0:w=iw:h=ih:color=black:t=fill:enable='between(t," + from + "," +
         std::to_string(at + black) + ")'\" -af \"volume=enable='between(t," + from + "," + std::to_string(at + 0.3) +
         ")':volume=0\" ";
}

bool HasEncoder(const std::string& name) {
  static const std::string list = [] {
    std::string text;
    RunCommand("ffmpeg -hide_banner -encoders 2>/dev/null", &text);
    return text;
  }();
  return list.find(" " + name + " ") != std::string::npos;
}

// Where the picture and the sound of a file really end, in seconds from the
// file's start, as the ffprobe tool finds them: the end of each stream's last
// frame once decoded (`decoded`), or of its last packet. A frame that states
// no length lasts as long as the step before it. -1 for a stream the file
// lacks.
struct Ends {
  double picture = -1.0;
  double sound = -1.0;
  double shorter() const { return std::min(picture, sound); }
};
Ends EndsOf(const std::string& path, bool decoded) {
  std::string start;
  std::string rows;
  EXPECT_EQ(RunCommand("ffprobe -v error -show_entries format=start_time -of csv=p=0 '" + path + "'", &start), 0);
  const std::string entries = decoded ? "frame=media_type,stream_index,best_effort_timestamp_time,pkt_duration_time"
                                      : "packet=codec_type,stream_index,pts_time,duration_time";
  EXPECT_EQ(RunCommand("ffprobe -v error -show_entries " + entries + " -of csv=p=0 '" + path + "' 2>/dev/null", &rows),
            0);
  const double origin = std::strtod(start.c_str(), nullptr);
  Ends ends;
  struct Stream {
    double last = std::numeric_limits<double>::quiet_NaN();
    double step = 0.0;
  };
  std::vector<Stream> streams;
  std::istringstream lines(rows);
  for (std::string line; std::getline(lines, line);) {
    char type[16] = {};
    unsigned index = 0;
    double at = 0.0;
    double length = 0.0;
    const int read = std::sscanf(line.c_str(), "%15[^,],%u,%lf,%lf", type, &index, &at, &length);
    if (read < 3) continue;
    if (index >= streams.size()) streams.resize(index + 1);
    Stream& stream = streams[index];
    if (at > stream.last) stream.step = at - stream.last;
    stream.last = std::isnan(stream.last) ? at : std::max(stream.last, at);
    if (read < 4 || length <= 0.0) length = stream.step;
    double& end = std::string(type) == "video" ? ends.picture : ends.sound;
    if (std::string(type) == "video" || std::string(type) == "audio") end = std::max(end, at + length - origin);
  }
  return ends;
}

// What an encoded Ogg file holds: how long its sound lasts as the ffmpeg
// tool decodes it; how long its picture lasts as a player reads it (repeated
// pictures, which decoding tools skip, included); and how many pictures it
// shows, each counted once (a repeated picture is an empty packet, which
// decodes to nothing).
struct Encoded {
  double sound = 0.0;
  double picture = 0.0;
  int64_t shown = 0;
};
// "" or what is wrong.
std::string ReadEncoded(const std::string& ogg, Encoded* encoded) {
  std::vector<ProbedStream> streams;
  if (std::string error = DecodeStreams(ogg, &streams); !error.empty()) return error;
  if (streams.size() != 2) return "the file holds " + std::to_string(streams.size()) + " streams, not 2";
  for (const ProbedStream& stream : streams) {
    if (stream.sampleRate > 0)
      encoded->sound = stream.seconds();
    else
      encoded->shown = stream.frames;
  }
  double pagesSound = 0.0;
  return OggStreamSeconds(ReadFileBytes(ogg), &pagesSound, &encoded->picture);
}

// Where the sound of `path` falls silent for 20 ms or more, as the ffmpeg
// tool's detector finds it once decoded: shorter stretches than the test
// support's detector looks for.
std::vector<double> HoleStarts(const std::string& path) {
  std::string report;
  RunCommand("ffmpeg -nostdin -hide_banner -i '" + path + "' -vn -af silencedetect=n=-40dB:d=0.02 -f null - 2>&1",
             &report);
  std::vector<double> starts;
  const std::string key = "silence_start: ";
  for (size_t at = report.find(key); at != std::string::npos; at = report.find(key, at + key.size()))
    starts.push_back(std::strtod(report.c_str() + at + key.size(), nullptr));
  return starts;
}

// Whether one of `starts` lies within `within` of `at`; else what they are.
::testing::AssertionResult OneNear(const std::vector<double>& starts, double at, double within) {
  std::string found;
  for (double start : starts) {
    if (std::fabs(start - at) <= within) return ::testing::AssertionSuccess();
    found += " " + std::to_string(start);
  }
  return ::testing::AssertionFailure() << "none at " << at << " s, but at:" << found;
}

EncodeJobProfile Profile(const std::string& name) { return SmallProfile(name); }

// An audio-only job's profile: its picture is the black video.
EncodeJobProfile AudioOnlyProfile(const std::string& name) {
  EncodeJobProfile profile = Profile(name);
  profile.width = 48;
  profile.height = 32;
  return profile;
}

}  // namespace

class SourceEndsTest : public ::testing::Test {
 protected:
  TestTempDir m_dir;
  aeEngineFactory m_factory;

  EncodeJobDescription describe(const std::string& input, const std::vector<EncodeJobProfile>& profiles,
                                const std::string& blackVideo = "", double clipStart = 0.0, double clipEnd = 0.0) {
    return PlainOggJob(input, m_dir.path(), profiles, blackVideo.empty() ? "" : m_dir.file(blackVideo), clipStart,
                       clipEnd);
  }

  // Encodes `input` into plain Ogg files, one per profile, in the test's folder.
  Status encode(const std::string& input, const std::vector<EncodeJobProfile>& profiles,
                const std::string& blackVideo = "", double clipStart = 0.0, double clipEnd = 0.0) {
    return RunJob(m_factory, describe(input, profiles, blackVideo, clipStart, clipEnd), kJobLimitMs);
  }

  // Encodes `input` with one profile "p" and checks that both streams of the
  // result end at `seconds`: the picture within a frame, as PictureEndsAt
  // says, and the sound within a block. What the result holds goes to
  // `encoded` when asked.
  void encodeAndExpect(const std::string& input, double seconds, double clipStart = 0.0, double clipEnd = 0.0,
                       Encoded* encoded = nullptr) {
    const Status result = encode(input, {Profile("p")}, "", clipStart, clipEnd);
    ASSERT_TRUE(result.ok()) << result.message();
    Encoded read;
    ASSERT_EQ(ReadEncoded(m_dir.file("p.ogg"), &read), "");
    EXPECT_TRUE(PictureEndsAt(read.picture, seconds)) << "(the sound lasts " << read.sound << " s)";
    EXPECT_NEAR(read.sound, seconds, kOneSoundBlock) << "sound (the picture lasts " << read.picture << " s)";
    if (encoded != nullptr) *encoded = read;
  }
};

// ---------------------------------------------------------------------------
// Clip windows in every container and codec.

namespace {

struct Coding {
  const char* name;
  const char* file;       // its extension names the container to ffmpeg
  const char* arguments;  // codecs and the container's options
  const char* encoder;    // an encoder the ffmpeg tool may lack, or nullptr
};
void PrintTo(const Coding& c, std::ostream* os) { *os << c.name; }

// x264's default settings make B-frames and one key frame in 250 frames: a
// window's start then lies far from the key frame it is decoded from. Five
// seconds of each.
const Coding kCodings[] = {
    {"TsH264", "h264.ts", "-c:v libx264 -pix_fmt yuv420p -c:a aac -f mpegts", nullptr},
    {"TsHevc", "hevc.ts", "-c:v libx265 -pix_fmt yuv420p -c:a aac -f mpegts", "libx265"},
    {"TsMpeg2", "mpeg2.ts", "-c:v mpeg2video -c:a mp2 -f mpegts", nullptr},
    {"M2tsH264", "h264.m2ts", "-c:v libx264 -pix_fmt yuv420p -c:a aac -f mpegts -mpegts_m2ts_mode 1", nullptr},
    {"M2tsHevc", "hevc.m2ts", "-c:v libx265 -pix_fmt yuv420p -c:a aac -f mpegts -mpegts_m2ts_mode 1", "libx265"},
    {"M2tsMpeg2", "mpeg2.m2ts", "-c:v mpeg2video -c:a mp2 -f mpegts -mpegts_m2ts_mode 1", nullptr},
    {"ProgramStream", "mpeg2.mpg", "-c:v mpeg2video -c:a mp2 -f vob", nullptr},
    {"Mp4H264", "h264.mp4", "-c:v libx264 -pix_fmt yuv420p -c:a aac", nullptr},
    // Without B-frames, still with one key frame.
    {"MovH264", "h264.mov", "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac", nullptr},
    {"MatroskaMpeg4", "mpeg4.mkv", "-c:v mpeg4 -c:a libvorbis", nullptr},
    {"MatroskaH264", "h264.mkv", "-c:v libx264 -pix_fmt yuv420p -c:a libvorbis", nullptr},
    {"WebmVp8", "vp8.webm", "-c:v libvpx -deadline realtime -cpu-used 8 -c:a libvorbis", nullptr},
    {"WebmVp9", "vp9.webm", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -c:a libopus -ar 48000", nullptr},
    // The ffmpeg tool's own choice for AVI: MPEG-4 pictures, MP3 sound.
    {"Avi", "default.avi", "", nullptr},
    {"Flv", "flv1.flv", "-c:v flv -c:a libmp3lame -ar 44100", nullptr},
    {"Ogg", "theora.ogg", "-c:v libtheora -c:a libvorbis", nullptr},
};

struct Window {
  const char* name;
  double start;
  double end;  // 0: the end of the source
};
void PrintTo(const Window& w, std::ostream* os) { *os << w.name; }

const Window kWindows[] = {
    {"From2To4", 2, 4},
    {"From3ToTheEnd", 3, 0},
    {"FromHalfASecondToOneAndAHalf", 0.5, 1.5},
    {"WholeSource", 0, 0},
};

// Where the black picture and the silence begin in every source of the table,
// and how long the black picture lasts.
constexpr double kMarkerAt = 3.5;
constexpr double kMarkerPicture = 0.2;

// A source of the table, and what the ffmpeg tools find in it: where its
// streams end, and where its markers begin from the file's start (a muxer may
// move a picture by a frame, and a decoder count a priming frame of sound).
// Made and read once per test process.
struct MarkedSource {
  std::string path;
  Ends ends;
  std::vector<double> black;
  std::vector<double> silent;
};
const MarkedSource& Marked(const Coding& coding) {
  static std::map<std::string, MarkedSource> made;
  const auto [at, fresh] = made.try_emplace(coding.file);
  MarkedSource& source = at->second;
  if (fresh) {
    source.path = Make(coding.file, Picture(5) + Sound(5) + Markers(kMarkerAt, kMarkerPicture) + coding.arguments);
    source.ends = EndsOf(source.path, true);
    source.black = BlackStarts(source.path);
    source.silent = SilenceStarts(source.path);
  }
  return source;
}

}  // namespace

class SourceEndsWindowTest : public SourceEndsTest, public ::testing::WithParamInterface<std::tuple<Coding, Window>> {};

TEST_P(SourceEndsWindowTest, PictureAndSoundRunFromTheWindowsStartToItsEndOrTheShorterStreamsEnd) {
  const auto& [coding, window] = GetParam();
  if (coding.encoder != nullptr && !HasEncoder(coding.encoder))
    GTEST_SKIP() << "the ffmpeg tool has no " << coding.encoder << " encoder";
  const MarkedSource& source = Marked(coding);
  ASSERT_GT(source.ends.shorter(), 4.5) << "the source holds less than it was made with";
  const double shorter = source.ends.shorter();
  const double length = std::min(window.end > 0 ? window.end : shorter, shorter) - window.start;

  Encoded encoded;
  encodeAndExpect(source.path, length, window.start, window.end, &encoded);
  if (HasFatalFailure()) return;
  // Every picture of the window is shown, not one held over it: as many as
  // the window lasts, but for one at an edge and the black marker's, which
  // are all alike (a picture like the one before may be given as a repeat).
  const bool marked = kMarkerAt >= window.start && kMarkerAt < window.start + length;
  EXPECT_GE(static_cast<double>(encoded.shown) / 25, length - (marked ? kMarkerPicture : 0.0) - kOneFrame)
      << "pictures shown";

  // The part of the source the window names: the markers come out where
  // they are in the source, less the window's start, within a frame and a
  // block of sound.
  if (kMarkerAt > window.start && kMarkerAt + 0.3 < window.start + length) {
    ASSERT_EQ(source.black.size(), 1u);
    ASSERT_EQ(source.silent.size(), 1u);
    EXPECT_TRUE(OneNear(BlackStarts(m_dir.file("p.ogg")), source.black[0] - window.start, kOneFrame))
        << "black picture";
    EXPECT_TRUE(OneNear(SilenceStarts(m_dir.file("p.ogg")), source.silent[0] - window.start, kOneSoundBlock))
        << "silence";
  }
}

INSTANTIATE_TEST_SUITE_P(, SourceEndsWindowTest,
                         ::testing::Combine(::testing::ValuesIn(kCodings), ::testing::ValuesIn(kWindows)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// ---------------------------------------------------------------------------
// Files cut short, as downloads that stopped.

namespace {

// Ten seconds of each, so that even the first fifth of a file holds some of
// both streams.
const Coding kWholeFiles[] = {
    {"TsH264", "ten.ts", "-c:v libx264 -pix_fmt yuv420p -c:a aac -f mpegts", nullptr},
    {"M2tsH264", "ten.m2ts", "-c:v libx264 -pix_fmt yuv420p -c:a aac -f mpegts -mpegts_m2ts_mode 1", nullptr},
    {"ProgramStream", "ten.mpg", "-c:v mpeg2video -c:a mp2 -f vob", nullptr},
    // The index at the front promises what the file no longer holds.
    {"FaststartMp4", "ten.mp4", "-c:v libx264 -pix_fmt yuv420p -c:a aac -movflags +faststart", nullptr},
    {"FaststartMov", "ten.mov", "-c:v libx264 -pix_fmt yuv420p -c:a aac -movflags +faststart", nullptr},
    {"Faststart3gp", "ten.3gp", "-s 176x144 -c:v h263 -c:a aac -ac 1 -movflags +faststart", nullptr},
    {"Matroska", "ten.mkv", "-c:v libx264 -pix_fmt yuv420p -c:a libvorbis", nullptr},
    {"Webm", "ten.webm", "-c:v libvpx -deadline realtime -cpu-used 8 -c:a libvorbis", nullptr},
    {"Avi", "ten.avi", "", nullptr},
    {"Flv", "ten.flv", "-c:v flv -c:a libmp3lame -ar 44100", nullptr},
    {"Ogg", "ten.ogg", "-c:v libtheora -c:a libvorbis", nullptr},
};

}  // namespace

class SourceEndsCutTest : public SourceEndsTest, public ::testing::WithParamInterface<std::tuple<Coding, int>> {};

TEST_P(SourceEndsCutTest, AFileCutShortKeepsWhatDecodesAndEndsAtTheShorterStreamsRealEnd) {
  const auto& [coding, percent] = GetParam();
  const std::string whole = Make(coding.file, Picture(10) + Sound(10) + " " + coding.arguments);
  const std::string cut = FixtureFiles::Edited(whole, std::to_string(percent) + coding.file,
                                               [percent = percent](auto& b) { b.resize(b.size() * percent / 100); });
  // What each stream of the cut file decodes to.
  const Ends ends = EndsOf(cut, true);
  ASSERT_GT(ends.shorter(), 0.0) << "the cut holds nothing of one stream";
  SCOPED_TRACE("the cut file's picture decodes to " + std::to_string(ends.picture) + " s, its sound to " +
               std::to_string(ends.sound) + " s");
  encodeAndExpect(cut, ends.shorter());
}

INSTANTIATE_TEST_SUITE_P(, SourceEndsCutTest,
                         ::testing::Combine(::testing::ValuesIn(kWholeFiles), ::testing::Values(20, 40, 85)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_CutAt" +
                                  std::to_string(std::get<1>(info.param)) + "Percent";
                         });

// ---------------------------------------------------------------------------
// Variable-rate pictures with B-frames whose header ends before the last one.

namespace {

struct Extension {
  const char* name;
  const char* file;
};
void PrintTo(const Extension& e, std::ostream* os) { *os << e.name; }

}  // namespace

class SourceEndsVariableRateTest : public SourceEndsTest, public ::testing::WithParamInterface<Extension> {};

// Ten seconds of sound; 233 pictures at 25 a second, then one half a second
// later. The header's length for the picture counts from the decoding stamps
// and ends at 9.36 s; the last picture is shown from 9.80 s to 9.84 s.
TEST_P(SourceEndsVariableRateTest, NoSoundIsLostAndBothStreamsEndTogether) {
  const std::string source = Make(
      GetParam().file, Picture(10) + Sound(10) +
                           " -vf \"select='lt(n\\,233)+eq(n\\,246)',setpts='N/25/TB+if(eq(N\\,233)\\,0.5/TB\\,0)'\""
                           " -fps_mode vfr -c:v libx264 -bf 2 -pix_fmt yuv420p -c:a aac");
  const Ends ends = EndsOf(source, true);
  std::string header;
  ASSERT_EQ(RunCommand("ffprobe -v error -select_streams v -show_entries stream=duration -of csv=p=0 '" + source + "'",
                       &header),
            0);
  ASSERT_GT(ends.picture - std::stod(header), 0.4) << "the header does not end before the last picture";
  ASSERT_LT(ends.picture, ends.sound);
  encodeAndExpect(source, ends.picture);
}

INSTANTIATE_TEST_SUITE_P(, SourceEndsVariableRateTest,
                         ::testing::Values(Extension{"Mp4", "vfr.mp4"}, Extension{"Mov", "vfr.mov"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Files over a hundred megabytes, with and without an index.

namespace {

struct LargeFile {
  const char* name;
  const char* file;
  const char* chunk;  // one second of 640x480 noise, made once and repeated
  const char* pictureCodec;
  const char* soundArguments;  // the sound's codec and the container's options
  int pictureSeconds;
  int soundSeconds;
};
void PrintTo(const LargeFile& f, std::ostream* os) { *os << f.name; }

// A key frame every 12 pictures; some 5 MB (Matroska) and 6 MB (FLV) a second.
const LargeFile kLargeFiles[] = {
    // The sound ends twenty seconds before the last key frame.
    {"MatroskaWithCuesSoundEndsFirst", "cues.mkv", "chunk.mkv", "mpeg2video -q:v 5", "-c:a libvorbis", 40, 20},
    // Written as a live recording: no cues, no length.
    {"MatroskaWithoutCuesSoundEndsFirst", "live23.mkv", "chunk.mkv", "mpeg2video -q:v 5", "-c:a libvorbis -live 1", 23,
     20},
    {"MatroskaWithoutCuesPictureEndsFirst", "live20.mkv", "chunk.mkv", "mpeg2video -q:v 5", "-c:a libvorbis -live 1",
     20, 23},
    {"FlvSoundEndsFirst", "sound20.flv", "chunk.flv", "flv -q:v 6", "-c:a libmp3lame -ar 44100", 23, 20},
    {"FlvPictureEndsFirst", "picture20.flv", "chunk.flv", "flv -q:v 6", "-c:a libmp3lame -ar 44100", 20, 23},
};

}  // namespace

class SourceEndsLargeFileTest : public SourceEndsTest, public ::testing::WithParamInterface<LargeFile> {};

// Only the last seconds are encoded, from a window's start four seconds
// before the shorter stream ends to the source's end: what is tested is
// where the streams end, not how fast a hundred megabytes encode.
TEST_P(SourceEndsLargeFileTest, BothStreamsEndAtTheShorterOnesEnd) {
  const LargeFile& f = GetParam();
  const std::string chunk =
      Make(f.chunk, Picture(1, "640x480") + " -vf noise=alls=60:allf=t -g 12 -c:v " + f.pictureCodec);
  const std::string source =
      Make(f.file, " -stream_loop " + std::to_string(f.pictureSeconds - 1) + " -i '" + chunk + "'" +
                       Sound(f.soundSeconds) + " -map 0:v -map 1:a -c:v copy " + f.soundArguments);
  ASSERT_GT(std::filesystem::file_size(source), 100u << 20);
  const Ends ends = EndsOf(source, false);
  ASSERT_NEAR(ends.picture, f.pictureSeconds, 0.1);
  ASSERT_NEAR(ends.sound, f.soundSeconds, 0.1);
  const double start = std::floor(ends.shorter()) - 4;
  encodeAndExpect(source, ends.shorter() - start, start, 0);
}

INSTANTIATE_TEST_SUITE_P(, SourceEndsLargeFileTest, ::testing::ValuesIn(kLargeFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// A window far into a file without cues is read from near it: the file is
// sought by halving its bytes, not read on from its start, and the window
// still shows its own pictures.

namespace {

struct Uncued {
  const char* name;
  const char* chunk;  // two seconds of noise, made once and repeated
  const char* file;
  const char* pictureCodec;
  const char* soundArguments;  // the sound's codec and the container's options
};
void PrintTo(const Uncued& u, std::ostream* os) { *os << u.name; }

// Written as live recordings, the way a file comes without cues: small
// clusters, or clusters of a whole second (a reader amid one steps over its
// blocks).
const Uncued kUncued[] = {
    {"Matroska", "chunk2.mkv", "live.mkv", "mpeg2video -q:v 4", "-c:a libvorbis -live 1"},
    {"MatroskaInLongClusters", "chunk2.mkv", "longclusters.mkv", "mpeg2video -q:v 4",
     "-c:a libvorbis -live 1 -cluster_size_limit 4000000 -cluster_time_limit 1000"},
    {"Webm", "chunk2.webm", "live.webm", "libvpx -deadline realtime -cpu-used 8 -b:v 8M -minrate 8M -maxrate 8M",
     "-c:a libvorbis -live 1"},
};

// The bytes this process has read from files so far.
int64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

// The PSNR (dB) of the first picture of `ogg` against the source's picture
// at `at` seconds (25 a second), decoded from the file's start and scaled to
// the output's size, as the ffmpeg tool finds it; -1 when it cannot be measured.
double FirstPicturePsnr(const std::string& ogg, const std::string& source, double at) {
  std::string report;
  RunCommand("ffmpeg -nostdin -hide_banner -i '" + ogg + "' -i '" + source +
                 "' -filter_complex \"[0:v]trim=end_frame=1,setpts=PTS-STARTPTS,format=yuv420p[o];"
                 "[1:v]select='eq(n\\," +
                 std::to_string(std::lround(at * 25)) +
                 ")',setpts=PTS-STARTPTS,scale=160:128,format=yuv420p[r];[o][r]psnr\" -an -f null - 2>&1",
             &report);
  const std::string key = "average:";
  const size_t found = report.find(key);
  return found == std::string::npos ? -1.0 : std::strtod(report.c_str() + found + key.size(), nullptr);
}

}  // namespace

class SourceEndsUncuedTest : public SourceEndsTest, public ::testing::WithParamInterface<Uncued> {};

TEST_P(SourceEndsUncuedTest, AWindowFarIntoTheFileReadsLittleAndShowsItsOwnPictures) {
  const Uncued& u = GetParam();
  const std::string chunk =
      Make(u.chunk, Picture(2, "320x240") + " -vf noise=alls=60:allf=t -g 25 -c:v " + std::string(u.pictureCodec));
  const std::string source = Make(
      u.file, " -stream_loop 19 -i '" + chunk + "'" + Sound(40) + " -map 0:v -map 1:a -c:v copy " + u.soundArguments);
  const std::vector<uint8_t> bytes = ReadFileBytes(source);
  const uint8_t cues[] = {0x1C, 0x53, 0xBB, 0x6B};
  ASSERT_EQ(std::search(bytes.begin(), bytes.end(), std::begin(cues), std::end(cues)), bytes.end())
      << "the file holds cues";
  ASSERT_GT(bytes.size(), 20u << 20);

  // A window between two key frames, at a picture that no other within a
  // second of it is like.
  const double start = 33.36;
  const int64_t before = BytesReadSoFar();
  encodeAndExpect(source, 1.0, start, start + 1.0);
  const int64_t read = BytesReadSoFar() - before;
  if (HasFatalFailure()) return;
  // The probe, then each stream's seek and its second and a half from the
  // key frame before the window: reading on from the start would read some
  // 30 MB for each stream.
  EXPECT_LT(read, static_cast<int64_t>(bytes.size() / 4)) << "bytes read of " << bytes.size();

  const std::string ogg = m_dir.file("p.ogg");
  const double own = FirstPicturePsnr(ogg, source, start);
  for (const double other : {start - 0.04, start + 0.04})
    EXPECT_GT(own, FirstPicturePsnr(ogg, source, other) + 3.0) << "against the picture at " << other << " s";
}

INSTANTIATE_TEST_SUITE_P(, SourceEndsUncuedTest, ::testing::ValuesIn(kUncued),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Sound whose rate changes part way.

namespace {

struct RateChange {
  const char* name;
  int first;
  int second;
};
void PrintTo(const RateChange& r, std::ostream* os) { *os << r.name; }

}  // namespace

class SourceEndsRateChangeTest : public SourceEndsTest, public ::testing::WithParamInterface<RateChange> {};

// Two ADTS files of three seconds each, one after the other, as a stream
// recorded across a change of rate. The sound is one steady tone, so a
// stretch of silence the source does not hold is a hole: the detector looks
// for 20 ms, less than the 39 ms a lost pair of frames leaves. The whole is
// the sum of both parts as the ffmpeg tool decodes each, within 30 ms: about
// one AAC frame.
TEST_P(SourceEndsRateChangeTest, EverySampleIsKeptOnceWithNoHole) {
  const RateChange& r = GetParam();
  double expected = 0.0;
  std::vector<uint8_t> joined;
  for (const int rate : {r.first, r.second}) {
    const std::string part = Make("tone" + std::to_string(rate) + ".aac", Sound(3, rate) + " -c:a aac -f adts");
    std::vector<ProbedStream> decoded;
    ASSERT_EQ(DecodeStreams(part, &decoded), "");
    ASSERT_EQ(decoded.size(), 1u);
    expected += decoded[0].seconds();
    const std::vector<uint8_t> bytes = ReadFileBytes(part);
    joined.insert(joined.end(), bytes.begin(), bytes.end());
  }
  const std::string source = m_dir.file("changing.aac");
  WriteFileBytes(source, joined);

  const Status result = encode(source, {AudioOnlyProfile("p")}, "sync.bvs");
  ASSERT_TRUE(result.ok()) << result.message();
  const std::string ogg = m_dir.file("p.ogg");
  Encoded encoded;
  ASSERT_EQ(ReadEncoded(ogg, &encoded), "");
  EXPECT_NEAR(encoded.sound, expected, 0.03) << "sound";
  // The black picture follows the sound.
  EXPECT_TRUE(PictureEndsAt(encoded.picture, encoded.sound));
  // The only holes are those the source holds itself: each part's priming
  // and padding, as the ffmpeg tool decodes the joined file.
  const std::vector<double> held = HoleStarts(source);
  for (const double hole : HoleStarts(ogg)) EXPECT_TRUE(OneNear(held, hole, kOneSoundBlock)) << "a hole in the sound";
}

INSTANTIATE_TEST_SUITE_P(, SourceEndsRateChangeTest,
                         ::testing::Values(RateChange{"From44100To48000", 44100, 48000},
                                           RateChange{"From48000To44100", 48000, 44100}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// AVI and the last picture.

// The ffmpeg tool's own AVI (MPEG-4 pictures, MP3 sound) holds 150 pictures
// in 151 entries: the sound's start offset moves the pictures a little later,
// and on the file's frame grid that leaves an empty entry after the first. The
// same pictures and sound made into Matroska keep their stamps as they are.
// Both give the same pictures (the last one once more for the end flag).
TEST_F(SourceEndsTest, AnAviFileGivesAsManyPicturesAsItHolds) {
  const std::string sources[] = {Make("frames.avi", Picture(6) + Sound(6)),
                                 Make("frames.mkv", Picture(6) + Sound(6) + " -c:v mpeg4 -c:a libmp3lame")};
  Encoded encoded[2];
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(sources[i]);
    std::vector<ProbedStream> held;
    ASSERT_EQ(DecodeStreams(sources[i], &held), "");
    ASSERT_EQ(held.at(0).frames, 150) << "the source holds another number of pictures";
    const std::string name = i == 0 ? "avi" : "mkv";
    const Status result = encode(sources[i], {Profile(name)});
    ASSERT_TRUE(result.ok()) << result.message();
    ASSERT_EQ(ReadEncoded(m_dir.file(name + ".ogg"), &encoded[i]), "");
  }
  EXPECT_EQ(std::lround(encoded[0].picture * 25), std::lround(encoded[1].picture * 25))
      << "pictures from the AVI file, and from the Matroska file";
  EXPECT_NEAR(encoded[0].sound, encoded[1].sound, kOneSoundBlock) << "sound";
}

// ---------------------------------------------------------------------------
// A source renamed over while it is read.

// The file the job opened is untouched when another takes its name: the job
// reads it to its end. (A file overwritten in place fails with its cause;
// SourceTimingTest holds that case.)
TEST_F(SourceEndsTest, ASourceRenamedOverWhileItIsReadIsReadToItsEnd) {
  const std::string input = m_dir.file("input.avi");
  std::filesystem::copy_file(TestMedia::path("long.avi"), input);
  const Ends ends = EndsOf(input, false);
  EncodeJob job(m_factory, describe(input, {Profile("p")}));
  ASSERT_TRUE(job.open().ok());
  job.start();
  ASSERT_TRUE(Eventually([&] { return job.progressPercent() >= 2 || job.hasEnded(); }, kJobLimitMs / 1000.0));
  ASSERT_FALSE(job.hasEnded()) << "the job ended before the source was renamed over";
  // A smaller file of the same kind takes the source's name.
  const std::string smaller = m_dir.file("smaller.avi");
  std::filesystem::copy_file(TestMedia::path("t.avi"), smaller);
  std::filesystem::rename(smaller, input);
  ASSERT_TRUE(job.waitFor(kJobLimitMs)) << "the job did not end";
  const Status result = job.wait();
  ASSERT_TRUE(result.ok()) << result.message();
  Encoded encoded;
  ASSERT_EQ(ReadEncoded(m_dir.file("p.ogg"), &encoded), "");
  EXPECT_TRUE(PictureEndsAt(encoded.picture, ends.shorter()));
  EXPECT_NEAR(encoded.sound, ends.shorter(), kOneSoundBlock) << "sound";
}

// ---------------------------------------------------------------------------
// Streams that keep one pace never hold each other.

// A profile whose picture takes many bytes a second beside a sound that fills
// a page only every few seconds, and another the other way round; a hole of
// 10 s in one stream. The streams keep one pace, yet neither waits on the
// other for ever, and each ends where the source does.
TEST_F(SourceEndsTest, StreamsOfVeryDifferentBitRatesAndAHoleInOneNeverHoldEachOther) {
  EncodeJobProfile dense = Profile("dense");
  dense.width = 320;
  dense.height = 240;
  dense.frameRate = 30;
  dense.videoBitrate = 2000000;
  dense.audioBitrate = 8000;
  dense.sampleRate = 8000;
  dense.channels = 1;
  EncodeJobProfile sparse = Profile("sparse");
  sparse.videoBitrate = 24000;
  sparse.audioBitrate = 196000;
  const std::string noise = " -f lavfi -i \"nullsrc=size=320x240:rate=25:duration=16,geq=random(1)*255:128:128\"";
  struct Case {
    const char* name;
    std::string arguments;
  };
  const Case cases[] = {
      {"noise.mkv", noise + Sound(16) + " -c:v mpeg4 -q:v 2 -c:a libvorbis"},
      {"picturehole.mkv",
       noise + Sound(16) +
           " -vf \"select='not(between(t,2,12))'\" -fps_mode passthrough -c:v mpeg4 -q:v 2 -c:a libvorbis"},
      {"soundhole.mkv", noise + Sound(16) + " -af \"aselect='not(between(t,2,12))'\" -c:v mpeg4 -q:v 2 -c:a libvorbis"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Status result = encode(Make(c.name, c.arguments), {dense, sparse});
    ASSERT_TRUE(result.ok()) << result.message();
    for (const char* profile : {"dense", "sparse"}) {
      SCOPED_TRACE(profile);
      Encoded encoded;
      ASSERT_EQ(ReadEncoded(m_dir.file(std::string(profile) + ".ogg"), &encoded), "");
      EXPECT_NEAR(encoded.sound, 16.0, kOneSoundBlock);
      EXPECT_NEAR(encoded.picture, 16.0, 2 * kOneFrame);
    }
  }
}

// One stream of the source holds a hole, or starts late, of `gap` seconds:
// shorter than the longest hole held over (kMaxGap, 60 s), just past the page
// queues' 20 s, or longer than any hole. Whatever the gap, in whichever
// stream, container and output, the job runs to its end. A hole held over
// keeps its length: both streams last as long as the source. A longer one is
// the clock starting afresh, and the streams still end together.
TEST_F(SourceEndsTest, HolesAndLateStartsOfAnyLengthInEitherStreamNeverStopAJob) {
  enum Kind { kPictureHole, kSoundHole, kPictureLate, kSoundLate };
  struct Case {
    const char* container;
    Kind kind;
    int gap;
    bool hframe;
  };
  const Case cases[] = {
      {"mp4", kPictureHole, 21, false}, {"mp4", kSoundHole, 59, true},   {"mp4", kPictureLate, 61, false},
      {"mp4", kSoundLate, 19, true},    {"mkv", kPictureHole, 59, true}, {"mkv", kSoundHole, 21, false},
      {"mkv", kPictureLate, 19, true},  {"mkv", kSoundLate, 61, false},  {"ts", kPictureHole, 61, false},
      {"ts", kSoundHole, 19, true},     {"ts", kPictureLate, 21, false}, {"ts", kSoundLate, 59, true},
  };
  const std::map<std::string, std::string> codecs = {
      {"mp4", " -c:v mpeg4 -c:a aac"}, {"mkv", " -c:v mpeg4 -c:a libvorbis"}, {"ts", " -c:v mpeg2video -c:a mp2"}};
  // At ten frames a second, a long source encodes in a moment. A file whose
  // pictures hold a long hole may state an average rate far below that,
  // which is then the one encoded: its frames last up to a third of a second.
  const EncodeJobProfile profile = SmallProfile("p", 10.0);
  const double frame = 0.35;
  for (const Case& c : cases) {
    const std::string gap = std::to_string(c.gap);
    const std::string name = std::string(c.kind == kPictureHole   ? "picturehole"
                                         : c.kind == kSoundHole   ? "soundhole"
                                         : c.kind == kPictureLate ? "picturelate"
                                                                  : "soundlate") +
                             gap + "." + c.container;
    SCOPED_TRACE(name + (c.hframe ? " to HFrame" : " to Ogg"));
    // The stream with the gap holds 3 s; the other runs through it.
    const double length = 3.0 + c.gap;
    const bool pictureGap = c.kind == kPictureHole || c.kind == kPictureLate;
    const std::string late = c.kind == kPictureLate || c.kind == kSoundLate ? " -itsoffset " + gap : "";
    std::string arguments = (pictureGap ? late : "") + Picture(pictureGap ? 3 : length) + (pictureGap ? "" : late) +
                            Sound(pictureGap ? length : 3);
    if (c.kind == kPictureHole) arguments += " -vf \"setpts='PTS+gte(T,1)*" + gap + "/TB'\" -fps_mode passthrough";
    if (c.kind == kSoundHole) arguments += " -af \"asetpts='PTS+gte(T,1)*" + gap + "/TB'\"";
    const std::string input = Make(name, arguments + codecs.at(c.container));

    EncodeJobDescription description = describe(input, {profile});
    std::string ogg = m_dir.file("p.ogg");
    if (c.hframe) {
      description.plainOgg = false;
      description.output = m_dir.file("job.fwf");
    }
    const Status result = RunJob(m_factory, description, kJobLimitMs);
    ASSERT_TRUE(result.ok()) << result.message();
    if (c.hframe) {
      HFrameTestFile file;
      std::vector<ProbedStream> streams;
      ogg = m_dir.file("profile.ogg");
      ASSERT_EQ(DecodeProfile(m_dir.file("job.fwf"), 0, ogg, &file, &streams), "");
    }
    Encoded encoded;
    ASSERT_EQ(ReadEncoded(ogg, &encoded), "");
    EXPECT_NEAR(encoded.picture, encoded.sound, 2 * frame) << "the streams end together";
    if (c.gap < 60) {
      EXPECT_NEAR(encoded.sound, length, kOneSoundBlock) << "sound (the picture lasts " << encoded.picture << " s)";
      EXPECT_NEAR(encoded.picture, length, 2 * frame);
    }
  }
}

// A sound track that holds no samples gets one answer whatever the container:
// the job fails saying the file has no sound, as for a file without a sound
// track, and never finishes with an empty stream. Sound alone of a few
// milliseconds is encoded, the black picture following it.
TEST_F(SourceEndsTest, AnEmptySoundTrackFailsAsNoSoundAndATinySoundIsEncoded) {
  const std::string onePicture = " -f lavfi -i testsrc=size=160x120:rate=1:duration=1";
  const std::string noSamples =
      " -f lavfi -i anullsrc=r=44100:cl=stereo -t 1 -map 0:v -map 1:a -frames:v 1 -af atrim=0:0";
  struct Empty {
    const char* name;
    const char* codecs;
  };
  const Empty empties[] = {{"nosamples.mkv", " -c:v mpeg4 -c:a libvorbis"},
                           {"nosamples.webm", " -c:v libvpx -c:a libvorbis"},
                           {"nosamples.ogg", " -c:v libtheora -c:a libvorbis"},
                           {"nosamples.avi", " -c:v mpeg4 -c:a libmp3lame"}};
  for (const Empty& e : empties) {
    SCOPED_TRACE(e.name);
    const std::string input = Make(e.name, onePicture + noSamples + e.codecs);
    const Status result = encode(input, {Profile("p")});
    EXPECT_EQ(result.message(), "The source file \"" + input + "\" has no sound.");
  }
  struct Tiny {
    const char* name;
    const char* codec;
  };
  const Tiny tinies[] = {
      {"tiny.ogg", " -c:a libvorbis"}, {"tiny.opus", " -c:a libopus"}, {"tiny.mka", " -c:a libvorbis"}};
  for (const Tiny& t : tinies) {
    SCOPED_TRACE(t.name);
    const std::string input = Make(t.name, Sound(0.012, 48000) + " -ac 2" + t.codec);
    const Status result = encode(input, {AudioOnlyProfile("p")}, "sync.bvs");
    ASSERT_TRUE(result.ok()) << result.message();
    Encoded encoded;
    ASSERT_EQ(ReadEncoded(m_dir.file("p.ogg"), &encoded), "");
    EXPECT_GT(encoded.sound, 0.0);
    EXPECT_LE(encoded.sound, 0.1);
  }
}
