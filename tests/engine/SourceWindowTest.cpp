// A clip window [S, E] gives the source's own pictures and sound, not only
// the right lengths. Each source is made with the ffmpeg tool at test time: a
// test pattern that scrolls two pixels a picture, so that neighbouring
// pictures lie some 17 dB apart and a picture is known by its content, and a
// chirp whose pitch rises 100 Hz a second, so that the source time where the
// output's sound starts can be read back from its pitch. The sources vary in
// codec, container, rate (constant; three of every ten pictures dropped with
// their stamps kept; a stretch at half rate; stamps that jitter by up to
// 16 ms; two seconds without pictures), key frame distance and B-frames. The
// job's Ogg file and the source are both decoded by the ffmpeg tool from
// their starts (never sought: a seek in some containers lands on another
// picture), and the output is judged against the source:
// - its first picture is the source's first at or after S, standing at S;
// - a middle and the last picture are the ones the source shows at their
//   times, within one output frame;
// - picture and sound run to E, or to the shorter stream's real end;
// - the sound starts where S is in the source's sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/aeEngineFactory.h"
#include "tests/engine/PlainOggJob.h"
#include "tests/support/FfmpegTools.h"
#include "tests/support/FixtureFiles.h"
#include "tests/support/HFrameTestReader.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr int64_t kJobLimitMs = 120000;
constexpr int kWidth = 160;
// The profile's own size: Theora codes whole blocks of 16 pixels, and a
// source of that size is neither scaled nor padded.
constexpr int kHeight = 128;
// The source's frame. A source whose average rate is below the profile's
// is encoded at that rate, so "within one frame" is the output's own frame,
// read from its header.
constexpr double kFrame = 1.0 / 25;
// What stamps printed with six decimals, less the file's start, may be off by.
constexpr double kStampRounding = 1e-4;
// The sound has no frames to round to: within one Vorbis block (23 to 46 ms)
// or a source's padded last AAC frame.
constexpr double kOneSoundBlock = 0.05;
// Theora at the profile's rate keeps a picture well above this against its
// source; a neighbour of the source's lies near 17 dB, two apart near 15.
constexpr double kSamePicture = 25.0;
// The chirp's pitch rises 100 Hz a second.
constexpr double kChirpRise = 100.0;
// The stretch of sound whose pitch is measured, and how far the sound may
// start from S.
constexpr double kPitchSpan = 0.05;
constexpr double kSoundStartWithin = 0.1;
// A window's first picture is the source's first at or after S. When that
// one comes within this of S, the picture on show at S is taken as well.
constexpr double kFirstPictureNear = 0.25;

enum class Rate {
  kConstant,
  kDropped,   // three of every ten pictures dropped, the stamps of the rest kept
  kHalfRate,  // every other picture dropped from 1.5 s to 3.5 s
  kJitter,    // stamps up to 16 ms late, in a pattern of five
  kHole,      // no pictures from 2 s to 4 s; the sound runs through
};

struct Case {
  const char* name;
  const char* file;     // its extension names the container to the ffmpeg tool
  const char* picture;  // the picture's codec, key frame distance and B-frames
  const char* sound;    // the sound's codec
  Rate rate;
  double start;
  double end;  // 0: to the source's end
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Key frames 70 pictures apart (no encoder sets one of its own on a change of
// scene): 2.8 s at the full rate, 4 s with three in ten dropped. With
// B-frames or without.
constexpr const char* kH264 = "-c:v libx264 -pix_fmt yuv420p -g 70 -sc_threshold 0 -bf 2";
constexpr const char* kH264NoB = "-c:v libx264 -pix_fmt yuv420p -g 70 -sc_threshold 0 -bf 0";
constexpr const char* kMpeg4 = "-c:v mpeg4 -q:v 3 -g 70 -bf 2";
constexpr const char* kMpeg4NoB = "-c:v mpeg4 -q:v 3 -g 70 -bf 0";
constexpr const char* kVp9 = "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 400k -g 70";

// Windows: far past the key frame before them; starting between two
// pictures; ending inside the hole without pictures, where the picture before
// it is held; reaching across that hole; to the source's end.
const Case kCases[] = {
    {"Mp4H264ConstantFarFromKey", "mp4", kH264, "aac", Rate::kConstant, 2.52, 4.2},
    {"Mp4H264DroppedFarFromKey", "mp4", kH264, "aac", Rate::kDropped, 2.52, 4.2},
    {"MovH264DroppedFarFromKey", "mov", kH264NoB, "aac", Rate::kDropped, 2.52, 4.2},
    {"MkvH264DroppedFarFromKey", "mkv", kH264, "libvorbis", Rate::kDropped, 2.52, 4.2},
    {"TsH264DroppedFarFromKey", "ts", kH264NoB, "aac", Rate::kDropped, 2.52, 4.2},
    {"FlvH264DroppedFarFromKey", "flv", kH264, "aac", Rate::kDropped, 2.52, 4.2},
    // The same with a key frame every ten pictures, starting in a gap of the
    // dropped pictures.
    {"Mp4H264DroppedNearKeyBetweenPictures", "mp4", "-c:v libx264 -pix_fmt yuv420p -g 10 -sc_threshold 0 -bf 2", "aac",
     Rate::kDropped, 2.1, 3.5},
    {"MovH264HalfRateFarFromKey", "mov", kH264, "aac", Rate::kHalfRate, 2.52, 4.2},
    {"MkvH264HalfRateBetweenPictures", "mkv", kH264NoB, "libvorbis", Rate::kHalfRate, 2.02, 3.0},
    {"TsH264HalfRateBetweenPictures", "ts", kH264, "aac", Rate::kHalfRate, 2.02, 3.0},
    {"Mp4Mpeg4HalfRateBetweenPictures", "mp4", kMpeg4, "aac", Rate::kHalfRate, 2.62, 3.6},
    {"TsMpeg4ConstantBetweenPictures", "ts", kMpeg4, "aac", Rate::kConstant, 1.3, 3.0},
    {"MovMpeg4DroppedToTheEnd", "mov", kMpeg4, "aac", Rate::kDropped, 2.3, 0},
    {"MkvMpeg4JitterToTheEnd", "mkv", kMpeg4NoB, "libvorbis", Rate::kJitter, 2.3, 0},
    {"TsH264JitterFarFromKey", "ts", kH264, "aac", Rate::kJitter, 2.52, 4.2},
    {"FlvH264JitterToTheEnd", "flv", kH264NoB, "libmp3lame", Rate::kJitter, 2.3, 0},
    {"Mp4Vp9DroppedFarFromKey", "mp4", kVp9, "aac", Rate::kDropped, 2.52, 4.2},
    {"MkvVp9JitterBetweenPictures", "mkv", kVp9, "libopus -ar 48000", Rate::kJitter, 1.3, 3.0},
    {"MkvVp9HalfRateToTheEnd", "mkv", kVp9, "libvorbis", Rate::kHalfRate, 2.02, 0},
    {"Mp4H264EndInsideHole", "mp4", kH264, "aac", Rate::kHole, 1.02, 3.0},
    {"MkvH264EndInsideHole", "mkv", kH264NoB, "libvorbis", Rate::kHole, 1.5, 3.2},
    {"TsH264EndInsideHole", "ts", kH264, "aac", Rate::kHole, 1.02, 3.0},
    {"FlvH264EndInsideHole", "flv", kH264, "aac", Rate::kHole, 1.5, 3.2},
    {"MovMpeg4EndInsideHole", "mov", kMpeg4, "aac", Rate::kHole, 1.02, 3.0},
    {"Mp4Vp9AcrossHole", "mp4", kVp9, "aac", Rate::kHole, 1.5, 4.6},
    {"MkvMpeg4AcrossHoleToTheEnd", "mkv", kMpeg4, "libvorbis", Rate::kHole, 1.3, 0},
};

// The ffmpeg tool's arguments for a source of `c`: its inputs, the rate
// pattern and the codecs; the output path goes last.
std::string SourceArguments(const Case& c) {
  const std::string seconds = c.rate == Rate::kHole ? "6" : "5";
  std::string pattern;
  switch (c.rate) {
    case Rate::kConstant: break;
    case Rate::kDropped: pattern = " -vf \"select='not(between(mod(n,10),3,5))'\" -fps_mode vfr"; break;
    case Rate::kHalfRate: pattern = " -vf \"select='not(between(t,1.5,3.5)*mod(n,2))'\" -fps_mode vfr"; break;
    case Rate::kJitter:
      // The encoder's time base would round the jitter away.
      pattern = " -vf \"settb=1/1000,setpts='PTS+mod(N*7,5)*0.004/TB'\" -fps_mode vfr -enc_time_base:v 1:1000";
      break;
    case Rate::kHole: pattern = " -vf \"select='not(between(t,2,4))'\" -fps_mode vfr"; break;
  }
  return " -f lavfi -i testsrc2=s=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":r=25:d=" + seconds +
         ",scroll=h=0.0125" + " -f lavfi -i \"aevalsrc='0.5*sin(2*PI*(200*t+50*t*t))':s=44100:d=" + seconds + "\"" +
         pattern + " " + c.picture + " -c:a " + c.sound;
}

// The length of one frame of the first picture stream of `path`, from the
// rate its header states; 0 when there is none.
double FrameStep(const std::string& path) {
  std::string rate;
  RunCommand(
      "ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 '" + path + "' 2>/dev/null",
      &rate);
  char* slash = nullptr;
  const double frames = std::strtod(rate.c_str(), &slash);
  const double seconds = *slash == '/' ? std::strtod(slash + 1, nullptr) : 1.0;
  return frames > 0 && seconds > 0 ? seconds / frames : 0.0;
}

// What the ffmpeg tool's filters report of each frame, in the order decoded.
std::vector<std::string> ShowInfoLines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream text(log);
  for (std::string line; std::getline(text, line);)
    if (line.find("showinfo") != std::string::npos && line.find(" n:") != std::string::npos &&
        line.find("pts_time:") != std::string::npos)
      lines.push_back(line);
  return lines;
}

// The number after `key` in `line`, or NaN.
double Field(const std::string& line, const std::string& key) {
  const size_t at = line.find(key);
  if (at == std::string::npos) return std::numeric_limits<double>::quiet_NaN();
  return std::strtod(line.c_str() + at + key.size(), nullptr);
}

// Where a file's time starts, as the ffmpeg tools read it: a window's times
// count from here.
double FileStart(const std::string& path) {
  std::string start;
  RunCommand("ffprobe -v error -show_entries format=start_time -of csv=p=0 '" + path + "' 2>/dev/null", &start);
  const double origin = std::strtod(start.c_str(), nullptr);
  return std::isfinite(origin) ? origin : 0.0;
}

// A file's pictures, decoded from its start in the order shown, as grey
// planes, each with the time it is shown from, counted from the file's start.
struct Pictures {
  std::vector<double> at;
  std::vector<std::vector<uint8_t>> luma;
  // When the last picture ends: its start plus the step before it.
  double end() const {
    if (at.empty()) return 0.0;
    return at.back() + (at.size() > 1 ? at.back() - at[at.size() - 2] : kFrame);
  }
  // The pictures on show at some time within [from, to].
  std::vector<size_t> onShow(double from, double to) const {
    std::vector<size_t> shown;
    for (size_t i = 0; i < at.size(); ++i)
      if (at[i] <= to && (i + 1 == at.size() || at[i + 1] > from)) shown.push_back(i);
    return shown;
  }
};

// "" or what went wrong. Stamps are read as the file holds them (-copyts),
// then counted from `origin`.
std::string DecodePictures(const std::string& path, double origin, const std::string& scratch, Pictures* pictures) {
  const std::string raw = scratch + ".gray";
  const std::string log = scratch + ".log";
  const std::string command = "ffmpeg -nostdin -hide_banner -nostats -copyts -i '" + path +
                              "' -map 0:v:0 -vf showinfo,format=gray -fps_mode passthrough -f rawvideo -y '" + raw +
                              "' 2>'" + log + "'";
  if (RunCommand(command) != 0) return "the ffmpeg tool cannot decode the pictures of " + path;
  const std::vector<std::string> lines = ShowInfoLines(ReadFileText(log));
  const std::vector<uint8_t> bytes = ReadFileBytes(raw);
  const size_t size = static_cast<size_t>(kWidth) * kHeight;
  if (lines.empty()) return "no pictures in " + path;
  const std::string shape = " s:" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " ";
  if (lines[0].find(shape) == std::string::npos) return "the pictures are not " + shape + ": " + lines[0];
  if (bytes.size() != lines.size() * size)
    return std::to_string(lines.size()) + " pictures reported, " + std::to_string(bytes.size()) + " bytes decoded";
  for (size_t i = 0; i < lines.size(); ++i) {
    pictures->at.push_back(Field(lines[i], "pts_time:") - origin);
    pictures->luma.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(i * size),
                                bytes.begin() + static_cast<std::ptrdiff_t>((i + 1) * size));
  }
  return "";
}

// A file's first sound stream, decoded from its start and mixed to one
// channel, and where its first sample stands from the file's start.
struct Sound {
  double start = 0.0;
  int rate = 0;
  std::vector<int16_t> samples;
  double end() const { return start + static_cast<double>(samples.size()) / rate; }
};

std::string DecodeSound(const std::string& path, double origin, const std::string& scratch, Sound* sound) {
  const std::string raw = scratch + ".pcm";
  const std::string log = scratch + ".log";
  const std::string command = "ffmpeg -nostdin -hide_banner -nostats -copyts -i '" + path +
                              "' -map 0:a:0 -af ashowinfo -ac 1 -f s16le -y '" + raw + "' 2>'" + log + "'";
  if (RunCommand(command) != 0) return "the ffmpeg tool cannot decode the sound of " + path;
  const std::vector<std::string> lines = ShowInfoLines(ReadFileText(log));
  if (lines.empty()) return "no sound in " + path;
  sound->start = Field(lines[0], "pts_time:") - origin;
  const double rate = Field(lines[0], "rate:");
  if (!(rate > 0 && rate < 1e6)) return "no sample rate: " + lines[0];
  sound->rate = static_cast<int>(rate);
  const std::vector<uint8_t> bytes = ReadFileBytes(raw);
  sound->samples.resize(bytes.size() / 2);
  std::memcpy(sound->samples.data(), bytes.data(), sound->samples.size() * 2);
  return "";
}

// The chirp's pitch over kPitchSpan from the sound's `at` seconds, from the
// mean distance of its zero crossings (each placed between its two samples);
// nullopt where the sound holds too few.
std::optional<double> Pitch(const Sound& sound, double at) {
  const auto first = static_cast<size_t>(std::max(0.0, std::round((at - sound.start) * sound.rate)));
  const size_t last = std::min(sound.samples.size(), first + static_cast<size_t>(kPitchSpan * sound.rate));
  std::vector<double> crossings;
  for (size_t i = first + 1; i < last; ++i) {
    const double a = sound.samples[i - 1];
    const double b = sound.samples[i];
    if ((a < 0) != (b < 0)) crossings.push_back(static_cast<double>(i - 1) + a / (a - b));
  }
  if (crossings.size() < 3) return std::nullopt;
  const double seconds = (crossings.back() - crossings.front()) / sound.rate;
  return static_cast<double>(crossings.size() - 1) / (2 * seconds);
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0.0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  const double mse = sum / static_cast<double>(a.size());
  return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// How close a picture comes to the nearest of some of the source's pictures.
struct Match {
  double db = -1.0;
  double at = std::numeric_limits<double>::quiet_NaN();  // the source picture it comes closest to
  double best = -1.0;                                    // and its nearest picture of the whole source
  double bestAt = std::numeric_limits<double>::quiet_NaN();
};
Match Compare(const std::vector<uint8_t>& picture, const Pictures& source, const std::vector<size_t>& candidates) {
  Match match;
  for (size_t i = 0; i < source.at.size(); ++i) {
    const double db = Psnr(picture, source.luma[i]);
    if (db > match.best) {
      match.best = db;
      match.bestAt = source.at[i];
    }
    if (std::find(candidates.begin(), candidates.end(), i) != candidates.end() && db > match.db) {
      match.db = db;
      match.at = source.at[i];
    }
  }
  return match;
}

::testing::AssertionResult SamePicture(const char* which, const Match& match, double expectedFrom, double expectedTo) {
  std::ostringstream text;
  text << which << " picture: " << match.db << " dB against the source's picture at " << match.at
       << " s (wanted one on show between " << expectedFrom << " and " << expectedTo << " s); its nearest is at "
       << match.bestAt << " s (" << match.best << " dB)";
  if (match.db >= kSamePicture) return ::testing::AssertionSuccess() << text.str();
  return ::testing::AssertionFailure() << text.str();
}

}  // namespace

class SourceWindowTest : public ::testing::TestWithParam<Case> {
 protected:
  TestTempDir m_dir;
  aeEngineFactory m_factory;
};

TEST_P(SourceWindowTest, GivesTheSourcesPicturesAndSoundFromTheWindowsStartToItsEnd) {
  const Case& c = GetParam();
  const std::string input = FixtureFiles::Make(std::string(c.name) + "." + c.file, SourceArguments(c));
  const double origin = FileStart(input);
  Pictures source;
  Sound sourceSound;
  ASSERT_EQ(DecodePictures(input, origin, m_dir.file("source"), &source), "");
  ASSERT_EQ(DecodeSound(input, origin, m_dir.file("source"), &sourceSound), "");
  const double shorter = std::min(source.end(), sourceSound.end());
  ASSERT_GT(shorter, 4.5) << "the source holds less than it was made with";
  const double length = std::min(c.end > 0 ? c.end : shorter, shorter) - c.start;

  EncodeJobProfile profile = SmallProfile("p");
  profile.videoBitrate = 800000;
  const Status result = RunJob(m_factory, PlainOggJob(input, m_dir.path(), {profile}, "", c.start, c.end), kJobLimitMs);
  ASSERT_TRUE(result.ok()) << result.message();

  const std::string ogg = m_dir.file("p.ogg");
  Pictures output;
  Sound outputSound;
  ASSERT_EQ(DecodePictures(ogg, 0.0, m_dir.file("output"), &output), "");
  ASSERT_EQ(DecodeSound(ogg, 0.0, m_dir.file("output"), &outputSound), "");
  double pagesSound = 0.0;
  double pictureSeconds = 0.0;
  ASSERT_EQ(OggStreamSeconds(ReadFileBytes(ogg), &pagesSound, &pictureSeconds), "");

  const double step = FrameStep(ogg);
  ASSERT_GT(step, 0.0) << "the output states no frame rate";
  const double oneFrame = step + kStampRounding;

  // Lengths: as a player reads the picture (repeats included), and the sound
  // decoded. A picture's last frame may reach up to one frame past the end it
  // follows, and the last picture is given once more to carry the end flag:
  // so it ends no more than a frame short of the end and two past it.
  EXPECT_TRUE(pictureSeconds >= length - oneFrame && pictureSeconds <= length + 2 * oneFrame)
      << "the picture lasts " << pictureSeconds << " s, for a window of " << length << " s (frames of " << step
      << " s)";
  EXPECT_NEAR(outputSound.start, 0.0, kOneSoundBlock) << "the sound's first stamp";
  EXPECT_NEAR(outputSound.end(), length, kOneSoundBlock) << "the sound's length";

  // The first picture: the source's first at or after S, standing at S.
  EXPECT_LE(output.at.front(), oneFrame) << "the first picture stands at " << output.at.front() << " s";
  const auto next =
      std::find_if(source.at.begin(), source.at.end(), [&](double t) { return t >= c.start - kStampRounding; });
  ASSERT_NE(next, source.at.end());
  std::vector<size_t> first = {static_cast<size_t>(next - source.at.begin())};
  if (*next - c.start <= kFirstPictureNear && first[0] > 0) first.push_back(first[0] - 1);
  EXPECT_TRUE(SamePicture("first", Compare(output.luma.front(), source, first), *next, *next));

  // A middle picture and the last: the ones the source shows at their times,
  // within one output frame. The last is on show through the window's last
  // frame.
  const double middle = length / 2;
  const auto shownAtMiddle = std::upper_bound(output.at.begin(), output.at.end(), middle);
  ASSERT_NE(shownAtMiddle, output.at.begin());
  const size_t middleIndex = static_cast<size_t>(shownAtMiddle - output.at.begin()) - 1;
  const double from = c.start + middle - oneFrame;
  const double to = c.start + middle + oneFrame;
  EXPECT_TRUE(SamePicture("middle", Compare(output.luma[middleIndex], source, source.onShow(from, to)), from, to));
  const double lastAt = c.start + length - step / 2;
  const double lastFrom = lastAt - oneFrame;
  const double lastTo = lastAt + oneFrame;
  EXPECT_TRUE(
      SamePicture("last", Compare(output.luma.back(), source, source.onShow(lastFrom, lastTo)), lastFrom, lastTo));

  // The sound starts at S: the chirp's pitch there, against the source's.
  const std::optional<double> wanted = Pitch(sourceSound, c.start);
  const std::optional<double> got = Pitch(outputSound, outputSound.start);
  ASSERT_TRUE(wanted.has_value()) << "the source has no chirp at " << c.start << " s";
  ASSERT_TRUE(got.has_value()) << "the output's sound starts without the chirp";
  EXPECT_NEAR(c.start + (*got - *wanted) / kChirpRise, c.start, kSoundStartWithin)
      << "the sound starts at the source's " << c.start + (*got - *wanted) / kChirpRise << " s (its pitch " << *got
      << " Hz, the source's at " << c.start << " s " << *wanted << " Hz)";
}

INSTANTIATE_TEST_SUITE_P(, SourceWindowTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
