/*
 * Runs the Theora encoder end to end and reads its output back. Pictures go in through a fake
 * renderer and a real sample distributor, and the encoder's page source is written to a numbered
 * file in the fixture's folder. DecodeBytes then collects into Decoded what the stream shows:
 * header packets, comments, frame and picture sizes, rate, key frames, per-frame luma and
 * end-of-stream flags. Parameterised tables cover format derivation, rate policies, crop and
 * rescale placement and refused settings. The last tests pair encoders with stream managers and
 * call end() from other threads.
 */
#include "engine/encoders/TheoraEncoder.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <pthread.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/encoders/FrameDropPolicy.h"
#include "engine/encoders/FrameTimestampPolicy.h"
#include "engine/ogg/OggPageRecord.h"
#include "engine/ogg/OggPageSource.h"
#include "engine/ogg/aeStreamManager.h"
#include "engine/runtime/aeEngineContext.h"
#include "engine/samples/VideoSample.h"
#include "engine/samples/VideoSampleDistributor.h"
#include "engine/samples/VideoSampleFactory.h"
#include "engine/streams/aeFileOutputStream.h"
#include "tests/support/HFrameTestReader.h"
#include "tests/support/TestFiles.h"

// Every stream is written to a file, cut into pages again by the Ogg library
// and decoded by the codec's own decoder.

namespace {

using namespace std::chrono_literals;

constexpr int64_t kFrameTime = 400000;  // 40 ms in 100-ns units
// Background and band levels; probes compare against them with a tolerance because the codec is
// lossy.
constexpr uint8_t kGrey = 100;
constexpr uint8_t kWhite = 235;

// A planar 4:2:0 frame as the renderer produces it.
struct Picture {
  // The chroma planes are a quarter of the luma size and filled with 128. The sizes are computed
  // in size_t so a large picture cannot overflow int.
  Picture(int w, int h, uint8_t luma = kGrey)
      : width(w),
        height(h),
        y(static_cast<size_t>(w) * h, luma),
        u((static_cast<size_t>(w) * h) >> 2, 128),
        v((static_cast<size_t>(w) * h) >> 2, 128) {}

  // Fills the half-open rectangle of columns x0 to x1-1 and rows y0 to y1-1, with no bounds check,
  // so callers keep it inside the picture.
  void FillLuma(int x0, int y0, int x1, int y1, uint8_t luma) {
    for (int row = y0; row < y1; ++row)
      for (int col = x0; col < x1; ++col) y[static_cast<size_t>(row) * width + col] = luma;
  }
  // The fourth slot stays null for this three-plane layout.
  std::array<const uint8_t*, 4> Planes() const { return {y.data(), u.data(), v.data(), nullptr}; }

  int width;
  int height;
  std::vector<uint8_t> y, u, v;
};

// A moving gradient, so consecutive frames differ.
Picture Gradient(int w, int h, int index) {
  Picture picture(w, h);
  // Values stay within 16 to 215, since (col + row + 3 * index) % 200 is then raised by 16, and
  // the 3-per-frame shift makes each frame differ from the last.
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col)
      picture.y[static_cast<size_t>(row) * w + col] = static_cast<uint8_t>(16 + (col + row + 3 * index) % 200);
  return picture;
}

std::vector<Picture> Gradients(int w, int h, int count) {
  std::vector<Picture> pictures;
  for (int i = 0; i < count; ++i) pictures.push_back(Gradient(w, h, i));
  return pictures;
}

// One data page as the page wrapper accounts for it: the frames it is credited with, whether it
// holds a sync point, and that point's frame.
struct PageInfo {
  int64_t samples;
  bool syncPoint;
  int64_t syncSample;
};

// What the decoder makes of one stream.
struct Decoded {
  bool decodeFailed = false;
  int pages = 0;
  bool firstPageBos = false;
  int firstPagePackets = 0;
  int serial = -1;
  std::vector<int> headerKinds;
  std::vector<std::string> comments;
  int frameWidth = 0;
  int frameHeight = 0;
  int pictureWidth = 0;
  int pictureHeight = 0;
  uint32_t fpsNumerator = 0;
  uint32_t fpsDenominator = 0;
  int frames = 0;
  std::vector<int> keyFrames;
  std::vector<std::vector<uint8_t>> luma;  // per frame, picture rows packed
  // Counts of pages and packets carrying the end flag; a well-ended stream has one of each, both
  // last.
  int eosPages = 0;
  bool lastPageEos = false;
  int eosPackets = 0;
  bool lastPacketEos = false;

  uint8_t Luma(int frame, int x, int row) const {
    return luma[static_cast<size_t>(frame)][static_cast<size_t>(row) * pictureWidth + x];
  }
  bool HasComment(const std::string& text) const {
    return std::find(comments.begin(), comments.end(), text) != comments.end();
  }
};

// Parses the pages and feeds every packet to libtheora. Until a decoder exists, each packet goes
// to th_decode_headerin, which returns a positive value for each header. Its zero return marks the
// first data packet: the decoder is made from the collected setup, and that same packet falls
// through to be decoded as a frame. Failures are noted in decodeFailed while the remaining pages
// are still counted.
Decoded DecodeBytes(const std::vector<uint8_t>& bytes) {
  Decoded d;
  std::vector<TestOggPage> pages;
  // A non-empty result from the parser is taken as a parse failure.
  if (!ParseOggPages(bytes, &pages).empty()) d.decodeFailed = true;
  th_info info;
  th_info_init(&info);
  th_comment comment;
  th_comment_init(&comment);
  th_setup_info* setup = nullptr;
  th_dec_ctx* decoder = nullptr;

  for (TestOggPage& page : pages) {
    if (d.pages == 0) {
      d.serial = page.serial;
      d.firstPageBos = page.bos;
      d.firstPagePackets = page.packetsCompleted;
    }
    ++d.pages;
    d.lastPageEos = page.eos;
    if (d.lastPageEos) ++d.eosPages;
    // The first page's serial is the reference, and any page with another serial means the file
    // held more than one stream.
    if (page.serial != d.serial) d.decodeFailed = true;  // one stream only
    for (TestOggPacket& read : page.packets) {
      ogg_packet packet{read.bytes.data(), static_cast<long>(read.bytes.size()), read.bos, read.eos, read.granule,
                        read.number};
      d.lastPacketEos = packet.e_o_s != 0;
      if (packet.e_o_s) ++d.eosPackets;
      if (!decoder) {
        const int header = th_decode_headerin(&info, &comment, &setup, &packet);
        if (header > 0) {
          // The first byte is the header type, kept so tests can check that the three headers come
          // in order.
          d.headerKinds.push_back(packet.packet[0]);
          continue;
        }
        // A negative return or a failed allocation ends this page's packets and marks the stream
        // failed.
        if (header < 0 || !(decoder = th_decode_alloc(&info, setup))) {
          d.decodeFailed = true;
          break;
        }
        d.frameWidth = static_cast<int>(info.frame_width);
        d.frameHeight = static_cast<int>(info.frame_height);
        d.pictureWidth = static_cast<int>(info.pic_width);
        d.pictureHeight = static_cast<int>(info.pic_height);
        d.fpsNumerator = info.fps_numerator;
        d.fpsDenominator = info.fps_denominator;
      }
      ogg_int64_t granule = 0;
      const int result = th_decode_packetin(decoder, &packet, &granule);
      // TH_DUPFRAME still counts as a frame; the picture taken for it is the one the decoder
      // already holds.
      if (result != 0 && result != TH_DUPFRAME) {
        d.decodeFailed = true;
        continue;
      }
      // Key frames are recorded by their index in decode order.
      if (th_packet_iskeyframe(&packet) == 1) d.keyFrames.push_back(d.frames);
      th_ycbcr_buffer ycbcr;
      th_decode_ycbcr_out(decoder, ycbcr);
      std::vector<uint8_t> rows;
      // Copies only the visible picture, offset by pic_x and pic_y inside the coded frame and
      // stepping by the plane's stride, so Luma(frame, x, row) indexes rows packed without
      // padding.
      for (uint32_t row = 0; row < info.pic_height; ++row) {
        const unsigned char* line =
            ycbcr[0].data + static_cast<ptrdiff_t>(row + info.pic_y) * ycbcr[0].stride + info.pic_x;
        rows.insert(rows.end(), line, line + info.pic_width);
      }
      d.luma.push_back(std::move(rows));
      ++d.frames;
    }
  }
  // The comment header has filled these in while the headers were decoded.
  for (int i = 0; i < comment.comments; ++i)
    d.comments.emplace_back(comment.user_comments[i], static_cast<size_t>(comment.comment_lengths[i]));
  if (decoder) th_decode_free(decoder);
  th_setup_free(setup);
  th_comment_clear(&comment);
  th_info_clear(&info);
  return d;
}

// Writes what the encoder's page source holds to a file, as the stream
// manager would: the header pages, then every data page until the source is
// drained. Returns the wrapper's accounting of the data pages.
std::vector<PageInfo> WritePages(OggPageSource& source, const std::string& path) {
  aeFileOutputStream file(path);
  file.begin();
  for (int i = 0; i < source.headerPageCount(); ++i) EXPECT_TRUE(source.headerPage(i).write(file).ok());
  std::vector<PageInfo> pages;
  // Stops when the source gives no page or right after the page marked end of stream.
  while (std::unique_ptr<OggPageRecord> page = source.popPage()) {
    EXPECT_TRUE(page->write(file).ok());
    pages.push_back({page->samples(), page->hasSyncPoint(), page->syncSample()});
    if (page->isEos()) break;
  }
  EXPECT_TRUE(file.close().ok());
  return pages;
}

struct Crops {
  int top = 0;
  int bottom = 0;
  int left = 0;
  int right = 0;
};

// Plays the video renderer: one pooled sample, one distributor, and a wait
// until every consumer has released each frame.
class FakeRenderer {
 public:
  // All samples come from one factory, and Deliver waits for each release before the next one is
  // made.
  FakeRenderer(int width, int height, double frameRate, Crops crops = {})
      : m_factory(width, height, VideoSample::kLayoutPlanar420),
        m_width(width),
        m_height(height),
        m_frameRate(frameRate),
        m_crops(crops) {}

  VideoSampleDistributor& distributor() { return m_distributor; }
  void Start() {
    // Format and start are broadcast before any sample, with the crops passed as top, bottom,
    // left, right.
    m_distributor.broadcastFormat(m_width, m_height, m_frameRate, m_crops.top, m_crops.bottom, m_crops.left,
                                  m_crops.right);
    m_distributor.broadcastStart();
  }
  void Deliver(const Picture& picture, int64_t startTime, bool last = false) {
    const auto planes = picture.Planes();
    VideoSample* sample = m_factory.getSample(planes.data(), true);
    sample->setTimes(startTime, startTime + kFrameTime);
    sample->setLast(last);
    m_distributor.deliver(sample);
    // The sample is kept after its release so that EndOfStream can deliver it again.
    sample->waitReleased();
    m_pending = sample;
  }
  // Start times `spacing` apart from 0; the last one flagged when `flagLast`.
  void DeliverAll(const std::vector<Picture>& pictures, int64_t spacing = kFrameTime, bool flagLast = true) {
    for (size_t i = 0; i < pictures.size(); ++i)
      Deliver(pictures[i], static_cast<int64_t>(i) * spacing, flagLast && i + 1 == pictures.size());
  }
  void End() { m_distributor.broadcastEnd(); }
  // As the renderer ends a stream: the last frame delivered again, flagged,
  // without waiting, then the end.
  void EndOfStream() {
    if (m_pending) {
      // Consumers see this frame a second time, now flagged last, which is why the two-encoder
      // test expects kFrames + 1 frames.
      m_pending->setLast(true);
      m_distributor.deliver(m_pending);
    }
    m_distributor.broadcastEnd();
  }

 private:
  VideoSampleFactory m_factory;
  VideoSampleDistributor m_distributor;
  int m_width;
  int m_height;
  double m_frameRate;
  Crops m_crops;
  VideoSample* m_pending = nullptr;
};

// An encoder that never encoded: both of its events set, so neither the job
// nor its stream manager waits for it, and not one page for the manager.
void ExpectReleasedWithoutPages(TheoraEncoder& encoder, aeStreamManager& manager) {
  EXPECT_TRUE(manager.isFinished());
  EXPECT_TRUE(encoder.setupCompletedEvent().isSet());
  EXPECT_TRUE(encoder.encodingFinishedEvent().isSet());
  EXPECT_EQ(encoder.pageSource()->headerPageCount(), 0);
  EXPECT_EQ(encoder.pageSource()->popPage(), nullptr);
}

}  // namespace

class TheoraEncoderTest : public ::testing::Test {
 protected:
  // Encodes `pictures`, `spacing` apart, through a fake renderer at 25 fps;
  // the last one is flagged when `flagLast`.
  void Encode(TheoraEncoder& encoder, const std::vector<Picture>& pictures, Crops crops = {},
              int64_t spacing = kFrameTime, bool flagLast = true) {
    // The renderer takes its size from the first picture, so pictures must be non-empty and all of
    // that size.
    FakeRenderer renderer(pictures.front().width, pictures.front().height, 25.0, crops);
    // The encoder is attached before Start, so it receives the format and start broadcasts.
    renderer.distributor().addConsumer(&encoder);
    renderer.Start();
    renderer.DeliverAll(pictures, spacing, flagLast);
    renderer.End();
  }

  Decoded Decode(TheoraEncoder& encoder, std::vector<PageInfo>* pages = nullptr) {
    // Each call writes a new numbered file, so one test can decode several streams from the same
    // fixture.
    const std::string path = dir.file("stream" + std::to_string(++m_files) + ".ogg");
    std::vector<PageInfo> written = WritePages(*encoder.pageSource(), path);
    if (pages) *pages = written;
    return DecodeBytes(ReadFileBytes(path));
  }

  TestTempDir dir;
  aeEngineContext context;

 private:
  int m_files = 0;
};

// A table of cases, each with a `name` that gtest prints and names the test by.
template <class Case>
class TheoraEncoderCaseTest : public TheoraEncoderTest, public ::testing::WithParamInterface<Case> {};

namespace {

// Test names come from each case's name, which gtest requires to be unique and made of letters,
// digits and underscores.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// The defaulted template argument limits this to types with a name member, so gtest prints a
// failing parameter by its name rather than as raw bytes.
template <class Case, class = decltype(std::declval<const Case&>().name)>
std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.name;
}

}  // namespace

TEST_F(TheoraEncoderTest, NewEncoderHasTheSettingsDefaults) {
  TheoraEncoder encoder(&context);
  EXPECT_EQ(encoder.consumerKind(), 1);
  EXPECT_EQ(encoder.width(), 0);
  EXPECT_EQ(encoder.height(), 0);
  EXPECT_EQ(encoder.frameRate(), 0.0);
  EXPECT_EQ(encoder.aspectNumerator(), 0u);
  EXPECT_EQ(encoder.aspectDenominator(), 0u);
  EXPECT_EQ(encoder.bitrate(), 750000);
  EXPECT_EQ(encoder.quality(), 0);
  EXPECT_FALSE(encoder.dropFrames());
  EXPECT_TRUE(encoder.quickEncode());
  EXPECT_TRUE(encoder.autoKeyframes());
  EXPECT_EQ(encoder.keyframeFrequency(), 64u);
  EXPECT_EQ(encoder.keyframeFrequencyForce(), 64u);
  EXPECT_EQ(encoder.keyframeAutoThreshold(), 80);
  EXPECT_EQ(encoder.keyframeMinDistance(), 1u);
  EXPECT_EQ(encoder.noiseSensitivity(), 1);
  EXPECT_EQ(encoder.sharpness(), 1);
  EXPECT_EQ(encoder.description(), "");
  EXPECT_EQ(encoder.offsetX(), 0u);
  EXPECT_EQ(encoder.offsetY(), 0u);
  EXPECT_TRUE(encoder.status().ok());
  // Neither event is set before anything has begun.
  EXPECT_FALSE(encoder.setupCompletedEvent().isSet());
  EXPECT_FALSE(encoder.encodingFinishedEvent().isSet());
}

// --- setInputFormat ---------------------------------------------------------

namespace {

enum class Policy { kNone, kDrop, kTimestamp };

void UsePolicy(TheoraEncoder& encoder, Policy policy) {
  if (policy == Policy::kDrop) encoder.setRatePolicy(std::make_unique<FrameDropPolicy>());
  if (policy == Policy::kTimestamp) encoder.setRatePolicy(std::make_unique<FrameTimestampPolicy>());
}

// One row: what is set on the encoder and fed in, followed by what it must derive.
struct FormatCase {
  std::string name;
  int inWidth, inHeight;
  double inRate;
  Crops crops;
  int setWidth, setHeight;
  double setRate;
  Policy policy;
  int32_t bitrate;
  int outWidth, outHeight;
  int64_t fpsNumerator;
  bool rescaler;
};

}  // namespace

using TheoraEncoderFormatTest = TheoraEncoderCaseTest<FormatCase>;

TEST_P(TheoraEncoderFormatTest, DerivesOutputSizeRateAndRescaling) {
  const FormatCase& c = GetParam();
  TheoraEncoder encoder(&context);
  UsePolicy(encoder, c.policy);
  encoder.setRatePolicy(nullptr);  // ignored
  encoder.setWidth(c.setWidth);
  encoder.setHeight(c.setHeight);
  encoder.setFrameRate(c.setRate);
  encoder.setBitrate(c.bitrate);
  encoder.setInputFormat(c.inWidth, c.inHeight, c.inRate, c.crops.top, c.crops.bottom, c.crops.left, c.crops.right);

  EXPECT_EQ(encoder.width(), c.outWidth);
  EXPECT_EQ(encoder.height(), c.outHeight);
  EXPECT_EQ(encoder.hasRescaler(), c.rescaler);
  // A rate becomes its numerator scaled by 1000: 29.97 gives 29970 and 12.5 gives 12500, as in the
  // table.
  EXPECT_EQ(encoder.encodedFpsNumerator(), c.fpsNumerator);
  EXPECT_EQ(TheoraEncoder::fpsNumeratorOf(encoder.frameRate()), c.fpsNumerator);
  EXPECT_EQ(encoder.timeNumerator(), 1000 * TheoraEncoder::kFpsDenominator);
  EXPECT_EQ(encoder.timeDenominator(), c.fpsNumerator);
  // The key-frame data target is half again the bitrate: 750000 gives 1125000.
  EXPECT_EQ(encoder.keyframeDataTargetBitrate(), static_cast<uint32_t>(c.bitrate * 3 / 2));
}

// Row fields are the input size and rate, the crops (top, bottom, left, right), the set width,
// height and rate, the policy and the bitrate, then the expected width, height, fps numerator and
// whether a rescaler is made; odd sizes go up to the next multiple of 16, 321 to 336 and 241 to
// 256.
INSTANTIATE_TEST_SUITE_P(
    Formats, TheoraEncoderFormatTest,
    ::testing::Values(
        FormatCase{"NothingSet", 320, 240, 25.0, {}, 0, 0, 0.0, Policy::kNone, 750000, 320, 240, 25000, false},
        FormatCase{"CropLeftRightWidth300",
                   320,
                   240,
                   25.0,
                   {0, 0, 8, 8},
                   300,
                   0,
                   0.0,
                   Policy::kNone,
                   750000,
                   304,
                   240,
                   25000,
                   true},
        FormatCase{"DropPolicyKeepsInputRateBelowSetRate",
                   320,
                   240,
                   25.0,
                   {},
                   0,
                   0,
                   30.0,
                   Policy::kDrop,
                   750000,
                   320,
                   240,
                   25000,
                   false},
        FormatCase{"TimestampPolicyRaisesRate",
                   320,
                   240,
                   25.0,
                   {},
                   0,
                   0,
                   30.0,
                   Policy::kTimestamp,
                   750000,
                   320,
                   240,
                   30000,
                   false},
        FormatCase{
            "DropPolicyLowersRate", 320, 240, 25.0, {}, 0, 0, 12.5, Policy::kDrop, 750000, 320, 240, 12500, false},
        FormatCase{"AudioOnlyBlackSize", 320, 240, 25.0, {}, 48, 32, 25.0, Policy::kNone, 8000, 48, 32, 25000, true},
        FormatCase{"BitRate500000", 320, 240, 29.97, {}, 0, 0, 0.0, Policy::kNone, 500000, 320, 240, 29970, false},
        FormatCase{"SourceWithoutRateEncodesAt25",
                   320,
                   240,
                   -1.0,
                   {},
                   0,
                   0,
                   0.0,
                   Policy::kNone,
                   750000,
                   320,
                   240,
                   25000,
                   false},
        FormatCase{"UnusableSetRateIgnored",
                   320,
                   240,
                   25.0,
                   {},
                   0,
                   0,
                   0.0001,
                   Policy::kTimestamp,
                   750000,
                   320,
                   240,
                   25000,
                   false},
        FormatCase{"CropAtTheSameSizeIsStillApplied",
                   320,
                   240,
                   25.0,
                   {0, 0, 16, 0},
                   0,
                   0,
                   0.0,
                   Policy::kNone,
                   750000,
                   320,
                   240,
                   25000,
                   true},
        FormatCase{"ImpossibleCropIsIgnored",
                   320,
                   240,
                   25.0,
                   {0, 0, 200, 200},
                   0,
                   0,
                   0.0,
                   Policy::kNone,
                   750000,
                   320,
                   240,
                   25000,
                   false},
        FormatCase{"OddSizeRaisedTo16", 321, 241, 25.0, {}, 0, 0, 0.0, Policy::kNone, 750000, 336, 256, 25000, true}),
    CaseName<FormatCase>);

// --- streams -----------------------------------------------------------------

TEST_F(TheoraEncoderTest, EncodesEveryFrameWithHeadersCommentsKeyFramesAndEndFlag) {
  TheoraEncoder encoder(&context, "Profile");
  encoder.setBitrate(500000);
  Encode(encoder, Gradients(160, 120, 150));
  ASSERT_TRUE(encoder.status().ok()) << encoder.status().message();
  EXPECT_TRUE(encoder.setupCompletedEvent().isSet());
  EXPECT_TRUE(encoder.encodingFinishedEvent().isSet());

  std::vector<PageInfo> pages;
  const Decoded d = Decode(encoder, &pages);
  ASSERT_FALSE(d.decodeFailed);
  EXPECT_EQ(d.serial, 1);
  EXPECT_TRUE(d.firstPageBos);
  EXPECT_EQ(d.firstPagePackets, 1);
  // The three Theora header packets, identification, comment and setup, in that order.
  EXPECT_EQ(d.headerKinds, (std::vector<int>{0x80, 0x81, 0x82}));
  EXPECT_TRUE(d.HasComment("Width=160"));
  EXPECT_TRUE(d.HasComment("Height=128"));  // raised to a multiple of 16
  // 500000 / 1024 rounds down to 488, so the comment counts kilobits of 1024 bits.
  EXPECT_TRUE(d.HasComment("Video bitrate=488 Kb/s"));
  EXPECT_TRUE(d.HasComment("Fps=25.0"));
  EXPECT_EQ(d.frameWidth, 160);
  EXPECT_EQ(d.frameHeight, 128);
  EXPECT_EQ(d.fpsNumerator, 25000u);
  EXPECT_EQ(d.fpsDenominator, 1000u);

  EXPECT_EQ(d.frames, 150);
  ASSERT_FALSE(d.keyFrames.empty());
  EXPECT_EQ(d.keyFrames.front(), 0);
  // Each gap between key frames, and the gap from the last one to the end, stays within the forced
  // frequency of 64.
  int previous = 0;
  for (int key : d.keyFrames) {
    EXPECT_LE(key - previous, 64);
    previous = key;
  }
  EXPECT_LE(d.frames - previous, 64);

  // Exactly one page and one packet carry the end flag, and both come last.
  EXPECT_EQ(d.eosPages, 1);
  EXPECT_TRUE(d.lastPageEos);
  EXPECT_EQ(d.eosPackets, 1);
  EXPECT_TRUE(d.lastPacketEos);

  // A page's sync point is the first key frame among the frames it is
  // credited with, and a page without key frames has none; the counts add up
  // to the frames.
  int64_t first = 0;
  int syncPages = 0;
  for (const PageInfo& page : pages) {
    // lower_bound finds the first key frame at or after this page's first frame, and it belongs to
    // the page only if it comes before first + samples.
    const auto key = std::lower_bound(d.keyFrames.begin(), d.keyFrames.end(), first);
    const bool hasKey = key != d.keyFrames.end() && *key < first + page.samples;
    EXPECT_EQ(page.syncPoint, hasKey) << "page from frame " << first;
    if (hasKey && page.syncPoint) {
      EXPECT_EQ(page.syncSample, *key);
      ++syncPages;
    }
    first += page.samples;
  }
  EXPECT_EQ(first, 150);
  // With 150 frames and gaps of at most 64 there are key frames at 0, by 64 and by 128, so at
  // least three pages hold a sync point.
  EXPECT_GE(syncPages, 3);
}

TEST_F(TheoraEncoderTest, FramesKeepTheirContentAndOrder) {
  // Held back one frame and repeated, each picture must still come out in its
  // own place.
  const std::vector<int> levels = {30, 200, 60, 170, 90, 140};
  TheoraEncoder encoder(&context);
  encoder.setBitrate(2000000);
  // Timestamps at 50 fps against pictures 40 ms apart make each picture fill two output slots.
  encoder.setRatePolicy(std::make_unique<FrameTimestampPolicy>());
  encoder.setFrameRate(50.0);
  std::vector<Picture> pictures;
  for (int level : levels) pictures.emplace_back(32, 32, static_cast<uint8_t>(level));
  Encode(encoder, pictures);
  ASSERT_TRUE(encoder.status().ok()) << encoder.status().message();

  // The first sample fills no slot; each later one fills two.
  const Decoded d = Decode(encoder);
  ASSERT_FALSE(d.decodeFailed);
  ASSERT_EQ(d.frames, 2 * static_cast<int>(levels.size() - 1));
  // Frame f shows picture f / 2 + 1: frames 0 and 1 show level 200 and frames 8 and 9 show level
  // 140, within 12 for codec loss.
  for (int frame = 0; frame < d.frames; ++frame)
    EXPECT_NEAR(d.Luma(frame, 16, 16), levels[static_cast<size_t>(frame / 2 + 1)], 12) << "frame " << frame;
}

namespace {

struct PolicyCase {
  std::string name;
  Policy policy;
  double setRate;
  int64_t spacing;  // between frames, 100-ns units
  int samples;
  int frames;
};

}  // namespace

using TheoraEncoderPolicyTest = TheoraEncoderCaseTest<PolicyCase>;

TEST_P(TheoraEncoderPolicyTest, EncodesEachSampleAsOftenAsThePolicySays) {
  const PolicyCase& c = GetParam();
  TheoraEncoder encoder(&context);
  UsePolicy(encoder, c.policy);
  encoder.setFrameRate(c.setRate);
  Encode(encoder, Gradients(32, 32, c.samples), {}, c.spacing);
  ASSERT_TRUE(encoder.status().ok()) << encoder.status().message();

  const Decoded d = Decode(encoder);
  ASSERT_FALSE(d.decodeFailed);
  EXPECT_EQ(d.frames, c.frames);
  EXPECT_TRUE(d.lastPageEos);
  // Exactly one packet carries the end flag, however the policy repeated or dropped the last
  // sample.
  EXPECT_EQ(d.eosPackets, 1);
}

// At 50 fps, 5 samples 40 ms apart give 4 * 2 = 8 frames, because the first sample fills no slot.
INSTANTIATE_TEST_SUITE_P(
    Policies, TheoraEncoderPolicyTest,
    ::testing::Values(PolicyCase{"HalfRateDropsEverySecondFrameKeepsTheLast", Policy::kDrop, 12.5, kFrameTime, 9, 6},
                      PolicyCase{"HalfRateTenFrames", Policy::kDrop, 12.5, kFrameTime, 10, 6},
                      // Repeated frames carry the end flag on the final repetition only.
                      PolicyCase{"TimestampsAtDoubleRateRepeatEachFrame", Policy::kTimestamp, 50.0, kFrameTime, 5, 8},
                      PolicyCase{"TimestampsAtHalfSpacingDropEverySecond", Policy::kTimestamp, 25.0, kFrameTime / 2, 5,
                                 3},
                      PolicyCase{"LoneTimestampedSampleIsEncodedOnce", Policy::kTimestamp, 25.0, kFrameTime, 1, 1}),
    CaseName<PolicyCase>);

// --- crop and rescale ---------------------------------------------------------

namespace {

// A point in the decoded picture and the luma expected there.
struct Probe {
  int x, y;
  int luma;
};

struct ScaleCase {
  std::string name;
  Picture input;
  Crops crops;
  int setWidth, setHeight;
  int outWidth, outHeight;
  std::vector<Probe> probes;
  int maxLuma;  // over the whole decoded picture
};

// The picture is taken by value, so nested calls mark several bands on one copy.
Picture WithLuma(Picture picture, int x0, int y0, int x1, int y1, uint8_t luma) {
  picture.FillLuma(x0, y0, x1, y1, luma);
  return picture;
}

}  // namespace

using TheoraEncoderScaleTest = TheoraEncoderCaseTest<ScaleCase>;

TEST_P(TheoraEncoderScaleTest, PutsTheCroppedPictureWhereExpected) {
  const ScaleCase& c = GetParam();
  TheoraEncoder encoder(&context);
  encoder.setBitrate(4000000);
  encoder.setWidth(c.setWidth);
  encoder.setHeight(c.setHeight);
  // The same picture is sent twice; only the first decoded frame is probed.
  Encode(encoder, {c.input, c.input}, c.crops);
  ASSERT_TRUE(encoder.status().ok()) << encoder.status().message();

  const Decoded d = Decode(encoder);
  ASSERT_FALSE(d.decodeFailed);
  ASSERT_EQ(d.frames, 2);
  ASSERT_EQ(d.pictureWidth, c.outWidth);
  ASSERT_EQ(d.pictureHeight, c.outHeight);
  for (const Probe& probe : c.probes)
    EXPECT_NEAR(d.Luma(0, probe.x, probe.y), probe.luma, 24) << "at " << probe.x << "," << probe.y;
  const std::vector<uint8_t>& luma = d.luma[0];
  // A maxLuma of 150 lies between grey 100 and white 235, so any surviving part of a cut white
  // band fails the case.
  EXPECT_LE(*std::max_element(luma.begin(), luma.end()), c.maxLuma);
}

// Upscaling 32 to 64 doubles the coordinates, so input column 16, where the bright half starts,
// lands at output column 32, between the probes at 24 and 40.
INSTANTIATE_TEST_SUITE_P(
    Pictures, TheoraEncoderScaleTest,
    ::testing::Values(
        // The cut band must not survive because the output keeps the input size.
        ScaleCase{"CropLeftBandAtTheSameSize",
                  WithLuma(Picture(64, 48), 0, 0, 16, 48, kWhite),
                  {0, 0, 16, 0},
                  0,
                  0,
                  64,
                  48,
                  {{0, 24, kGrey}, {32, 24, kGrey}, {63, 24, kGrey}},
                  150},
        ScaleCase{"CropTopBandToASmallerHeight",
                  WithLuma(Picture(64, 64), 0, 0, 64, 16, kWhite),
                  {16, 0, 0, 0},
                  0,
                  48,
                  64,
                  48,
                  {{32, 0, kGrey}, {32, 47, kGrey}},
                  150},
        // 320 less 8 + 8 is 304: the columns map one to one, shifted by 8.
        ScaleCase{"CropBothSidesToWidth300",
                  WithLuma(WithLuma(WithLuma(Picture(320, 240), 0, 0, 8, 240, kWhite), 312, 0, 320, 240, kWhite), 160,
                           0, 176, 240, kWhite),
                  {0, 0, 8, 8},
                  300,
                  0,
                  304,
                  240,
                  {{0, 120, kGrey}, {303, 120, kGrey}, {140, 120, kGrey}, {159, 120, kWhite}, {180, 120, kGrey}},
                  255},
        ScaleCase{"UpscaleKeepsLeftAndRightHalves",
                  WithLuma(Picture(32, 32, 40), 16, 0, 32, 32, 200),
                  {},
                  64,
                  64,
                  64,
                  64,
                  {{8, 32, 40}, {24, 8, 40}, {40, 56, 200}, {60, 32, 200}},
                  255},
        ScaleCase{"TopHalfStaysOnTop",
                  WithLuma(Picture(32, 32, 40), 0, 0, 32, 16, 200),
                  {},
                  48,
                  48,
                  48,
                  48,
                  {{24, 4, 200}, {24, 44, 40}},
                  255}),
    CaseName<ScaleCase>);

// --- ending ------------------------------------------------------------------

TEST_F(TheoraEncoderTest, EndWithoutFlaggedSampleEndsTheStreamOnTheLastFrame) {
  TheoraEncoder encoder(&context);
  // No sample is flagged last, so only End tells the encoder the stream is over.
  Encode(encoder, Gradients(32, 32, 5), {}, kFrameTime, false);
  ASSERT_TRUE(encoder.status().ok()) << encoder.status().message();

  const Decoded d = Decode(encoder);
  ASSERT_FALSE(d.decodeFailed);
  EXPECT_EQ(d.frames, 5);
  EXPECT_EQ(d.eosPages, 1);
  EXPECT_TRUE(d.lastPageEos);
  EXPECT_TRUE(d.lastPacketEos);
}

TEST_F(TheoraEncoderTest, EndWithoutAnyFrameGivesOneBlackFrame) {
  TheoraEncoder encoder(&context);
  // The format is set directly, then begin and end follow with no frame between them.
  encoder.setInputFormat(32, 32, 25.0, 0, 0, 0, 0);
  encoder.begin();
  encoder.end();
  ASSERT_TRUE(encoder.status().ok()) << encoder.status().message();

  const Decoded d = Decode(encoder);
  ASSERT_FALSE(d.decodeFailed);
  ASSERT_EQ(d.frames, 1);
  EXPECT_TRUE(d.lastPageEos);
  // A luma near 16, the black level of limited-range video, within 8.
  EXPECT_NEAR(d.Luma(0, 16, 16), 16, 8);
}

TEST_F(TheoraEncoderTest, EndWithoutBeginReturnsAtOnceAndReleasesTheStreamManager) {
  TheoraEncoder encoder(&context);
  encoder.setInputFormat(32, 32, 25.0, 0, 0, 0, 0);
  aeStreamManager manager;
  manager.addStream(&encoder);
  manager.start();

  // end() runs on another thread under a 10 s limit, so a hang fails the test instead of blocking
  // it.
  auto ended = std::async(std::launch::async, [&] { encoder.end(); });
  ASSERT_EQ(ended.wait_for(10s), std::future_status::ready);
  manager.join();
  ExpectReleasedWithoutPages(encoder, manager);
  encoder.begin();  // too late: changes nothing
  encoder.end();
  EXPECT_EQ(encoder.pageSource()->headerPageCount(), 0);
}

TEST_F(TheoraEncoderTest, EncodesOnItsNamedThreadWhateverTheRunMode) {
  // Notes the name of the thread it runs on.
  class NamingPolicy : public FrameDropPolicy {
   public:
    explicit NamingPolicy(std::string& name) : m_name(name) {}
    // Called wherever the rate policy is applied, so the recorded name shows which thread encodes.
    void process(const VideoSample* sample) override {
      char name[32] = {};
      pthread_getname_np(pthread_self(), name, sizeof name);
      m_name = name;
      FrameDropPolicy::process(sample);
    }

   private:
    std::string& m_name;
  };
  std::string name;
  context.runMode = 2;  // would mean encoding on the streaming thread
  TheoraEncoder encoder(&context);
  encoder.setRatePolicy(std::make_unique<NamingPolicy>(name));
  Encode(encoder, {Gradient(32, 32, 0)});
  // "Theora Encoder" has 14 characters, under the system's 15-character cut, so it comes back
  // whole.
  EXPECT_EQ(name, "Theora Encoder");
  EXPECT_TRUE(encoder.status().ok());
}

// --- failures ------------------------------------------------------------------

namespace {

struct InvalidCase {
  std::string name;
  void (*configure)(TheoraEncoder&);
  // What the refusal must name, when it matters.
  const char* says = "";
};

}  // namespace

using TheoraEncoderInvalidTest = TheoraEncoderCaseTest<InvalidCase>;

TEST_P(TheoraEncoderInvalidTest, NeverReachesTheCodecAndEndsTheStreamCleanly) {
  TheoraEncoder encoder(&context);
  aeStreamManager manager;
  manager.addStream(&encoder);
  manager.start();
  FakeRenderer renderer(32, 32, 25.0);
  renderer.distributor().addConsumer(&encoder);
  // Settings are applied after the manager has started and the renderer is attached, but before
  // begin().
  GetParam().configure(encoder);
  encoder.begin();
  // Every frame comes back even though nothing is encoded.
  renderer.DeliverAll(Gradients(32, 32, 3));
  renderer.End();
  // The manager's join returns here only because the refused encoder still sets its events.
  manager.join();

  EXPECT_TRUE(encoder.status().failed());
  EXPECT_FALSE(encoder.status().message().empty());
  // A case that keeps the default says only requires a failure, and the frame-size case also
  // checks the numbers in the text.
  EXPECT_NE(encoder.status().message().find(GetParam().says), std::string::npos) << encoder.status().message();
  ExpectReleasedWithoutPages(encoder, manager);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, TheoraEncoderInvalidTest,
    ::testing::Values(InvalidCase{"NoInputFormat", [](TheoraEncoder&) {}},
                      InvalidCase{"EmptyInput", [](TheoraEncoder& e) { e.setInputFormat(0, 0, 25.0, 0, 0, 0, 0); }},
                      InvalidCase{"PictureOffsetOutsideTheFrame",
                                  [](TheoraEncoder& e) {
                                    e.setOffsetX(16);
                                    e.setInputFormat(32, 32, 25.0, 0, 0, 0, 0);
                                  }},
                      InvalidCase{"FrameSizeBeyondTheCodec",
                                  [](TheoraEncoder& e) {
                                    // The largest 32-bit int as width; the refusal must show both
                                    // numbers as they were given.
                                    e.setWidth(2147483647);
                                    e.setHeight(2);
                                    e.setInputFormat(32, 32, 25.0, 0, 0, 0, 0);
                                  },
                                  "2147483647 x 2"},
                      InvalidCase{"QualityAbove63",
                                  [](TheoraEncoder& e) {
                                    e.setQuality(64);
                                    e.setInputFormat(32, 32, 25.0, 0, 0, 0, 0);
                                  }},
                      InvalidCase{"NoKeyFrameDistance",
                                  [](TheoraEncoder& e) {
                                    e.setKeyframeFrequencyForce(0);
                                    e.setInputFormat(32, 32, 25.0, 0, 0, 0, 0);
                                  }}),
    CaseName<InvalidCase>);

TEST_F(TheoraEncoderTest, UsageErrorOnTheEncoderThreadEndsTheStreamCleanly) {
  TheoraEncoder encoder(&context);
  VideoSampleFactory factory(32, 32, VideoSample::kLayoutPlanar420);
  const Picture picture = Gradient(32, 32, 0);
  encoder.setInputFormat(32, 32, 25.0, 0, 0, 0, 0);
  encoder.begin();
  // Setup must be complete before the sample is handed over.
  ASSERT_TRUE(encoder.setupCompletedEvent().waitFor(10000));

  // Handed over without the reference a distributor takes: the encoder
  // thread's release is a programming error.
  VideoSample* unheld = factory.getSample(picture.Planes().data(), true);
  encoder.consume(unheld);
  ASSERT_TRUE(encoder.encodingFinishedEvent().waitFor(10000));
  EXPECT_TRUE(encoder.status().failed());

  // Later frames go straight back to their pool.
  unheld->addRef();
  encoder.consume(unheld);
  EXPECT_EQ(unheld->refCount(), 0);
  encoder.end();

  // The stream still ends on the frame the encoder held, and its page source
  // is closed, so no reader waits for ever.
  const Decoded d = Decode(encoder);
  ASSERT_FALSE(d.decodeFailed);
  // All three headers were written before the failure.
  EXPECT_EQ(d.headerKinds.size(), 3u);
  EXPECT_EQ(d.frames, 1);
  EXPECT_TRUE(d.lastPageEos);
  EXPECT_EQ(encoder.pageSource()->popPage(), nullptr);
}

// --- threads -------------------------------------------------------------------

TEST_F(TheoraEncoderTest, TwoEncodersOnOneRendererThreadWithTheirStreamManagers) {
  // Two profiles share the renderer's frames; each stream manager writes its
  // file on its own thread while the encoders run on theirs. The renderer's
  // end delivers the last frame once more, flagged.
  TheoraEncoder first(&context, "first");
  TheoraEncoder second(&context, "second");
  second.setWidth(48);
  second.setHeight(32);
  aeStreamManager firstManager;
  aeStreamManager secondManager;
  firstManager.addStream(&first);
  secondManager.addStream(&second);
  // With output streams added, the managers write the files themselves, so this test reads the
  // files rather than calling Decode.
  aeFileOutputStream firstFile(dir.file("first.ogg"));
  aeFileOutputStream secondFile(dir.file("second.ogg"));
  firstManager.addOutputStream(&firstFile);
  secondManager.addOutputStream(&secondFile);
  firstManager.start();
  secondManager.start();

  constexpr int kFrames = 40;
  std::thread streaming([&] {
    FakeRenderer renderer(64, 48, 25.0);
    // Both encoders consume the same samples, so each release waits for both of them.
    renderer.distributor().addConsumer(&first);
    renderer.distributor().addConsumer(&second);
    renderer.Start();
    renderer.DeliverAll(Gradients(64, 48, kFrames), kFrameTime, false);
    renderer.EndOfStream();
  });
  streaming.join();
  firstManager.join();
  secondManager.join();
  ASSERT_TRUE(first.status().ok()) << first.status().message();
  ASSERT_TRUE(second.status().ok()) << second.status().message();

  const Decoded a = DecodeBytes(ReadFileBytes(dir.file("first.ogg")));
  const Decoded b = DecodeBytes(ReadFileBytes(dir.file("second.ogg")));
  ASSERT_FALSE(a.decodeFailed);
  ASSERT_FALSE(b.decodeFailed);
  // kFrames + 1, because EndOfStream delivers the last frame a second time.
  EXPECT_EQ(a.frames, kFrames + 1);
  EXPECT_EQ(b.frames, kFrames + 1);
  EXPECT_EQ(a.pictureWidth, 64);
  EXPECT_EQ(b.pictureWidth, 48);
  EXPECT_TRUE(a.lastPageEos);
  EXPECT_TRUE(b.lastPageEos);
}

TEST_F(TheoraEncoderTest, EndFromAnotherThreadEncodesEveryQueuedFrameFirst) {
  // Frames from separate pools, handed over without waiting, so several are
  // queued when the stopping thread's end arrives.
  constexpr int kFrames = 8;
  TheoraEncoder encoder(&context);
  VideoSampleDistributor distributor;
  distributor.addConsumer(&encoder);
  // Format and start are broadcast directly, since the samples here come from separate factories
  // rather than a renderer.
  distributor.broadcastFormat(32, 32, 25.0, 0, 0, 0, 0);
  distributor.broadcastStart();
  std::vector<std::unique_ptr<VideoSampleFactory>> pools;
  std::vector<VideoSample*> samples;
  for (int i = 0; i < kFrames; ++i) {
    // One factory per frame, so no delivery waits for another sample's release and several frames
    // can be queued at once.
    pools.push_back(std::make_unique<VideoSampleFactory>(32, 32, VideoSample::kLayoutPlanar420));
    const Picture picture = Gradient(32, 32, i);
    samples.push_back(pools.back()->getSample(picture.Planes().data(), true));
    samples.back()->setTimes(i * kFrameTime, (i + 1) * kFrameTime);
  }
  std::thread streaming([&] {
    for (VideoSample* sample : samples) distributor.deliver(sample);
  });
  std::thread stopping([&] {
    // The end is sent once the first frame has been released, while later frames may still be
    // queued or not yet delivered.
    samples.front()->waitReleased();
    distributor.broadcastEnd();
  });
  streaming.join();
  stopping.join();
  // Every sample must be released, whether it was encoded or arrived after the end, with 10 s
  // allowed for each.
  for (VideoSample* sample : samples) EXPECT_TRUE(sample->waitReleasedFor(10000));
  ASSERT_TRUE(encoder.status().ok()) << encoder.status().message();

  // end() may overtake the last deliveries; what was queued before it is encoded.
  const Decoded d = Decode(encoder);
  ASSERT_FALSE(d.decodeFailed);
  EXPECT_GE(d.frames, 1);
  EXPECT_LE(d.frames, kFrames);
  EXPECT_TRUE(d.lastPageEos);
  EXPECT_EQ(d.eosPackets, 1);
}
