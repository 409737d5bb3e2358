// Sound and picture are encoded for the time the file really holds: sources
// made with the ffmpeg tool whose headers claim lengths and rates that lie,
// whose time stamps have gaps, jumps (past a clip end too, and near the largest
// a stamp can hold) and late starts, recordings joined end to end, with little
// picture and much sound, and at low rates. Each is encoded as a whole job into
// plain Ogg, decoded with the ffmpeg tools, and its streams' lengths and the
// times of a black picture and a stretch of silence put into the source are
// checked. Ordinary sources keep their Ogg streams byte for byte, a clip window
// that holds nothing of a source fails with where the source ends, and a source
// written to while it is read fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/EncodeJob.h"
#include "engine/aeEngineFactory.h"
#include "tests/engine/PlainOggJob.h"
#include "tests/support/Eventually.h"
#include "tests/support/FfmpegTools.h"
#include "tests/support/FixtureFiles.h"
#include "tests/support/HFrameProfiles.h"
#include "tests/support/HFrameTestReader.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMedia.h"

namespace {

constexpr int64_t kJobLimitMs = 120000;

// ffmpeg's own encoders on one thread and bit-exact headers: the same bytes
// from every run.
const std::string kExact = " -threads 1 -fflags +bitexact -flags:v +bitexact -flags:a +bitexact ";

std::string Make(const std::string& name, const std::string& arguments) {
  return FixtureFiles::Make(name, arguments + kExact);
}

// The files one after the other, as recordings joined end to end: the stamps
// of each start again.
std::string Concatenated(const std::string& name, const std::vector<std::string>& parts) {
  const std::string path = FixtureFiles::Directory() + "/" + name;
  if (!FileExists(path)) {
    std::vector<uint8_t> all;
    for (const std::string& part : parts) {
      const std::vector<uint8_t> bytes = ReadFileBytes(part);
      all.insert(all.end(), bytes.begin(), bytes.end());
    }
    WriteFileBytes(path, all);
  }
  return path;
}

using FixtureFiles::Edited;

size_t Find(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& tag, size_t from = 0) {
  for (size_t i = from; i + tag.size() <= bytes.size(); ++i)
    if (std::memcmp(bytes.data() + i, tag.data(), tag.size()) == 0) return i;
  return std::string::npos;
}
std::vector<uint8_t> Tag(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }
uint64_t GetBe(const std::vector<uint8_t>& b, size_t at, int size) {
  uint64_t value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | b.at(at + i);
  return value;
}
void PutBe(std::vector<uint8_t>& b, size_t at, int size, uint64_t value) {
  for (int i = size - 1; i >= 0; --i, value >>= 8) b.at(at + i) = static_cast<uint8_t>(value);
}
void PutBeDouble(std::vector<uint8_t>& b, size_t at, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  PutBe(b, at, 8, bits);
}

// A picture that turns black and a sound that falls silent at `at` seconds of
// the stream's own time, for a moment.
std::string BlackAt(double at) {
  return "drawbox=x=0:y=0:w=iw:h=ih:color=black:t=fill:enable='between(t," + std::to_string(at) + "," +
         std::to_string(at + 0.2) + ")'";
}
std::string SilentAt(double at) {
  return "volume=enable='between(t," + std::to_string(at) + "," + std::to_string(at + 0.3) + ")':volume=0";
}
std::string Picture(double seconds, int rate = 25) {
  return " -f lavfi -i testsrc=size=160x120:rate=" + std::to_string(rate) + ":duration=" + std::to_string(seconds);
}
std::string Sound(double seconds) { return " -f lavfi -i sine=frequency=440:duration=" + std::to_string(seconds); }

// Five seconds (or as long as asked) with both markers at 3 s (or `at`).
std::string Marked(const std::string& name, const std::string& codecs, double picture = 5, double sound = 5,
                   double at = 3) {
  return Make(name,
              Picture(picture) + Sound(sound) + " -vf \"" + BlackAt(at) + "\" -af \"" + SilentAt(at) + "\" " + codecs);
}

// Matroska: the segment's duration (an 8-byte float of milliseconds) and the
// first track's default frame duration (nanoseconds).
void MatroskaDuration(std::vector<uint8_t>& b, double milliseconds) {
  PutBeDouble(b, Find(b, {0x44, 0x89, 0x88}) + 3, milliseconds);
}
void MatroskaFrameDuration(std::vector<uint8_t>& b) {
  const size_t at = Find(b, {0x23, 0xE3, 0x83, 0x84}) + 4;
  PutBe(b, at, 4, 2 * GetBe(b, at, 4));
}
void FlvDuration(std::vector<uint8_t>& b) { PutBeDouble(b, Find(b, Tag("duration")) + 9, 0.005); }
// The tag of the type (8 sound, 9 picture) nearest 1.6 s is stamped 30 s later.
void FlvStampJumps(std::vector<uint8_t>& b, uint8_t type) {
  size_t best = 0;
  uint64_t bestDistance = UINT64_MAX;
  for (size_t at = 13; at + 11 <= b.size(); at += 11 + GetBe(b, at + 1, 3) + 4) {
    const uint64_t stamp = GetBe(b, at + 4, 3) | uint64_t{b[at + 7]} << 24;
    const uint64_t distance = stamp > 1600 ? stamp - 1600 : 1600 - stamp;
    if (b[at] == type && distance < bestDistance) {
      best = at;
      bestDistance = distance;
    }
  }
  const uint64_t stamp = (GetBe(b, best + 4, 3) | uint64_t{b[best + 7]} << 24) + 30000;
  PutBe(b, best + 4, 3, stamp & 0xFFFFFF);
  b[best + 7] = static_cast<uint8_t>(stamp >> 24);
}
// Every sequence header of an MPEG video stream states this frame rate code.
void MpegRateCode(std::vector<uint8_t>& b, uint8_t code) {
  for (size_t at = Find(b, {0, 0, 1, 0xB3}); at != std::string::npos; at = Find(b, {0, 0, 1, 0xB3}, at + 4))
    b.at(at + 7) = static_cast<uint8_t>((b.at(at + 7) & 0xF0) | code);
}
// The Ogg pages that begin in the middle fifth of the file are lost.
void OggPagesLost(std::vector<uint8_t>& b) {
  std::vector<uint8_t> kept;
  for (size_t at = 0; at + 27 <= b.size();) {
    size_t size = 27 + b[at + 26];
    for (int i = 0; i < b[at + 26]; ++i) size += b.at(at + 27 + i);
    if (at < b.size() * 2 / 5 || at >= b.size() * 3 / 5) kept.insert(kept.end(), b.begin() + at, b.begin() + at + size);
    at += size;
  }
  b = kept;
}
// The checksum of the picture's last page but one is damaged: a reader drops
// the page, and counts the times of the last page's pictures on from before it.
void OggPicturePageDamaged(std::vector<uint8_t>& b) {
  int64_t serial = -1;
  std::vector<size_t> pictures;
  for (size_t at = 0; at + 27 <= b.size();) {
    const size_t body = at + 27 + b[at + 26];
    size_t size = body - at;
    for (int i = 0; i < b[at + 26]; ++i) size += b.at(at + 27 + i);
    const int64_t pageSerial = static_cast<int64_t>(GetBe(b, at + 14, 4));
    if (serial < 0 && body + 7 <= b.size() && b[body] == 0x80 && std::memcmp(&b[body + 1], "theora", 6) == 0)
      serial = pageSerial;
    if (pageSerial == serial && GetBe(b, at + 6, 8) != 0) pictures.push_back(at);
    at += size;
  }
  b.at(pictures.at(pictures.size() - 2) + 22) ^= 0xFF;
}
// FLAC's stream header claims a rate of 1048575 Hz for sound of 48000 Hz.
void FlacRate(std::vector<uint8_t>& b) {
  const uint64_t word = GetBe(b, 18, 8);
  PutBe(b, 18, 8, (word & ((uint64_t{1} << 44) - 1)) | uint64_t{1048575} << 44);
}
// The AVI sound stream's header claims 100 units a second for 44100.
void AviSoundRate(std::vector<uint8_t>& b) {
  const size_t rate = Find(b, Tag("strh"), Find(b, Tag("strh")) + 4) + 32;
  for (int i = 0; i < 4; ++i) b.at(rate + i) = static_cast<uint8_t>(100 >> (8 * i));  // little-endian
}

// How long the sound and the picture of an encoded Ogg file last: the sound
// as the ffmpeg tool decodes it, the picture as a player reads it (repeated
// pictures, which decoding tools skip, included). "" or what is wrong.
std::string Lengths(const std::string& ogg, double* sound, double* picture) {
  std::vector<ProbedStream> streams;
  if (std::string error = DecodeStreams(ogg, &streams); !error.empty()) return error;
  if (streams.size() != 2) return "the file holds " + std::to_string(streams.size()) + " streams, not 2";
  double pagesSound = 0.0;
  if (std::string error = OggStreamSeconds(ReadFileBytes(ogg), &pagesSound, picture); !error.empty()) return error;
  *sound = streams[0].seconds();
  return "";
}

struct TimingCase {
  const char* name;
  std::string (*input)();
  double sound;    // seconds of sound encoded
  double picture;  // seconds of picture encoded; < 0: not checked
  double tolerance;
  double black;   // where the black picture must be; < 0: none
  double silent;  // where a silence must begin; < 0: none
  double profileRate = 25.0;
  // The clip window the job asks for; an end of 0: to the end.
  double clipStart = 0.0;
  double clipEnd = 0.0;
};
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

std::string Matroska() { return Marked("marked.mkv", "-c:v mpeg4 -c:a libvorbis"); }
std::string Flv() { return Marked("marked.flv", "-c:v flv -c:a libmp3lame -ar 44100"); }
// A Matroska file of five seconds that claims another length.
std::string MatroskaClaiming(double seconds) {
  return Edited(Matroska(), "claims" + std::to_string(seconds) + ".mkv",
                [seconds](auto& b) { MatroskaDuration(b, seconds * 1000.0); });
}

const TimingCase kCases[] = {
    // Stated lengths and rates that lie.
    {"MatroskaDurationTooShort", [] { return MatroskaClaiming(1); }, 5, 5, 0.1, 3, 3},
    {"FlvMetadataOfFiveMilliseconds", [] { return Edited(Flv(), "short.flv", FlvDuration); }, 5, 5, 0.1, 3, 3},
    // A window within what the file holds, past what it claims.
    {"ClipPastADurationTooShort", [] { return MatroskaClaiming(1); }, 2, 2, 0.1, 1, 1, 25.0, 2, 4},
    {"MatroskaFrameDurationDoubled", [] { return Edited(Matroska(), "slow.mkv", MatroskaFrameDuration); }, 5, 5, 0.2, 3,
     3},
    {"ProgramStreamStatingFiveFramesASecond",
     [] {
       return Edited(Marked("marked.mpg", "-c:v mpeg2video -c:a mp2 -f mpeg"), "rate5.mpg",
                     [](auto& b) { MpegRateCode(b, 10); });
     },
     5, 5, 0.45, 3, 3},
    {"ProgramStreamStatingSixtyFramesASecond",
     [] {
       return Edited(Marked("marked.mpg", "-c:v mpeg2video -c:a mp2 -f mpeg"), "rate60.mpg",
                     [](auto& b) { MpegRateCode(b, 8); });
     },
     5, 5, 0.1, 3, 3},
    // Gaps, jumps and odd starts.
    {"GapInThePicture",
     [] {
       return Make("picturegap.mkv", Picture(7) + Sound(7) + " -vf \"" + BlackAt(5) +
                                         ",select='not(between(t,2,3.999))'\" -af \"" + SilentAt(5) +
                                         "\" -fps_mode passthrough -c:v mpeg4 -c:a libvorbis");
     },
     7, 7, 0.1, 5, 5},
    {"GapInTheSound",
     [] {
       return Make("soundgap.mkv", Picture(7) + Sound(7) + " -vf \"" + BlackAt(5) + "\" -af \"" + SilentAt(5) +
                                       ",aselect='not(between(t,2,3.999))'\" -c:v mpeg4 -c:a libvorbis");
     },
     7, 7, 0.1, 5, 2},
    {"SoundStartsTwoSecondsBeforeThePicture",
     [] {
       return Make("latepicture.mkv", Picture(3) + Sound(5) + " -vf \"" + BlackAt(1) + ",setpts=PTS+2/TB\" -af \"" +
                                          SilentAt(3) + "\" -c:v mpeg4 -c:a libvorbis");
     },
     5, 5, 0.1, 3, 3},
    {"PictureStartsTwoSecondsBeforeTheSound",
     [] {
       return Make("latesound.mkv", Picture(5) + Sound(3) + " -vf \"" + BlackAt(3) + "\" -af \"" + SilentAt(1) +
                                        ",asetpts=PTS+2/TB\" -c:v mpeg4 -c:a libvorbis");
     },
     5, 5, 0.1, 3, 3},
    {"OneDamagedSoundStampJumpsAhead", [] { return Edited(Flv(), "jump.flv", [](auto& b) { FlvStampJumps(b, 8); }); },
     5, 5, 0.1, 3, 3},
    // Only a stamp the next frame confirms ends a stream at a clip end.
    {"OneDamagedSoundStampJumpsPastTheClipEnd",
     [] { return Edited(Flv(), "jump.flv", [](auto& b) { FlvStampJumps(b, 8); }); }, 4, 4, 0.1, 3, 3, 25.0, 0, 4},
    {"OneDamagedPictureStampJumpsPastTheClipEnd",
     [] { return Edited(Flv(), "picturejump.flv", [](auto& b) { FlvStampJumps(b, 9); }); }, 4, 4, 0.1, 3, 3, 25.0, 0,
     4},
    // The second part's stamps start again at 0; its markers are at its start.
    {"RecordingsJoinedEndToEnd",
     [] {
       const std::string ts = " -c:v mpeg2video -c:a mp2 -f mpegts";
       return Concatenated("joined.ts", {Make("first.ts", Picture(3) + Sound(3) + ts),
                                         Make("second.ts", Picture(3) + Sound(3) + " -vf \"" + BlackAt(0) +
                                                               "\" -af \"" + SilentAt(0) + "\"" + ts)});
     },
     6, 6, 0.1, 3, 3},
    // From the third frame on, the stamps are some 9e18 in 100-ns units.
    {"StampsNearTheLargestThereIs",
     [] {
       return Make("huge.mkv", Picture(3) + Sound(3) + " -vf \"" + BlackAt(1) +
                                   ",setpts='if(gte(N,2),PTS+900000000000/TB,PTS)'\" -af \"" + SilentAt(1) +
                                   "\" -c:v mjpeg -c:a libvorbis");
     },
     3, 3, 0.1, 1, 1},
    // The same with a gap after the third frame: beyond the largest stamp the
    // pictures' times are all one, so only the sound's length is known.
    {"AGapAmongStampsNearTheLargestThereIs",
     [] {
       return Make("hugegap.mkv",
                   Picture(3) + Sound(3) +
                       " -vf \"select='not(between(t,0.1,2))',setpts='if(gte(N,2),PTS+900000000000/TB,PTS)'"
                       "\" -fps_mode passthrough -af \"" +
                       SilentAt(1) + "\" -c:v mjpeg -c:a libvorbis");
     },
     3, -1, 0.1, -1, 1},
    {"OggPagesLost",
     [] {
       return Edited(Make("marked.ogg", Picture(5) + Sound(5) + " -vf \"" + BlackAt(4) + "\" -af \"" + SilentAt(4) +
                                            "\" -c:v libtheora -g 25 -c:a libvorbis"),
                     "lost.ogg", OggPagesLost);
     },
     5, 5, 0.1, 4, 4},
    // Streams that truly differ in length end at the shorter one's end.
    {"PictureLongerThanSound", [] { return Marked("longpicture.mkv", "-c:v mpeg4 -c:a libvorbis", 6, 4); }, 4, 4, 0.1,
     3, 3},
    {"SoundLongerThanPicture", [] { return Marked("longsound.mkv", "-c:v mpeg4 -c:a libvorbis", 4, 6); }, 4, 4, 0.1, 3,
     3},
    // A lost page near the end: the reader times the pictures after it on
    // from before the loss, so the pictures end 0.4 s early, and the sound
    // with them.
    {"DamagedOggPageNearTheEnd",
     [] {
       return Edited(Marked("pages.ogg", "-c:v libtheora -g 25 -c:a libvorbis -page_duration 400000", 2, 2, 1),
                     "damaged.ogg", OggPicturePageDamaged);
     },
     1.6, 1.6, 0.1, 1, 1},
    // The last picture comes alone after a hole: it is shown at its time, the
    // picture before it held over the hole, not moved up to close it.
    {"AHoleBeforeTheLastPicture",
     [] {
       return Make("lastalone.mkv",
                   Picture(2) + Sound(2) + " -vf \"" + BlackAt(1) +
                       ",select='not(between(n,40,48))'\" -fps_mode passthrough -c:v mpeg4 -c:a libvorbis");
     },
     2, 2, 0.1, 1, -1},
    // Little picture, much sound, and low rates.
    {"OnePictureWithThreeSecondsOfSound",
     [] { return Make("oneframe.mp4", Picture(0.04) + Sound(3) + " -c:v libx264 -c:a aac"); }, 3, 0.04, 0.05, -1, -1},
    {"OneFrameASecond",
     [] {
       return Make("slides.mkv", Picture(5, 1) + Sound(5) + " -af \"" + SilentAt(3) + "\" -c:v mpeg4 -c:a libvorbis");
     },
     5, 5, 0.1, -1, 3},
    {"ProfileAtOneFrameASecond", Matroska, 5, 5, 0.1, -1, 3, 1.0},
    // A frame lasts two seconds: the nearest whole number of frames.
    {"ProfileAtHalfAFrameASecond", Matroska, 5, 5, 1.0, -1, 3, 0.5},
    // Sound whose header claims a rate its samples do not have.
    {"FlacClaimingAMegahertz",
     [] {
       return Edited(Make("tone.flac", " -f lavfi -i sine=duration=5:sample_rate=48000 -ac 2 -c:a flac"), "fast.flac",
                     FlacRate);
     },
     5, -1, 0.05, -1, -1},
    {"AviSoundRateDamaged",
     [] { return Edited(Marked("marked.avi", "-c:v mpeg4 -c:a pcm_s16le -ac 2"), "rate.avi", AviSoundRate); }, 5, 5,
     0.1, 3, 3},
};

EncodeJobProfile Profile(const std::string& name, double rate) { return SmallProfile(name, rate); }

}  // namespace

class SourceTimingTest : public ::testing::Test {
 protected:
  TestTempDir m_dir;
  aeEngineFactory m_factory;

  // Encodes `input` into plain Ogg files, one per profile, in the test's folder.
  Status encode(const std::string& input, const std::vector<EncodeJobProfile>& profiles,
                const std::string& blackVideo = "", double clipStart = 0.0, double clipEnd = 0.0) {
    return RunJob(m_factory,
                  PlainOggJob(input, m_dir.path(), profiles, blackVideo.empty() ? "" : m_dir.file(blackVideo),
                              clipStart, clipEnd),
                  kJobLimitMs);
  }
};

class SourceTimingCaseTest : public SourceTimingTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(SourceTimingCaseTest, EachStreamLastsWhatTheFileHoldsWithItsMarkersInPlace) {
  const TimingCase& c = GetParam();
  const std::string input = c.input();
  const Status result = encode(input, {Profile("p", c.profileRate)}, "", c.clipStart, c.clipEnd);
  ASSERT_TRUE(result.ok()) << result.message();
  const std::string ogg = m_dir.file("p.ogg");
  double sound = 0.0;
  double picture = 0.0;
  ASSERT_EQ(Lengths(ogg, &sound, &picture), "");
  EXPECT_NEAR(sound, c.sound, c.tolerance) << "sound";
  if (c.picture >= 0) {
    EXPECT_NEAR(picture, c.picture, c.tolerance) << "picture";
  }

  // Whether one of `starts` lies within `within` of `at`; else what they are.
  auto near = [](const std::vector<double>& starts, double at, double within) -> ::testing::AssertionResult {
    std::string found;
    for (double start : starts) {
      if (std::fabs(start - at) <= within) return ::testing::AssertionSuccess();
      found += " " + std::to_string(start);
    }
    return ::testing::AssertionFailure() << "none at " << at << " s, but at:" << found;
  };
  if (c.black >= 0) {
    EXPECT_TRUE(near(BlackStarts(ogg), c.black, 0.1)) << "black picture";
  }
  if (c.silent >= 0) {
    EXPECT_TRUE(near(SilenceStarts(ogg), c.silent, 0.08)) << "silence";
  }
  // What other readers make of the file: its end pages say what it holds.
  std::string reported;
  ASSERT_EQ(RunCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + ogg + "'", &reported), 0);
  EXPECT_NEAR(std::stod(reported), std::max(sound, picture), 0.1);
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceTimingCaseTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Ordinary sources, made the same way on every run: their Ogg streams are
// byte for byte those the engine wrote before it timed anything by its stamps,
// at the source's rate and at a lower one, and for an audio-only job. The
// digests were recorded then, with the codec libraries of the system the
// engine is built on; other versions of them write other bytes. The MPEG
// program stream's were recorded again once its streams ended where they
// really end, and the MPEG transport stream's since.
TEST_F(SourceTimingTest, OrdinarySourcesKeepTheirOggStreamsByteForByte) {
  struct Ordinary {
    const char* name;
    std::string arguments;
    const char* same;   // digest of the profile at the source's rate
    const char* lower;  // at 15 frames a second
  };
  const std::string av = Picture(3) + Sound(3);
  const Ordinary sources[] = {
      {"plain.avi", av + " -c:v mpeg4 -c:a pcm_s16le -ac 2", "995b3d18a9e1afdeb85c9479363b16f2",
       "cd41e6a64351b0fd15269d7196ce4c35"},
      {"plain.mp4", av + " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac",
       "650cfed22992320220a7bd9e56962aeb", "c6962572b6338d385b29f3fc53874aef"},
      {"plain.mkv", av + " -c:v mpeg4 -c:a libvorbis", "05c171bb8cda0257e4490f309e5e60d0",
       "ec2388edd20c98d7fc8dad1a8de7a93f"},
      {"plain.flv", av + " -c:v flv -c:a libmp3lame -ar 44100", "1d5e30e5ac2b5457162b6a940309bf5e",
       "db83938ce3c93cec35e1ffed2e96001a"},
      // Its sound, 4 ms shorter than its picture, is kept to its end: it was
      // once cut at the 3 s the file claims.
      {"plain.mpg", av + " -c:v mpeg1video -c:a mp2 -f mpeg", "82e7ab305bf75e040a8de470ef7be3ad",
       "f881939ca26a4a282596451b6041eb33"},
      {"plain.ts", av + " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -f mpegts",
       "7e9b2ab1a4d916fbf6cb928ced2c8bb4", "5631132890a9e9896b6fff230e8bae1d"},
      // Its stamps start the picture and the sound a little late.
      {"plain.wmv", av + " -c:v wmv2 -c:a wmav2", "e34f1bf270a0a75afccbe166bfa1e9bc",
       "cce58a3c0148e8100fb3976ef41e328d"},
      // Audio only, with the black picture.
      {"plain.wav", Sound(3) + " -ac 2 -c:a pcm_s16le", "6be7e717efd2e01e8c4939d440f905fb",
       "9f9f3f0c5e857e7def34d90b325a7e66"},
      // Streams of different lengths, whose header tells each one's truly:
      // both end at the shorter one's end.
      {"longpicture.mp4", Picture(6) + Sound(4) + " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac",
       "41242494f91de15d8407084d33776926", "4688cf2b7b566bed610fedc0f9d37dc3"},
      {"longsound.mp4", Picture(4) + Sound(6) + " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac",
       "5a087aebed6b66f300d286634feb8d2d", "1e53fdedc345b55c44ff333af1fb6167"},
  };
  for (const Ordinary& source : sources) {
    SCOPED_TRACE(source.name);
    const bool audioOnly = std::string(source.name).find(".wav") != std::string::npos;
    std::vector<EncodeJobProfile> profiles = {Profile("same", 25), Profile("lower", 15)};
    if (audioOnly)
      for (EncodeJobProfile& profile : profiles) {
        profile.width = 48;
        profile.height = 32;
      }
    const Status result = encode(Make(source.name, source.arguments), profiles, audioOnly ? "sync.bvs" : "");
    ASSERT_TRUE(result.ok()) << result.message();
    EXPECT_EQ(FileDigest(m_dir.file("same.ogg")), source.same);
    EXPECT_EQ(FileDigest(m_dir.file("lower.ogg")), source.lower);
  }
}

// A length that the file claims and its media run far past is not the length
// the profile's metadata gives the player; an ordinary one is.
TEST_F(SourceTimingTest, TheContentsDurationIsWhatWasEncodedWhenTheClaimWasWrong) {
  struct Claim {
    std::string input;
    double seconds;
  };
  const Claim claims[] = {
      {Edited(Flv(), "short.flv", FlvDuration), 5.0},
      {Make("plain.mkv", Picture(3) + Sound(3) + " -c:v mpeg4 -c:a libvorbis"), 3.0},
  };
  for (const Claim& claim : claims) {
    SCOPED_TRACE(claim.input);
    EncodeJobDescription description;
    description.input = claim.input;
    description.output = m_dir.file("job.fwf");
    description.temporaryDirectory = m_dir.path();
    description.profiles = {Profile("p", 25)};
    EncodeJob job(m_factory, description);
    ASSERT_TRUE(job.open().ok());
    job.start();
    ASSERT_TRUE(job.waitFor(kJobLimitMs));
    ASSERT_TRUE(job.wait().ok()) << job.wait().message();
    HFrameTestFile file;
    std::vector<ProbedStream> streams;
    ASSERT_EQ(DecodeProfile(m_dir.file("job.fwf"), 0, m_dir.file("p.ogg"), &file, &streams), "");
    EXPECT_NEAR(std::stod(file.byId(0)->value("content-duration")), claim.seconds * 1000.0, 60.0);
  }
}

// Where each stream of `path` really ends, in seconds from the file's start:
// its last packet's end, as the ffprobe tool reads the packets.
std::vector<double> PacketEnds(const std::string& path) {
  std::string start;
  std::string packets;
  EXPECT_EQ(RunCommand("ffprobe -v error -show_entries format=start_time -of csv=p=0 '" + path + "'", &start), 0);
  EXPECT_EQ(
      RunCommand("ffprobe -v error -show_entries packet=stream_index,pts_time,duration_time -of csv=p=0 '" + path + "'",
                 &packets),
      0);
  std::vector<double> ends;
  std::istringstream rows(packets);
  for (std::string row; std::getline(rows, row);) {
    unsigned index = 0;
    double at = 0.0;
    double length = 0.0;
    if (std::sscanf(row.c_str(), "%u,%lf,%lf", &index, &at, &length) < 2) continue;
    if (index >= ends.size()) ends.resize(index + 1, 0.0);
    ends[index] = std::max(ends[index], at + length - std::strtod(start.c_str(), nullptr));
  }
  return ends;
}

// A source cut short, as a download that stopped: both streams keep all that
// decodes, up to where the shorter one really ends, whatever the file's own
// estimate of its length says.
TEST_F(SourceTimingTest, ASourceCutShortKeepsWhatDecodesUpToTheShorterStreamsEnd) {
  const std::string whole =
      Make("whole.ts", Picture(5) + Sound(5) + " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -f mpegts");
  const size_t size = ReadFileBytes(whole).size();
  for (const size_t kept : {size * 4 / 5, size * 3 / 10}) {
    SCOPED_TRACE(kept);
    const std::string cut = Edited(whole, "cut" + std::to_string(kept) + ".ts", [kept](auto& b) { b.resize(kept); });
    const std::vector<double> ends = PacketEnds(cut);
    ASSERT_EQ(ends.size(), 2u);
    const double shorter = std::min(ends[0], ends[1]);
    ASSERT_TRUE(encode(cut, {Profile("p", 25)}).ok());
    double sound = 0.0;
    double picture = 0.0;
    ASSERT_EQ(Lengths(m_dir.file("p.ogg"), &sound, &picture), "");
    EXPECT_NEAR(sound, shorter, 0.05) << "sound";
    EXPECT_NEAR(picture, shorter, 0.05) << "picture";
  }
}

// The black picture of an audio-only job ends where the sound really ends,
// within the clip window: past the sound's end, short of a length the file
// claims, and past one it claims too short.
TEST_F(SourceTimingTest, TheBlackPictureOfAnAudioOnlyJobEndsWithTheSound) {
  const std::string tone = Make("tone10.mp3", Sound(10) + " -c:a libmp3lame");
  struct Case {
    std::string input;
    double start;
    double end;
  };
  const Case cases[] = {
      {tone, 0, 30},
      {tone, 8, 20},
      // Its header claims ten seconds; it holds five.
      {Edited(tone, "half.mp3", [](auto& b) { b.resize(b.size() / 2); }), 0, 0},
      // The first file's header claims its own length for both.
      {Concatenated("joined.mp3", {Make("tone3.mp3", Sound(3.1) + " -c:a libmp3lame"),
                                   Make("tone1.mp3", Sound(1) + " -c:a libmp3lame")}),
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + " from " + std::to_string(c.start) + " to " + std::to_string(c.end));
    // What the sound holds within the window, as the ffmpeg tool decodes it.
    std::vector<ProbedStream> source;
    ASSERT_EQ(DecodeStreams(c.input, &source), "");
    const double held = std::min(c.end > 0 ? c.end : 1e9, source.at(0).seconds()) - c.start;
    EncodeJobProfile profile = Profile("p", 25);
    profile.width = 48;
    profile.height = 32;
    ASSERT_TRUE(encode(c.input, {profile}, "sync.bvs", c.start, c.end).ok());
    double sound = 0.0;
    double picture = 0.0;
    ASSERT_EQ(Lengths(m_dir.file("p.ogg"), &sound, &picture), "");
    EXPECT_NEAR(sound, held, 0.06) << "sound";
    // Within one frame of the sound.
    EXPECT_NEAR(picture, sound, 0.041) << "picture";
  }
}

// A clip window that holds nothing of the source, whatever length the source
// claims, fails the job with the end that was read, and leaves no file.
TEST_F(SourceTimingTest, AClipWindowThatHoldsNothingFailsWithWhereTheSourceEnds) {
  struct Window {
    std::string input;
    double start;
    double end;
    std::string blackVideo;
    std::string cause;
  };
  const std::string plain = Make("plain.mkv", Picture(3) + Sound(3) + " -c:v mpeg4 -c:a libvorbis");
  const std::string wav = Make("plain.wav", Sound(3) + " -ac 2 -c:a pcm_s16le");
  const std::string mp4 =
      Make("two.mp4", Picture(2) + Sound(2) + " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac");
  const std::string holdsNothing = " holds nothing of the source file \"" + mp4 + "\": ";
  const Window windows[] = {
      // Less than a frame of the source, or none at all, at its end.
      {mp4, 2, 3, "", "The clip window from 2 s to 3 s" + holdsNothing + "it ends at 2 s."},
      {mp4, 1.98, 0, "", "The clip window from 1.98 s to the end" + holdsNothing + "it ends at 2 s."},
      // The window is taken to the nearest 100 ns, and told as taken.
      {mp4, 0, 4.9e-324, "", "The clip window from 0 s to 0 s" + holdsNothing + "it is shorter than one frame."},
      {MatroskaClaiming(10), 6, 8, "",
       "The clip window from 6 s to 8 s holds nothing of the source file \"" + MatroskaClaiming(10) +
           "\": it ends at 5 s."},
      {plain, 4, 0, "",
       "The clip window from 4 s to the end holds nothing of the source file \"" + plain + "\": it ends at 3 s."},
      // The black picture of an audio-only job is no part of the source.
      {wav, 3.5, 6, "sync.bvs",
       "The clip window from 3.5 s to 6 s holds nothing of the source file \"" + wav + "\": it ends at 3 s."},
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(w.input);
    EncodeJobProfile profile = Profile("p", 25);
    if (!w.blackVideo.empty()) {
      profile.width = 48;
      profile.height = 32;
    }
    const Status result = encode(w.input, {profile}, w.blackVideo, w.start, w.end);
    ASSERT_TRUE(result.failed());
    EXPECT_EQ(result.message(), w.cause);
    EXPECT_FALSE(FileExists(m_dir.file("p.ogg")));
  }
}

// A source overwritten while it is read decodes as damage, or ends early: a
// failure all the same, as a source cut short is.
TEST_F(SourceTimingTest, ASourceWrittenToWhileItIsReadFailsAndSaysSo) {
  const std::string input = m_dir.file("input.avi");
  std::filesystem::copy_file(TestMedia::path("long.avi"), input);
  EncodeJobDescription description;
  description.input = input;
  description.output = m_dir.path();
  description.temporaryDirectory = m_dir.path();
  description.plainOgg = true;
  description.profiles = {Profile("p", 25)};
  EncodeJob job(m_factory, description);
  ASSERT_TRUE(job.open().ok());
  job.start();
  ASSERT_TRUE(Eventually([&] { return job.progressPercent() >= 2 || job.hasEnded(); }, kJobLimitMs / 1000.0));
  // Garbage over the second half, the size unchanged.
  std::vector<uint8_t> bytes = ReadFileBytes(input);
  uint32_t noise = 12345;
  for (size_t i = bytes.size() / 2; i < bytes.size(); ++i) {
    noise = noise * 1103515245u + 12345u;
    bytes[i] = static_cast<uint8_t>(noise >> 24);
  }
  {
    FILE* file = std::fopen(input.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
  }
  ASSERT_TRUE(job.waitFor(kJobLimitMs)) << "the job did not end";
  const Status result = job.wait();
  ASSERT_TRUE(result.failed());
  EXPECT_NE(result.message().find(input), std::string::npos) << result.message();
  EXPECT_NE(result.message().find("written to while it was read"), std::string::npos) << result.message();
}
