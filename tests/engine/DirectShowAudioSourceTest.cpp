/*
 * Tests DirectShowAudioSource as a renderer. It checks which PCM types CheckMediaType accepts, how
 * the format, begin and end reach each consumer, and how a clip window cuts incoming blocks and
 * ends the stream once. It also checks that Receive returns only after every consumer has released
 * a block. The fixture accepts 44.1 kHz stereo PCM and attaches two recording consumers. feed
 * wraps the same 4000-byte block in a sample that starts at the given second.
 */
#include "engine/sources/DirectShowAudioSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "engine/runtime/aeEngineContext.h"
#include "platform/MediaSample.h"
#include "platform/MediaType.h"
#include "platform/decoding/SourceClock.h"
#include "tests/engine/RecordingConsumers.h"

namespace {

constexpr double kSecond = 1e7;

}  // namespace

class DirectShowAudioSourceTest : public ::testing::Test {
 protected:
  aeEngineContext context;
  // Declared after context, so it is built with a context that is already constructed.
  DirectShowAudioSource renderer{&context};
  RecordingAudioConsumer first, second;
  std::vector<uint8_t> block = std::vector<uint8_t>(4000, 1);

  void SetUp() override {
    ASSERT_EQ(renderer.CheckMediaType(dsl::MediaType::AudioPcm(2, 44100)), dsl::S_OK);
    renderer.addConsumer(&first);
    renderer.addConsumer(&second);
  }
  dsl::HRESULT feed(double seconds) {
    // Seconds become 100-nanosecond units: 9.99 s gives 99900000.
    const auto start = static_cast<dsl::REFERENCE_TIME>(seconds * kSecond);
    dsl::MediaSample sample(block.data(), static_cast<int32_t>(block.size()), start, start + 226757, nullptr);
    return renderer.Receive(&sample);
  }
};

TEST_F(DirectShowAudioSourceTest, AcceptsOnlySixteenBitStereoPcm) {
  DirectShowAudioSource fresh(&context);
  dsl::MediaType notPcm = dsl::MediaType::AudioPcm(2, 44100);
  notPcm.subtype = dsl::MEDIASUBTYPE_IYUV;
  dsl::MediaType noFormat = dsl::MediaType::AudioPcm(2, 44100);
  noFormat.formattype = dsl::FORMAT_None;
  EXPECT_EQ(fresh.CheckMediaType(dsl::MediaType::AudioPcm(1, 44100)), dsl::S_FALSE);  // 2-byte samples
  EXPECT_EQ(fresh.CheckMediaType(dsl::MediaType::AudioPcm(6, 48000)), dsl::S_FALSE);
  EXPECT_EQ(fresh.CheckMediaType(notPcm), dsl::S_FALSE);
  EXPECT_EQ(fresh.CheckMediaType(noFormat), dsl::S_FALSE);
  EXPECT_EQ(fresh.CheckMediaType(dsl::MediaType::Video(dsl::MEDIASUBTYPE_IYUV, 16, 16, 0)), dsl::S_FALSE);
  // 22050 Hz stereo is accepted as well, and the accepted type sets channels() and sampleRate().
  EXPECT_EQ(fresh.CheckMediaType(dsl::MediaType::AudioPcm(2, 22050)), dsl::S_OK);
  EXPECT_EQ(fresh.channels(), 2);
  EXPECT_EQ(fresh.sampleRate(), 22050);
  EXPECT_EQ(fresh.auxValue(), 1.0);
}

TEST_F(DirectShowAudioSourceTest, StartBroadcastsTheFormatThenBegins) {
  renderer.OnStartStreaming();
  renderer.EndOfStream();
  for (auto* consumer : {&first, &second}) {
    ConsumerRecord r = consumer->record();
    EXPECT_EQ(r.formats, 1);
    EXPECT_EQ(r.channels, 2);
    EXPECT_EQ(r.sampleRate, 44100);
    EXPECT_EQ(r.begins, 1);
  }
}

TEST_F(DirectShowAudioSourceTest, ClipCheckCutsTheWindowAndEndsOnceAfterIt) {
  renderer.enableClipCheck();
  renderer.setWindow(dsl::SourceClock::Window(10.0, 20.0));
  renderer.OnStartStreaming();

  EXPECT_EQ(feed(9.99), dsl::S_OK);
  // A block that starts before the window is dropped, yet still answered with S_OK, and its start
  // time is recorded.
  EXPECT_EQ(renderer.refusedSampleTime(), static_cast<int64_t>(9.99 * kSecond));
  EXPECT_EQ(feed(10.0), dsl::S_OK);
  EXPECT_EQ(feed(15.0), dsl::S_OK);
  // A block that starts exactly at the window end is still delivered. lastSampleTime is that
  // block's stop time.
  EXPECT_EQ(feed(20.0), dsl::S_OK);
  EXPECT_EQ(renderer.lastSampleTime(), static_cast<int64_t>(20.0 * kSecond) + 226757);
  EXPECT_EQ(feed(20.01), dsl::S_FALSE);  // ends the stream
  EXPECT_EQ(feed(21.0), dsl::S_FALSE);   // refused after the end
  renderer.EndOfStream();                // a stop after the clip end changes nothing

  for (auto* consumer : {&first, &second}) {
    ConsumerRecord r = consumer->record();
    EXPECT_EQ(r.samples, 3);
    // The accepted blocks keep their source times: the window start is not subtracted from them.
    EXPECT_EQ(r.firstStart, static_cast<int64_t>(10.0 * kSecond));
    EXPECT_EQ(r.flagged, 1);
    // The last block goes out again empty, so nothing is encoded twice.
    EXPECT_EQ(r.flaggedLength, 0);
    EXPECT_EQ(r.bytes, 3 * 4000);
    EXPECT_EQ(r.ends, 1);
  }
}

TEST_F(DirectShowAudioSourceTest, EndOfStreamWithoutSamplesOnlyEnds) {
  renderer.OnStartStreaming();
  renderer.EndOfStream();
  ConsumerRecord r = first.record();
  EXPECT_EQ(r.flagged, 0);
  EXPECT_EQ(r.ends, 1);
  EXPECT_TRUE(renderer.hasEnded());
}

TEST_F(DirectShowAudioSourceTest, RenderingReturnsOnlyAfterEveryConsumerReleased) {
  // The 50 ms of work on the second consumer makes any early return from Receive show up in that
  // consumer's record.
  second.setWork(std::chrono::milliseconds(50));
  renderer.OnStartStreaming();
  ASSERT_EQ(feed(0.0), dsl::S_OK);
  // The slow consumer noted the block before it released it.
  EXPECT_EQ(second.record().samples, 1);
  EXPECT_EQ(first.record().samples, 1);
  renderer.EndOfStream();
}

TEST_F(DirectShowAudioSourceTest, EmptyBlocksAndRenderersWithoutConsumersNeverWait) {
  DirectShowAudioSource lonely(&context);
  ASSERT_EQ(lonely.CheckMediaType(dsl::MediaType::AudioPcm(2, 44100)), dsl::S_OK);
  lonely.OnStartStreaming();
  dsl::MediaSample sample(block.data(), 4000, 0, 100, nullptr);
  // With no consumers there is nothing to wait for, so Receive returns at once.
  EXPECT_EQ(lonely.Receive(&sample), dsl::S_OK);
  EXPECT_EQ(lonely.EndOfStream(), dsl::S_OK);

  renderer.OnStartStreaming();
  dsl::MediaSample empty(block.data(), 0, 0, 100, nullptr);
  EXPECT_EQ(renderer.Receive(&empty), dsl::S_OK);
  renderer.EndOfStream();
  // A zero-length block is not passed on to the consumers.
  EXPECT_EQ(first.record().samples, 0);
}
