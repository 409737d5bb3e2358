// Where each stream of a file really ends, read from the file's own tail: for
// every kind of container the program reads, a picture of 3 s beside a sound
// of 2 s, made with the ffmpeg tool; a file long enough that only its tail is
// read; a header that claims too little; a file cut short; and one wild stamp
// near the end. What is found here is only what the probe shows: no stream is
// ended by it.
#include "platform/decoding/StreamEnds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/decoding/AvInput.h"
#include "tests/support/FixtureFiles.h"
#include "tests/support/TestFiles.h"

namespace {

struct Ends {
  double picture = -1.0;
  double sound = -1.0;
  double pictureClaim = -1.0;
  double soundClaim = -1.0;
};

Ends Measured(const std::string& path) {
  dsl::AvInput input;
  Ends ends;
  if (dsl::Failed(input.open(path))) return ends;
  dsl::StreamEnds::Measure(input);
  for (const dsl::StreamInfo& info : input.streams()) {
    (info.video ? ends.picture : ends.sound) = info.endSeconds;
    (info.video ? ends.pictureClaim : ends.soundClaim) = info.length();
  }
  return ends;
}

std::string Make(const std::string& name, double picture, double sound, const std::string& codecs,
                 const std::string& size = "160x120") {
  return FixtureFiles::Make(name, " -f lavfi -i testsrc=size=" + size + ":rate=25:duration=" + std::to_string(picture) +
                                      " -f lavfi -i sine=duration=" + std::to_string(sound) + " " + codecs);
}

}  // namespace

TEST(StreamEndsTest, EachStreamEndsWhereItsPacketsEndInEveryContainer) {
  struct Case {
    const char* name;
    const char* codecs;
  };
  const Case cases[] = {
      {"ends.mkv", "-c:v mpeg4 -c:a libvorbis"},
      {"ends.ts", "-c:v mpeg2video -c:a mp2"},
      {"ends.mpg", "-c:v mpeg1video -c:a mp2 -f mpeg"},
      {"ends.mp4", "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac"},
      {"ends.avi", "-c:v mpeg4 -c:a pcm_s16le"},
      {"ends.ogg", "-c:v libtheora -c:a libvorbis"},
      {"ends.wmv", "-c:v wmv2 -c:a wmav2"},
      {"ends.flv", "-c:v flv -c:a libmp3lame -ar 44100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ends ends = Measured(Make(c.name, 3, 2, c.codecs));
    // Within a sound block or a frame, and the start a container leaves.
    EXPECT_NEAR(ends.picture, 3.0, 0.06);
    EXPECT_NEAR(ends.sound, 2.0, 0.06);
    // The length the streams are timed by is the measured one, or a claim that agrees with it.
    EXPECT_NEAR(ends.pictureClaim, ends.picture, 0.06);
    EXPECT_NEAR(ends.soundClaim, ends.sound, 0.06);
  }
}

// Only a little of the tail of a long file is read: what ends in it is
// measured, a stream that ended long before is not, and its claim stands; a
// length the header claims too short gives way to the measured one; a file
// cut short ends where its packets end.
TEST(StreamEndsTest, TheTailOfALongFileAWrongClaimAndACutFileAreMeasured) {
  // Megabytes of picture after the sound ends: more than is ever read.
  const std::string longFile = Make("long.mkv", 40, 20, "-c:v mpeg4 -q:v 1 -c:a libvorbis", "640x480");
  ASSERT_GT(ReadFileBytes(longFile).size(), static_cast<size_t>(dsl::StreamEnds::kMaxTailBytes) * 2);
  const Ends tail = Measured(longFile);
  EXPECT_NEAR(tail.picture, 40.0, 0.06);
  EXPECT_EQ(tail.sound, -1.0);

  // The Matroska segment's duration (an 8-byte float of milliseconds) says 1 s.
  const std::string claimsOne = FixtureFiles::Edited(Make("five.mkv", 5, 5, "-c:v mpeg4 -c:a libvorbis"),
                                                     "claimsone.mkv", [](std::vector<uint8_t>& b) {
                                                       const uint8_t tag[] = {0x44, 0x89, 0x88};
                                                       for (size_t i = 0; i + 11 <= b.size(); ++i) {
                                                         if (b[i] != tag[0] || b[i + 1] != tag[1] || b[i + 2] != tag[2])
                                                           continue;
                                                         const uint8_t oneSecond[] = {0x40, 0x8F, 0x40, 0, 0, 0, 0, 0};
                                                         std::copy(oneSecond, oneSecond + 8, b.begin() + i + 3);
                                                         break;
                                                       }
                                                     });
  const Ends claimed = Measured(claimsOne);
  EXPECT_NEAR(claimed.pictureClaim, 5.0, 0.06);
  EXPECT_NEAR(claimed.soundClaim, 5.0, 0.06);

  const std::string whole = Make("whole.ts", 5, 5, "-c:v mpeg2video -c:a mp2");
  const std::string cut =
      FixtureFiles::Edited(whole, "half.ts", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); });
  const Ends half = Measured(cut);
  EXPECT_GT(half.picture, 1.5);
  EXPECT_LT(half.picture, 3.5);
  EXPECT_GT(half.sound, 1.5);
  EXPECT_LT(half.sound, 3.5);
}

// A packet whose stamp jumps away from both its neighbours is not believed:
// one wild stamp near the end does not move where its stream ends.
TEST(StreamEndsTest, OneWildStampDoesNotMoveAnEnd) {
  // The sound tag nearest 2.95 s of an FLV file is stamped 30 s later.
  const std::string wild =
      FixtureFiles::Edited(Make("ends3.flv", 3, 3, "-c:v flv -c:a libmp3lame -ar 44100"), "wild.flv", [](auto& b) {
        auto be = [&](size_t at, int size) {
          uint64_t value = 0;
          for (int i = 0; i < size; ++i) value = value << 8 | b.at(at + i);
          return value;
        };
        auto stamp = [&](size_t at) { return be(at + 4, 3) | uint64_t{b[at + 7]} << 24; };
        size_t best = 0;
        uint64_t bestDistance = UINT64_MAX;
        for (size_t at = 13; at + 11 <= b.size(); at += 11 + be(at + 1, 3) + 4) {
          const uint64_t distance = stamp(at) > 2950 ? stamp(at) - 2950 : 2950 - stamp(at);
          if (b[at] == 8 && distance < bestDistance) {
            best = at;
            bestDistance = distance;
          }
        }
        const uint64_t moved = stamp(best) + 30000;
        b[best + 4] = static_cast<uint8_t>(moved >> 16);
        b[best + 5] = static_cast<uint8_t>(moved >> 8);
        b[best + 6] = static_cast<uint8_t>(moved);
        b[best + 7] = static_cast<uint8_t>(moved >> 24);
      });
  const Ends ends = Measured(wild);
  EXPECT_NEAR(ends.sound, 3.0, 0.06);
  EXPECT_NEAR(ends.picture, 3.0, 0.06);
}
