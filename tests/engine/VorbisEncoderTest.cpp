#include "engine/encoders/VorbisEncoder.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/encoders/AudioConverter.h"
#include "engine/encoders/AudioGapFiller.h"
#include "engine/encoders/AudioPassThrough.h"
#include "engine/ogg/OggPageSource.h"
#include "engine/ogg/OggStreamStateWrapper.h"
#include "engine/ogg/aeStreamManager.h"
#include "engine/runtime/aeEngineContext.h"
#include "engine/samples/AudioSample.h"
#include "engine/samples/AudioSampleDistributor.h"
#include "engine/samples/AudioSampleFactory.h"
#include "engine/streams/aeFileOutputStream.h"
#include "tests/engine/TestPcm.h"
#include "tests/support/HFrameTestReader.h"
#include "tests/support/TestFiles.h"

namespace {

// Long enough that only a hang reaches it.
constexpr int64_t kGenerousMs = 20000;
constexpr int32_t kBlock = 4410;  // 0.1 s at 44100 Hz, as a renderer delivers it

// What the reference decoder makes of one logical stream.
struct Decoded {
  int channels = 0;
  long rate = 0;
  std::vector<std::string> comments;
  std::vector<std::vector<float>> pcm;

  int64_t frames() const { return pcm.empty() ? 0 : static_cast<int64_t>(pcm[0].size()); }
  // Over every channel, frames [from, to).
  float peak(int64_t from, int64_t to) const {
    float peak = 0;
    for (const auto& plane : pcm)
      for (int64_t i = std::max<int64_t>(from, 0); i < std::min<int64_t>(to, frames()); ++i)
        peak = std::max(peak, std::fabs(plane[static_cast<size_t>(i)]));
    return peak;
  }
  // Sign changes of every channel, so a silent or swapped channel shows.
  std::vector<int> zeroCrossings() const {
    std::vector<int> counts;
    for (const auto& plane : pcm) counts.push_back(ZeroCrossings(plane));
    return counts;
  }
};

// Decodes the packets of stream `serial`, as the tests' Ogg reader took them from
// the pages, with libvorbis. Returns "" or what is wrong.
std::string DecodeVorbis(std::vector<TestOggPage>& pages, int serial, Decoded* out) {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_info_init(&info);
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  bool synthesis = false;
  int headers = 0;
  std::string error;
  for (TestOggPage& page : pages) {
    if (page.serial != serial) continue;
    for (TestOggPacket& read : page.packets) {
      if (!error.empty()) break;
      ogg_packet packet{read.bytes.data(), static_cast<long>(read.bytes.size()), read.bos, read.eos, read.granule,
                        read.number};
      if (headers < 3) {
        if (vorbis_synthesis_headerin(&info, &comment, &packet) != 0) error = "bad header " + std::to_string(headers);
        if (++headers == 3) {
          vorbis_synthesis_init(&dsp, &info);
          vorbis_block_init(&dsp, &block);
          synthesis = true;
          out->channels = info.channels;
          out->rate = info.rate;
          out->pcm.assign(static_cast<size_t>(info.channels), {});
          for (int i = 0; i < comment.comments; ++i) out->comments.emplace_back(comment.user_comments[i]);
        }
      } else {
        if (vorbis_synthesis(&block, &packet) == 0) vorbis_synthesis_blockin(&dsp, &block);
        float** pcm;
        int frames;
        while ((frames = vorbis_synthesis_pcmout(&dsp, &pcm)) > 0) {
          for (int c = 0; c < info.channels; ++c) {
            std::vector<float>& plane = out->pcm[static_cast<size_t>(c)];
            plane.insert(plane.end(), pcm[c], pcm[c] + frames);
          }
          vorbis_synthesis_read(&dsp, frames);
        }
      }
    }
  }
  if (error.empty() && headers < 3) error = "only " + std::to_string(headers) + " header packets";
  if (synthesis) {
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
  }
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return error;
}

// Checks the page layout of a one-stream Vorbis file (each header packet on a
// page of its own, the first one alone with the begin flag, the end flag on the
// last page only) and decodes it.
void CheckAndDecode(const std::vector<uint8_t>& bytes, Decoded* decoded) {
  std::vector<TestOggPage> pages;
  ASSERT_EQ(ParseOggPages(bytes, &pages), "");
  ASSERT_GE(pages.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(pages[i].bos, i == 0) << "page " << i;
    EXPECT_EQ(pages[i].packetsCompleted, 1) << "page " << i;
    EXPECT_FALSE(pages[i].continued) << "page " << i;
    EXPECT_EQ(pages[i].granule, 0) << "page " << i;
  }
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].serial, 0);
    EXPECT_EQ(pages[i].eos, i + 1 == pages.size()) << "page " << i;
  }
  ASSERT_EQ(DecodeVorbis(pages, 0, decoded), "");
}

// Plays the audio renderer on the calling thread, which stands for the
// streaming thread: every block comes from one pooled factory through the
// distributor, and the next waits until every consumer has released the last.
class TestRenderer : public AudioSampleDistributor {
 public:
  enum class Ending {
    kFlagLastBlock,    // the last block itself carries the last flag
    kRepeatLastBlock,  // the last block is handed on once more, flagged
    kEmptyEndSample,   // an empty flagged sample follows the last block
    kEndOnly,          // no flagged sample at all, only end
  };

  TestRenderer(int32_t channels, int32_t rate) : m_factory(channels, rate), m_channels(channels), m_rate(rate) {}

  void start() {
    broadcastFormat(m_channels, m_rate);
    broadcastStart();
  }
  // Delivers one block stamped with [startMs, stopMs).
  void renderBytes(const uint8_t* data, int32_t length, int64_t startMs, int64_t stopMs, bool last = false) {
    AudioSample* sample = m_factory.getSample(data, length, true);
    sample->setTimes(startMs * 10000, stopMs * 10000);
    sample->setLast(last);
    m_pending = sample;
    deliver(sample);
    if (!sample->waitReleasedFor(kGenerousMs)) ADD_FAILURE() << "a block was never released";
  }
  // Delivers `pcm` in blocks of `blockFrames`, stamped from their position
  // plus `shiftMs`; the last block flagged when asked.
  void render(const std::vector<uint8_t>& pcm, int64_t blockFrames, int64_t shiftMs = 0, bool flagLast = false) {
    const int64_t frameBytes = int64_t{m_channels} * 2;
    const int64_t frames = static_cast<int64_t>(pcm.size()) / frameBytes;
    for (int64_t first = 0; first < frames; first += blockFrames) {
      const int64_t count = std::min(blockFrames, frames - first);
      renderBytes(pcm.data() + first * frameBytes, static_cast<int32_t>(count * frameBytes), m_renderedMs + shiftMs,
                  m_renderedMs + shiftMs + count * 1000 / m_rate, flagLast && first + count == frames);
      m_renderedMs += count * 1000 / m_rate;
    }
  }
  void stop(Ending ending) {
    if (ending == Ending::kRepeatLastBlock && m_pending) {
      m_pending->setLast(true);
      deliver(m_pending);
    } else if (ending == Ending::kEmptyEndSample && m_pending) {
      m_pending->setData(m_pending->data(), 0, true);
      m_pending->setLast(true);
      deliver(m_pending);
    }
    broadcastEnd();
    if (m_pending && !m_pending->waitReleasedFor(kGenerousMs)) ADD_FAILURE() << "the end sample was never released";
  }

 private:
  AudioSampleFactory m_factory;
  int32_t m_channels;
  int32_t m_rate;
  int64_t m_renderedMs = 0;
  AudioSample* m_pending = nullptr;
};

void SetBitrate(VorbisEncoder& encoder, int32_t bitsPerSecond) {
  encoder.setMinBitrate(bitsPerSecond);
  encoder.setNominalBitrate(bitsPerSecond);
  encoder.setMaxBitrate(bitsPerSecond);
}

}  // namespace

class VorbisEncoderTest : public ::testing::Test {
 protected:
  // Runs every encoder under a stream manager of its own into a file on disk,
  // with `feed` playing the renderer after start(), and returns the files.
  std::vector<std::vector<uint8_t>> EncodeAll(const std::vector<VorbisEncoder*>& encoders, int32_t channels,
                                              int32_t rate, const std::function<void(TestRenderer&)>& feed) {
    std::vector<std::unique_ptr<aeFileOutputStream>> files;
    std::vector<std::unique_ptr<aeStreamManager>> managers;
    TestRenderer renderer(channels, rate);
    for (VorbisEncoder* encoder : encoders) {
      files.push_back(std::make_unique<aeFileOutputStream>(m_dir.file("audio" + std::to_string(m_files++) + ".ogg")));
      managers.push_back(std::make_unique<aeStreamManager>());
      managers.back()->addStream(encoder);
      managers.back()->addOutputStream(files.back().get());
      managers.back()->start();
      renderer.addConsumer(encoder);
    }
    renderer.start();
    feed(renderer);
    std::vector<std::vector<uint8_t>> result;
    for (size_t i = 0; i < encoders.size(); ++i) {
      managers[i]->join();
      EXPECT_TRUE(files[i]->isClosed());
      EXPECT_TRUE(encoders[i]->encodingFinishedEvent().isSet());
      result.push_back(ReadFileBytes(files[i]->path()));
    }
    return result;
  }
  std::vector<uint8_t> Encode(VorbisEncoder& encoder, int32_t channels, int32_t rate,
                              const std::function<void(TestRenderer&)>& feed) {
    return EncodeAll({&encoder}, channels, rate, feed)[0];
  }
  // Encodes what `feed` renders, expecting no error, checks the pages and
  // decodes them.
  void EncodeAndDecode(VorbisEncoder& encoder, int32_t channels, int32_t rate,
                       const std::function<void(TestRenderer&)>& feed, Decoded* decoded) {
    std::vector<uint8_t> file = Encode(encoder, channels, rate, feed);
    EXPECT_TRUE(encoder.status().ok()) << encoder.status().message();
    CheckAndDecode(file, decoded);
  }
  // Encodes `pcm` in blocks of a tenth of a second, the last one flagged.
  void EncodeTone(VorbisEncoder& encoder, const std::vector<uint8_t>& pcm, int32_t channels, int32_t rate,
                  Decoded* decoded) {
    EncodeAndDecode(
        encoder, channels, rate,
        [&](TestRenderer& r) {
          r.render(pcm, rate / 10, 0, true);
          r.stop(TestRenderer::Ending::kFlagLastBlock);
        },
        decoded);
  }

  aeEngineContext m_context;
  TestTempDir m_dir;
  int m_files = 0;
  // Three seconds of 440 Hz, 44100 Hz stereo.
  std::vector<uint8_t> m_tone = Tone(2, 44100, 3 * 44100, 440.0, 12000);
};

TEST_F(VorbisEncoderTest, StartsWithItsDefaultSettings) {
  VorbisEncoder encoder(&m_context, "Main");
  EXPECT_EQ(encoder.gain(), 1.0f);
  EXPECT_EQ(encoder.minBitrate(), 100000);
  EXPECT_EQ(encoder.nominalBitrate(), 200000);
  EXPECT_EQ(encoder.maxBitrate(), 300000);
  EXPECT_EQ(encoder.channels(), 0);
  EXPECT_EQ(encoder.sampleRate(), 0);
  EXPECT_EQ(encoder.timeNumerator(), 1000);
  EXPECT_EQ(encoder.gapPolicy(), nullptr);
  EXPECT_EQ(encoder.converter(), nullptr);
  // Both faces of one Ogg stream.
  auto* pages = dynamic_cast<OggStreamStateWrapper*>(encoder.pageSource());
  EXPECT_NE(pages, nullptr);
  EXPECT_EQ(pages, dynamic_cast<OggStreamStateWrapper*>(encoder.packetSink()));
  EXPECT_FALSE(encoder.setupCompletedEvent().isSet());
  EXPECT_FALSE(encoder.encodingFinishedEvent().isSet());
}

// The input format decides what is still unset, and whether a resampler is made.
TEST_F(VorbisEncoderTest, InputFormatFillsTheUnsetOutputAndMakesTheConverter) {
  struct Case {
    int32_t outChannels, outRate, inChannels, inRate;
    int32_t channels, rate;
    bool resampler;
    int64_t buffer;
  };
  const Case cases[] = {{0, 0, 2, 44100, 2, 44100, false, 0},
                        {2, 22050, 2, 48000, 2, 22050, true, 48000 * 2 * 40},
                        {1, 0, 2, 44100, 1, 44100, true, 44100 * 2 * 40},
                        {0, 8000, 1, 11025, 1, 8000, true, 11025 * 1 * 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.inChannels) + "/" + std::to_string(c.inRate));
    VorbisEncoder encoder(&m_context);
    encoder.setChannels(c.outChannels);
    encoder.setSampleRate(c.outRate);
    encoder.setGain(0.5f);
    encoder.setInputFormat(c.inChannels, c.inRate);
    EXPECT_EQ(encoder.channels(), c.channels);
    EXPECT_EQ(encoder.sampleRate(), c.rate);
    EXPECT_EQ(encoder.timeDenominator(), c.rate);
    ASSERT_NE(encoder.converter(), nullptr);
    EXPECT_EQ(encoder.converter()->hasResampler(), c.resampler);
    EXPECT_EQ(encoder.converter()->bufferSize(), c.buffer);
    EXPECT_EQ(encoder.converter()->gain(), 0.5f);
    // Without a policy of its own the encoder passes every block through.
    EXPECT_NE(dynamic_cast<AudioPassThrough*>(encoder.gapPolicy()), nullptr);
  }
}

TEST_F(VorbisEncoderTest, ASetPolicyIsKeptAndNullIsIgnored) {
  VorbisEncoder encoder(&m_context);
  encoder.setGapPolicy(std::make_unique<AudioGapFiller>());
  encoder.setGapPolicy(nullptr);
  encoder.setInputFormat(2, 44100);
  EXPECT_NE(dynamic_cast<AudioGapFiller*>(encoder.gapPolicy()), nullptr);
  encoder.setGapPolicy(std::make_unique<AudioPassThrough>());
  EXPECT_NE(dynamic_cast<AudioPassThrough*>(encoder.gapPolicy()), nullptr);
}

TEST_F(VorbisEncoderTest, WritesHeadersAndCommentsThenTheWholeToneEndingInAnEndOfStreamPage) {
  VorbisEncoder encoder(&m_context);
  SetBitrate(encoder, 64000);
  Decoded decoded;
  EncodeTone(encoder, m_tone, 2, 44100, &decoded);
  EXPECT_EQ(decoded.channels, 2);
  EXPECT_EQ(decoded.rate, 44100);
  EXPECT_EQ(decoded.comments,
            (std::vector<std::string>{"Channels=2", "Sample Rate=44100 Hz", "Audio bitrate=62 Kb/s"}));
  EXPECT_NEAR(static_cast<double>(decoded.frames()), 3 * 44100, 2);
  EXPECT_NEAR(decoded.peak(0, decoded.frames()), 12000.0 / 32768, 0.05);
  for (int crossings : decoded.zeroCrossings()) EXPECT_NEAR(crossings, 2640, 10);
}

// A renderer may end its stream in any of these ways; each must give the input
// once, no more and no less, and a proper end.
TEST_F(VorbisEncoderTest, EveryWayOfEndingKeepsTheInputLengthAndEndsTheStream) {
  using Ending = TestRenderer::Ending;
  for (Ending ending : {Ending::kFlagLastBlock, Ending::kRepeatLastBlock, Ending::kEmptyEndSample, Ending::kEndOnly}) {
    SCOPED_TRACE(static_cast<int>(ending));
    VorbisEncoder encoder(&m_context);
    SetBitrate(encoder, 128000);
    Decoded decoded;
    EncodeAndDecode(
        encoder, 2, 44100,
        [&](TestRenderer& r) {
          r.render(m_tone, kBlock, 0, ending == Ending::kFlagLastBlock);
          r.stop(ending);
        },
        &decoded);
    EXPECT_NEAR(static_cast<double>(decoded.frames()), 3 * 44100, 2);
    // The last tenth of a second is the tone's own end, not a repeat of it.
    EXPECT_GT(decoded.peak(decoded.frames() - 2000, decoded.frames()), 0.2f);
  }
}

TEST_F(VorbisEncoderTest, ConvertsToTheOutputRateAndChannels) {
  struct Case {
    int32_t inChannels, inRate, outChannels, outRate, bitrate;
  };
  const Case cases[] = {{2, 44100, 0, 0, 128000},
                        {2, 44100, 1, 22050, 32000},
                        {1, 22050, 2, 44100, 96000},
                        {2, 48000, 2, 22050, 32000},
                        {2, 44100, 1, 8000, 8000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.inChannels) + "/" + std::to_string(c.inRate) + " -> " +
                 std::to_string(c.outChannels) + "/" + std::to_string(c.outRate));
    VorbisEncoder encoder(&m_context);
    encoder.setChannels(c.outChannels);
    encoder.setSampleRate(c.outRate);
    SetBitrate(encoder, c.bitrate);
    Decoded decoded;
    EncodeTone(encoder, Tone(c.inChannels, c.inRate, 3 * c.inRate, 440.0, 12000), c.inChannels, c.inRate, &decoded);
    const int32_t channels = c.outChannels ? c.outChannels : c.inChannels;
    const int32_t rate = c.outRate ? c.outRate : c.inRate;
    EXPECT_EQ(decoded.channels, channels);
    EXPECT_EQ(decoded.rate, rate);
    EXPECT_NEAR(static_cast<double>(decoded.frames()), 3.0 * rate, 2);
    // Still 440 Hz, at the input's level, on every channel.
    for (int crossings : decoded.zeroCrossings()) EXPECT_NEAR(crossings, 2640, 15);
    EXPECT_NEAR(decoded.peak(0, decoded.frames()), 12000.0 / 32768, 0.06);
  }
}

TEST_F(VorbisEncoderTest, GainScalesTheLevelAndLoudSamplesAreLimited) {
  const std::vector<uint8_t> tone = Tone(2, 44100, 44100, 440.0, 8000);
  struct Case {
    float gain;
    float peak;
    float tolerance;
  };
  // At 8x the tone would peak at 1.95; limited to 1.0 it only overshoots a
  // little where the lossy coding smooths its flattened tops.
  for (const Case c : {Case{0.5f, 0.122f, 0.03f}, Case{2.0f, 0.488f, 0.06f}, Case{8.0f, 1.0f, 0.15f}}) {
    SCOPED_TRACE(c.gain);
    VorbisEncoder encoder(&m_context);
    SetBitrate(encoder, 128000);
    encoder.setGain(c.gain);
    Decoded decoded;
    EncodeTone(encoder, tone, 2, 44100, &decoded);
    EXPECT_NEAR(decoded.peak(0, decoded.frames()), c.peak, c.tolerance);
  }
}

// A block too short to give even one output frame must not be taken for the
// end of the input: everything after it is still encoded.
TEST_F(VorbisEncoderTest, ABlockThatConvertsToNothingDoesNotEndTheStream) {
  VorbisEncoder encoder(&m_context);
  encoder.setChannels(1);
  encoder.setSampleRate(8000);
  SetBitrate(encoder, 8000);
  const std::vector<uint8_t> second = Tone(2, 44100, 44100, 440.0, 12000);
  Decoded decoded;
  EncodeAndDecode(
      encoder, 2, 44100,
      [&](TestRenderer& r) {
        r.render(second, kBlock);
        r.renderBytes(second.data(), 12, 1000, 1000);  // three frames
        r.renderBytes(second.data(), 12, 1000, 1000);
        r.renderBytes(second.data(), 2, 1000, 1000);  // not even one frame
        r.render(second, kBlock, 0, true);
        r.stop(TestRenderer::Ending::kFlagLastBlock);
      },
      &decoded);
  EXPECT_NEAR(static_cast<double>(decoded.frames()), 2 * 8000, 2);
  EXPECT_GT(decoded.peak(decoded.frames() - 800, decoded.frames()), 0.2f);
}

// Bit rates the managed encoder refuses for the output format still give a
// finished, decodable stream, and the settings keep what was set.
TEST_F(VorbisEncoderTest, ARefusedBitRateFallsBackAndStillFinishesTheStream) {
  struct Case {
    int32_t channels, rate, bitrate;
  };
  for (const Case c : {Case{2, 44100, 8000}, Case{1, 8000, 196000}, Case{1, 22050, 0}}) {
    SCOPED_TRACE(std::to_string(c.channels) + "/" + std::to_string(c.rate) + " at " + std::to_string(c.bitrate));
    VorbisEncoder encoder(&m_context);
    encoder.setChannels(c.channels);
    encoder.setSampleRate(c.rate);
    if (c.bitrate > 0) SetBitrate(encoder, c.bitrate);  // 0: the defaults, refused for 22050 Hz mono
    Decoded decoded;
    EncodeTone(encoder, m_tone, 2, 44100, &decoded);
    EXPECT_EQ(encoder.maxBitrate(), c.bitrate > 0 ? c.bitrate : 300000);
    EXPECT_EQ(decoded.rate, c.rate);
    EXPECT_NEAR(static_cast<double>(decoded.frames()), 3.0 * c.rate, 2);
  }
}

// No mode of the encoder takes 400 kHz: the stream ends without a page, the
// manager is let go, and every block is still released.
TEST_F(VorbisEncoderTest, AnOutputFormatNoModeAcceptsEndsTheStreamWithoutPages) {
  VorbisEncoder encoder(&m_context);
  encoder.setSampleRate(400000);
  std::vector<uint8_t> file = Encode(encoder, 2, 44100, [&](TestRenderer& r) {
    r.render(m_tone, kBlock, 0, true);
    r.stop(TestRenderer::Ending::kFlagLastBlock);
  });
  EXPECT_TRUE(encoder.status().failed());
  EXPECT_TRUE(encoder.setupCompletedEvent().isSet());
  EXPECT_EQ(encoder.pageSource()->headerPageCount(), 0);
  EXPECT_TRUE(file.empty());
}

TEST_F(VorbisEncoderTest, EndWithoutBeginReturnsAtOnceAndLeavesAClosedStream) {
  for (bool withFormat : {false, true}) {
    SCOPED_TRACE(withFormat);
    VorbisEncoder encoder(&m_context);
    if (withFormat) encoder.setInputFormat(2, 44100);
    auto ended = std::async(std::launch::async, [&] { encoder.end(); });
    ASSERT_EQ(ended.wait_for(std::chrono::milliseconds(kGenerousMs)), std::future_status::ready);
    EXPECT_TRUE(encoder.setupCompletedEvent().isSet());
    EXPECT_TRUE(encoder.encodingFinishedEvent().isSet());
    EXPECT_EQ(encoder.pageSource()->headerPageCount(), 0);
    EXPECT_EQ(encoder.pageSource()->popPage(), nullptr);
    EXPECT_TRUE(encoder.status().ok());

    // A begin or a block that comes after the end changes nothing, and the block
    // is released at once.
    encoder.begin();
    AudioSampleFactory factory(2, 44100);
    AudioSample* sample = factory.getSample(m_tone.data(), 4 * kBlock, true);
    sample->addRef();
    encoder.consume(sample);
    EXPECT_EQ(sample->refCount(), 0);
    encoder.end();
  }
}

// begin, then end with no block at all: an empty but complete stream.
TEST_F(VorbisEncoderTest, EndWithoutAnyBlockGivesAnEmptyCompleteStream) {
  VorbisEncoder encoder(&m_context);
  Decoded decoded;
  EncodeAndDecode(
      encoder, 2, 44100, [&](TestRenderer& r) { r.stop(TestRenderer::Ending::kEndOnly); }, &decoded);
  EXPECT_EQ(decoded.frames(), 0);
}

// A block handed to the encoder without a reference makes its release a usage
// error on the encoder thread: the stream ends there, properly, the process
// lives on, and later blocks are released unencoded.
TEST_F(VorbisEncoderTest, AUsageErrorOnTheEncoderThreadEndsTheStreamCleanly) {
  VorbisEncoder encoder(&m_context);
  SetBitrate(encoder, 128000);
  AudioSample stray(nullptr);
  stray.setData(m_tone.data(), kBlock * 4, true);
  stray.setTimes(1000000, 2000000);
  std::vector<uint8_t> file = Encode(encoder, 2, 44100, [&](TestRenderer& r) {
    r.renderBytes(m_tone.data(), kBlock * 4, 0, 100);
    encoder.consume(&stray);
    ASSERT_TRUE(encoder.encodingFinishedEvent().waitFor(kGenerousMs));
    r.render(m_tone, kBlock, 200);
    r.stop(TestRenderer::Ending::kEmptyEndSample);
  });
  EXPECT_TRUE(encoder.status().failed());
  EXPECT_NE(encoder.status().message().find("release"), std::string::npos) << encoder.status().message();
  Decoded decoded;
  CheckAndDecode(file, &decoded);
  EXPECT_NEAR(static_cast<double>(decoded.frames()), 2 * kBlock, 2);
}

// Half a second missing in the stamped times: the gap filler's silence goes in
// before the late block, and the tone continues after it.
TEST_F(VorbisEncoderTest, AGapPolicyPutsItsSilenceBeforeTheLateBlock) {
  VorbisEncoder encoder(&m_context);
  SetBitrate(encoder, 128000);
  encoder.setGapPolicy(std::make_unique<AudioGapFiller>());
  const std::vector<uint8_t> second = Tone(2, 44100, 44100, 440.0, 12000);
  std::vector<uint8_t> file = Encode(encoder, 2, 44100, [&](TestRenderer& r) {
    r.render(second, kBlock);
    r.render(second, kBlock, 500, true);
    r.stop(TestRenderer::Ending::kFlagLastBlock);
  });
  Decoded decoded;
  CheckAndDecode(file, &decoded);
  EXPECT_NEAR(static_cast<double>(decoded.frames()), 2.5 * 44100, 2);
  EXPECT_GT(decoded.peak(0, 44100), 0.3f);
  EXPECT_LT(decoded.peak(46000, 64000), 0.01f);
  EXPECT_GT(decoded.peak(67000, 70000), 0.3f);
  EXPECT_GT(decoded.peak(decoded.frames() - 2000, decoded.frames()), 0.3f);
}

// Two profiles on one renderer, many small blocks: each encoder thread releases
// every block, the renderer never waits for ever, and both streams are whole.
TEST_F(VorbisEncoderTest, TwoEncodersOnOneRendererEachEncodeEveryBlock) {
  VorbisEncoder first(&m_context, "First");
  VorbisEncoder second(&m_context, "Second");
  SetBitrate(first, 128000);
  second.setChannels(1);
  second.setSampleRate(22050);
  SetBitrate(second, 32000);
  std::vector<std::vector<uint8_t>> files = EncodeAll({&first, &second}, 2, 44100, [&](TestRenderer& r) {
    r.render(m_tone, 441);
    r.stop(TestRenderer::Ending::kEmptyEndSample);
  });
  Decoded a;
  Decoded b;
  CheckAndDecode(files[0], &a);
  CheckAndDecode(files[1], &b);
  EXPECT_NEAR(static_cast<double>(a.frames()), 3 * 44100, 2);
  EXPECT_NEAR(static_cast<double>(b.frames()), 3 * 22050, 2);
}

namespace {

// A video stream of 25 frames per second, one page per frame, all ready before
// the manager starts.
class FakeVideo : public StreamProvider {
 public:
  explicit FakeVideo(int frames) : m_ogg(1, "video") {
    std::vector<unsigned char> bytes(100, 1);
    ogg_packet packet{};
    packet.packet = bytes.data();
    packet.bytes = static_cast<long>(bytes.size());
    packet.b_o_s = 1;
    EXPECT_TRUE(m_ogg.headerPacketIn(&packet).ok());
    m_ogg.setFlushThreshold(1);
    for (int i = 0; i < frames; ++i) {
      packet.b_o_s = 0;
      packet.e_o_s = i + 1 == frames;
      packet.granulepos = i + 1;
      packet.packetno = i + 1;
      EXPECT_TRUE(m_ogg.packetIn(&packet, 1, true).ok());
    }
    m_setup.set();
  }
  bool isVideo() const override { return true; }
  std::int32_t kindCode() const override { return 128; }
  std::int64_t timeNumerator() const override { return 1000; }
  std::int64_t timeDenominator() const override { return 25; }
  OggPageSource* pageSource() override { return &m_ogg; }
  OggPacketSink* packetSink() override { return &m_ogg; }
  aeEvent& setupCompletedEvent() override { return m_setup; }

 private:
  OggStreamStateWrapper m_ogg;
  aeEvent m_setup;
};

}  // namespace

// The stream manager orders pages by the times the providers' scales give: the
// Vorbis pages, counted in samples at the output rate, must fall into place
// among 25 fps video pages, within about a Vorbis block.
TEST_F(VorbisEncoderTest, PagesInterleaveWithVideoByTime) {
  VorbisEncoder encoder(&m_context);
  encoder.setSampleRate(22050);
  SetBitrate(encoder, 40000);
  FakeVideo video(75);
  aeFileOutputStream out(m_dir.file("av.ogg"));
  {
    aeStreamManager manager;
    manager.addStream(&encoder);
    manager.addStream(&video);
    manager.addOutputStream(&out);
    manager.start();
    TestRenderer renderer(2, 44100);
    renderer.addConsumer(&encoder);
    renderer.start();
    renderer.render(m_tone, kBlock, 0, true);
    renderer.stop(TestRenderer::Ending::kFlagLastBlock);
    manager.join();
  }
  std::vector<TestOggPage> pages;
  ASSERT_EQ(ParseOggPages(ReadFileBytes(out.path()), &pages), "");
  // Start time of every data page from the granules of the page before it in
  // its own stream.
  double audioStart = 0;
  double videoStart = 0;
  double latest = 0;
  int videoPages = 0;
  bool audioEnded = false;
  for (const TestOggPage& page : pages) {
    if (page.granule <= 0) continue;  // header pages
    const double start = page.serial == 0 ? audioStart : videoStart;
    EXPECT_GE(start, latest - 100.0) << "page at " << page.offset;
    latest = std::max(latest, start);
    if (page.serial == 0) {
      audioStart = page.granule * 1000.0 / 22050;
      audioEnded = page.eos;
    } else {
      videoStart = page.granule * 40.0;
      ++videoPages;
    }
  }
  EXPECT_TRUE(audioEnded);
  EXPECT_EQ(videoPages, 75);
  EXPECT_NEAR(audioStart, 3000.0, 5.0);
}
