/*
 * Exercises DirectShowVideoSource as a sample receiver. CheckMediaType accepts or refuses a format
 * and records its picture size. Samples reach the added consumers only after OnStartStreaming.
 * EndOfStream ends the stream once and delivers the last picture again, flagged. Each fixture
 * builds one context, renderer, recording consumer and 8x4 IYUV frame, and each test keeps the
 * order CheckMediaType, settings, addConsumer, OnStartStreaming, Receive, EndOfStream.
 */
#include "engine/sources/DirectShowVideoSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/runtime/aeEngineContext.h"
#include "platform/MediaSample.h"
#include "platform/MediaType.h"
#include "platform/decoding/SourceClock.h"
#include "tests/engine/RecordingConsumers.h"

class DirectShowVideoSourceTest : public ::testing::Test {
 protected:
  aeEngineContext context;
  DirectShowVideoSource renderer{&context};
  RecordingVideoConsumer consumer;
  dsl::MediaType iyuv = dsl::MediaType::Video(dsl::MEDIASUBTYPE_IYUV, 8, 4, 400000);
  // Luma rows alternate 200 and 20; chroma 128.
  std::vector<uint8_t> frame = [] {
    // 48 bytes is the 8x4 IYUV picture: 32 luma bytes, then two 4x2 chroma planes of 8 bytes each,
    // all starting at 128.
    std::vector<uint8_t> bytes(48, 128);
    // Row r starts at byte r*8, so only the 32 luma bytes are overwritten: even rows 200, odd rows
    // 20.
    for (int row = 0; row < 4; ++row) std::memset(&bytes[row * 8], row % 2 ? 20 : 200, 8);
    return bytes;
  }();

  // Each fed sample lasts 400000 units (0.04 s at 1e7 units a second) from its start, and uses the
  // fixture's IYUV type unless another is given.
  dsl::HRESULT feed(int64_t start, const dsl::MediaType* type = nullptr) {
    dsl::MediaSample sample(frame.data(), static_cast<int32_t>(frame.size()), start, start + 400000,
                            type ? type : &iyuv);
    return renderer.Receive(&sample);
  }
};

TEST_F(DirectShowVideoSourceTest, NewRendererHasNoRateAndNoCrops) {
  // -1 stands for no rate set yet.
  EXPECT_EQ(renderer.frameRate(), -1.0);
  EXPECT_EQ(renderer.cropLeft() + renderer.cropRight() + renderer.cropTop() + renderer.cropBottom(), 0);
  EXPECT_FALSE(renderer.deinterlace());
  EXPECT_EQ(renderer.frameCount(), 0.0);
}

TEST_F(DirectShowVideoSourceTest, AcceptsTheEightPictureSubtypesAndReadsTheSizeFromTheFormat) {
  for (const dsl::Guid& subtype :
       {dsl::MEDIASUBTYPE_YV12, dsl::MEDIASUBTYPE_IYUV, dsl::MEDIASUBTYPE_YUY2, dsl::MEDIASUBTYPE_UYVY,
        dsl::MEDIASUBTYPE_YVYU, dsl::MEDIASUBTYPE_AYUV, dsl::MEDIASUBTYPE_RGB32, dsl::MEDIASUBTYPE_RGB24}) {
    // Each accepted type replaces the stored size, so the size read back always belongs to the
    // last call.
    EXPECT_EQ(renderer.CheckMediaType(dsl::MediaType::Video(subtype, 320, 240, 0)), dsl::S_OK);
    EXPECT_EQ(renderer.frameWidth(), 320);
    EXPECT_EQ(renderer.frameHeight(), 240);
  }
  dsl::MediaType pcmAsVideo = dsl::MediaType::Video(dsl::MEDIASUBTYPE_IYUV, 16, 16, 0);
  pcmAsVideo.subtype = dsl::MEDIASUBTYPE_PCM;
  dsl::MediaType noFormat = dsl::MediaType::Video(dsl::MEDIASUBTYPE_IYUV, 16, 16, 0);
  noFormat.formattype = dsl::FORMAT_WaveFormatEx;
  // A refused type gives S_FALSE: here a non-picture subtype, then a wave format block, an audio
  // type and a zero width.
  EXPECT_EQ(renderer.CheckMediaType(pcmAsVideo), dsl::S_FALSE);
  EXPECT_EQ(renderer.CheckMediaType(noFormat), dsl::S_FALSE);
  EXPECT_EQ(renderer.CheckMediaType(dsl::MediaType::AudioPcm(2, 44100)), dsl::S_FALSE);
  EXPECT_EQ(renderer.CheckMediaType(dsl::MediaType::Video(dsl::MEDIASUBTYPE_IYUV, 0, 16, 0)), dsl::S_FALSE);
}

TEST_F(DirectShowVideoSourceTest, EmptySourceRectangleTakesTheBitmapSizeOfEitherRowOrder) {
  dsl::MediaType type = dsl::MediaType::Video(dsl::MEDIASUBTYPE_RGB24, 0, 0, 0);
  dsl::VideoInfoHeader info;
  ASSERT_TRUE(type.videoInfo(&info));
  info.bmiHeader.biWidth = 176;
  // A negative bitmap height marks top-down rows; the expected height is its magnitude, 144.
  info.bmiHeader.biHeight = -144;  // top-down
  // The edited header is copied back over the format bytes, which are what CheckMediaType reads.
  std::memcpy(type.format.data(), &info, sizeof info);
  ASSERT_EQ(renderer.CheckMediaType(type), dsl::S_OK);
  EXPECT_EQ(renderer.frameWidth(), 176);
  EXPECT_EQ(renderer.frameHeight(), 144);
}

TEST_F(DirectShowVideoSourceTest, StartPassesSizeRateAndCropsThenDeliversAndEndsWithTheLastFrameAgain) {
  ASSERT_EQ(renderer.CheckMediaType(iyuv), dsl::S_OK);
  renderer.setFrameRate(29.97);
  renderer.addConsumer(&consumer);
  renderer.OnStartStreaming();
  EXPECT_EQ(feed(0), dsl::S_OK);
  EXPECT_EQ(feed(400000), dsl::S_OK);
  renderer.EndOfStream();
  // The second EndOfStream must add no second end; the record below still shows ends == 1.
  renderer.EndOfStream();
  ConsumerRecord r = consumer.record();
  EXPECT_EQ(r.width, 8);
  EXPECT_EQ(r.height, 4);
  EXPECT_EQ(r.frameRate, 29.97);
  // The flagged repeat is counted apart from the two samples and their 96 bytes.
  EXPECT_EQ(r.samples, 2);
  EXPECT_EQ(r.bytes, 2 * 48);
  EXPECT_EQ(r.firstLuma, 200);
  EXPECT_EQ(r.flagged, 1);
  EXPECT_EQ(r.ends, 1);
  // The end of the second sample: 400000 + 400000.
  EXPECT_EQ(renderer.lastSampleTime(), 800000);
}

TEST_F(DirectShowVideoSourceTest, DeinterlacesTheConvertedPictureWhenAsked) {
  ASSERT_EQ(renderer.CheckMediaType(iyuv), dsl::S_OK);
  renderer.setDeinterlace(true);
  struct LumaProbe : RecordingVideoConsumer {
    uint8_t oddRow = 0;
    void note(RefCountedSample* sample, ConsumerRecord& record) override {
      // Byte 8 of plane 0 is the first pixel of luma row 1, since a row is 8 bytes wide.
      oddRow = static_cast<VideoSample*>(sample)->planes()[0][8];
      RecordingVideoConsumer::note(sample, record);
    }
  } probe;
  renderer.addConsumer(&probe);
  renderer.OnStartStreaming();
  feed(0);
  renderer.EndOfStream();
  // Row 1 from rows 0, 0, 1, 2, 3 = 200, 200, 20, 200, 20.
  EXPECT_EQ(probe.oddRow, (-200 + 800 + 40 + 800 - 20 + 4) >> 3);
}

// Five frames start at 0.4 to 2.0 s. The last counted time is the last frame's end, 2000000 +
// 400000. No sample and no flagged repeat reach the consumer, even after EndOfStream.
TEST_F(DirectShowVideoSourceTest, CountingModeOnlyCounts) {
  ASSERT_EQ(renderer.CheckMediaType(iyuv), dsl::S_OK);
  renderer.enableCounting();
  renderer.addConsumer(&consumer);
  renderer.OnStartStreaming();
  for (int i = 1; i <= 5; ++i) feed(i * 400000);
  EXPECT_EQ(renderer.frameCount(), 5.0);
  EXPECT_EQ(renderer.firstCountedTime(), 400000);
  EXPECT_EQ(renderer.lastCountedTime(), 2400000);
  renderer.EndOfStream();
  EXPECT_EQ(consumer.record().samples, 0);
  EXPECT_EQ(consumer.record().flagged, 0);
}

TEST_F(DirectShowVideoSourceTest, ClipCheckRefusesFramesOutsideTheWindow) {
  ASSERT_EQ(renderer.CheckMediaType(iyuv), dsl::S_OK);
  renderer.enableClipCheck();
  // The window runs from 1.0 s to 2.0 s, both ends inclusive.
  renderer.setWindow(dsl::SourceClock::Window(1.0, 2.0));
  renderer.addConsumer(&consumer);
  renderer.OnStartStreaming();
  // No EndOfStream follows, so the frame at 2.4 s, past the window, must itself end the stream and
  // send the flagged repeat.
  for (int64_t t = 0; t <= 30000000; t += 4000000) feed(t);  // 0, 0.4, ... 2.8 s
  ConsumerRecord r = consumer.record();
  EXPECT_EQ(r.samples, 3);  // 1.2, 1.6, 2.0
  EXPECT_EQ(r.firstStart, 12000000);
  EXPECT_EQ(r.flagged, 1);
  EXPECT_EQ(r.ends, 1);
}

TEST_F(DirectShowVideoSourceTest, SupportedSampleTestReadsTheSampleType) {
  dsl::MediaSample video(frame.data(), 48, 0, 1, &iyuv);
  const dsl::MediaType audio = dsl::MediaType::AudioPcm(2, 44100);
  dsl::MediaSample sound(frame.data(), 48, 0, 1, &audio);
  EXPECT_TRUE(DirectShowVideoSource::isSupportedVideoSample(&video));
  EXPECT_FALSE(DirectShowVideoSource::isSupportedVideoSample(&sound));
  // A null sample throws std::invalid_argument rather than giving false.
  EXPECT_THROW(DirectShowVideoSource::isSupportedVideoSample(nullptr), std::invalid_argument);
}

// The file source's timeline: which frame, by its order of arrival, fills each
// slot of the rate, for frames whose times the branch has placed (which times
// are believed is the clock's to say: tests/platform/SourceClockTest.cpp),
// within a clip end when there is one.
struct TimelineCase {
  const char* name;
  double rate;
  // Arrival times in milliseconds, turned into 1e7-a-second units by multiplying by 10000.
  std::vector<int64_t> arrivalsMs;
  std::vector<int> slots;  // the arrival (from 0) shown in each slot
  double clipEnd = -1.0;   // seconds; < 0: none
};
// Makes gtest print a case by its name in failure messages.
void PrintTo(const TimelineCase& c, std::ostream* os) { *os << c.name; }

class DirectShowVideoSourceTimelineTest : public DirectShowVideoSourceTest,
                                          public ::testing::WithParamInterface<TimelineCase> {};

TEST_P(DirectShowVideoSourceTimelineTest, FillsEachSlotWithTheFrameItsTimeBelongsTo) {
  const TimelineCase& c = GetParam();
  struct SlotRecorder : RecordingVideoConsumer {
    std::vector<int> shown;
    std::vector<int64_t> starts;
    void note(RefCountedSample* sample, ConsumerRecord& record) override {
      const auto* video = static_cast<VideoSample*>(sample);
      // The flagged last picture is left out, so shown and starts hold only regular slots.
      if (!video->isLast()) {
        // The first luma byte carries the arrival index written before Receive.
        shown.push_back(video->planes()[0][0]);
        starts.push_back(video->startTime());
      }
      RecordingVideoConsumer::note(sample, record);
    }
  } recorder;
  ASSERT_EQ(renderer.CheckMediaType(iyuv), dsl::S_OK);
  renderer.setFrameRate(c.rate);
  renderer.enableTimeline();
  if (c.clipEnd >= 0) {
    renderer.enableClipCheck();
    renderer.setWindow(dsl::ClipWindow{0, dsl::SourceClock::FromSeconds(c.clipEnd)});
  }
  renderer.addConsumer(&recorder);
  renderer.OnStartStreaming();
  for (size_t i = 0; i < c.arrivalsMs.size(); ++i) {
    std::memset(frame.data(), static_cast<int>(i), 32);  // the arrival in its luma
    // Each frame lasts until the next one, as its packet says.
    const int64_t start = c.arrivalsMs[i] * 10000;
    // A frame lasts until the next arrival when that arrival is later. Otherwise it lasts one
    // slot, 1e7 / rate. At 25 fps that is 400000; in the overlap case, 200 ms followed by 120 ms
    // falls back to this.
    const int64_t length = i + 1 < c.arrivalsMs.size() && c.arrivalsMs[i + 1] > c.arrivalsMs[i]
                               ? (c.arrivalsMs[i + 1] - c.arrivalsMs[i]) * 10000
                               : static_cast<int64_t>(1e7 / c.rate);
    dsl::MediaSample sample(frame.data(), static_cast<int32_t>(frame.size()), start, start + length, &iyuv);
    renderer.Receive(&sample);
  }
  renderer.EndOfStream();
  ASSERT_EQ(recorder.record().ends, 1);
  EXPECT_EQ(recorder.shown, c.slots);
  // Each delivered frame is stamped with its slot.
  for (size_t slot = 0; slot < recorder.starts.size(); ++slot)
    EXPECT_NEAR(static_cast<double>(recorder.starts[slot]), slot * 1e7 / c.rate, 1.0) << slot;
}

// A run of one arrival shown in several consecutive slots.
std::vector<int> Repeated(int arrival, int times) { return std::vector<int>(static_cast<size_t>(times), arrival); }
// Concatenates the runs in order into one expected slot list.
std::vector<int> Joined(std::vector<std::vector<int>> parts) {
  std::vector<int> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Slots fall every 40 ms at 25 fps. In the gap case, arrivals 0 to 2 fill slots 0 to 2, arrival 2
// holds slots 3 to 26 (120 to 1040 ms), and arrival 3 lands at 1080 ms. At 12.5 fps the slots are
// 80 ms apart, so only every second 40 ms arrival is shown. With the clip end at 0.5 s, 13 slots
// (0 to 480 ms) are delivered.
INSTANTIATE_TEST_SUITE_P(
    Stamps, DirectShowVideoSourceTimelineTest,
    ::testing::Values(
        TimelineCase{"Regular", 25, {0, 40, 80, 120}, {0, 1, 2, 3}},
        TimelineCase{"StartingAFewFramesLateStartsAtOnce", 25, {100, 140, 180}, {0, 1, 2}},
        TimelineCase{"StartingASecondLateShowsTheFirstPictureMeanwhile",
                     25,
                     {1000, 1040, 1080},
                     Joined({Repeated(0, 25), {0, 1, 2}})},
        TimelineCase{
            "GapHoldsThePictureShownLast", 25, {0, 40, 80, 1080, 1120}, Joined({{0, 1, 2}, Repeated(2, 24), {3, 4}})},
        TimelineCase{
            "FramesFasterThanTheRateKeepTheNearest", 12.5, {0, 40, 80, 120, 160, 200, 240, 280, 320}, {0, 2, 4, 6, 8}},
        TimelineCase{"FramesSlowerThanTheRateAreRepeated", 25, {0, 80, 160, 240}, {0, 0, 1, 1, 2, 2, 3}},
        TimelineCase{
            "AShortOverlapIsDropped", 25, {0, 40, 80, 120, 160, 200, 120, 160, 200, 240}, {0, 1, 2, 3, 4, 5, 9}},
        // A slot starting at the clip end is still the window's.
        TimelineCase{"AGapRunningPastTheClipEndEndsAtIt",
                     25,
                     {0, 40, 80, 1080, 1120},
                     Joined({{0, 1, 2}, Repeated(2, 10)}),
                     0.5}),
    [](const auto& info) { return std::string(info.param.name); });
