// One 640x480 video profile: frames per second through the Theora encoder
// wrapper (samples in through a sample factory and the video distributor, as
// the renderer delivers them; pages out through its page source, read on a
// thread of their own as the stream manager reads them) against the codec
// alone on the same frames with the same settings. The ratio is the share of
// the codec's speed the pipeline keeps.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DFW_BUILD_BENCH=ON -DFW_BUILD_TESTS=OFF
//   cmake --build build/bench -j8 && build/bench/bench/theora_pipeline_bench

#include <benchmark/benchmark.h>
#include <theora/theora.h>
#include <theora/theoraenc.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/encoders/TheoraEncoder.h"
#include "engine/ogg/OggPageRecord.h"
#include "engine/ogg/OggPageSource.h"
#include "engine/runtime/aeEngineContext.h"
#include "engine/samples/VideoSample.h"
#include "engine/samples/VideoSampleDistributor.h"
#include "engine/samples/VideoSampleFactory.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 50;
// 400000 × 100 ns = 40 ms per frame, which is 1/25 s.
constexpr int64_t kFrameTime = 400000;  // 25 frames per second, 100-ns units

using Frame = std::array<std::vector<uint8_t>, 3>;

// Moving gradients with a little noise: enough detail and motion for the
// codec to work as on real video.
const std::vector<Frame>& Frames() {
  // The frames are built once on first use, and both benchmarks call this before their timed
  // loops, so neither pays for making them.
  static const std::vector<Frame> frames = [] {
    std::vector<Frame> made(kFrames);
    // A fixed seed makes every run and both benchmarks encode identical frames.
    uint32_t noise = 12345;
    for (int i = 0; i < kFrames; ++i) {
      Frame& frame = made[static_cast<size_t>(i)];
      // The planes are 4:2:0: Y is 640 × 480 = 307200 bytes, and U and V are each a quarter of
      // that, 76800 bytes.
      frame[0].resize(static_cast<size_t>(kWidth) * kHeight);
      frame[1].resize(frame[0].size() / 4);
      frame[2].resize(frame[0].size() / 4);
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          noise = noise * 1664525u + 1013904223u;
          // Luma is 16 + (0..199) + (noise >> 29, 0..7), so it stays within 16..222. For example,
          // x=3, y=1, i=0 gives 16 + (3^1)%200 = 18 plus the noise.
          frame[0][static_cast<size_t>(y) * kWidth + x] =
              static_cast<uint8_t>(16 + ((x + 2 * i) ^ (y + i)) % 200 + (noise >> 29));
        }
      for (int y = 0; y < kHeight / 2; ++y)
        for (int x = 0; x < kWidth / 2; ++x) {
          // Chroma stays within 64..191. U shifts with x and V with y, and both shift with the
          // frame index, so colour also moves between frames.
          frame[1][static_cast<size_t>(y) * (kWidth / 2) + x] = static_cast<uint8_t>(64 + (x + i) % 128);
          frame[2][static_cast<size_t>(y) * (kWidth / 2) + x] = static_cast<uint8_t>(64 + (y + i) % 128);
        }
    }
    return made;
  }();
  return frames;
}

// No timing is paused here, so each iteration's cost includes building the wrapper, factory and
// distributor as well as encoding.
void Pipeline(benchmark::State& state) {
  const std::vector<Frame>& frames = Frames();
  aeEngineContext context;
  int64_t bytes = 0;
  for (auto _ : state) {
    TheoraEncoder encoder(&context, "bench");
    VideoSampleFactory factory(kWidth, kHeight, VideoSample::kLayoutPlanar420);
    VideoSampleDistributor distributor(&context);
    distributor.addConsumer(&encoder);
    // The page source may only be read after the encoder signals that setup is complete. The
    // thread counts the header pages first, then pops pages until an end-of-stream page or an
    // empty pop.
    std::thread reader([&] {
      encoder.setupCompletedEvent().wait();
      OggPageSource* source = encoder.pageSource();
      // bytes accumulates over all iterations. The main thread reads it only after the reader
      // thread has been joined.
      for (int i = 0; i < source->headerPageCount(); ++i) bytes += static_cast<int64_t>(source->headerPage(i).size());
      while (std::unique_ptr<OggPageRecord> page = source->popPage()) {
        bytes += static_cast<int64_t>(page->size());
        if (page->isEos()) break;
      }
    });
    // The format is announced before start, and start comes before any sample, mirroring the order
    // in which the renderer delivers them.
    distributor.broadcastFormat(kWidth, kHeight, 25.0, 0, 0, 0, 0);
    distributor.broadcastStart();
    for (int i = 0; i < kFrames; ++i) {
      const Frame& frame = frames[static_cast<size_t>(i)];
      const uint8_t* planes[4] = {frame[0].data(), frame[1].data(), frame[2].data(), nullptr};
      VideoSample* sample = factory.getSample(planes, true);
      // Frame 3, for example, spans 1200000 to 1600000, which is 120 to 160 ms.
      sample->setTimes(i * kFrameTime, (i + 1) * kFrameTime);
      // Only frame 49 carries the last flag, which lets the encoder finish the stream and emit its
      // end-of-stream page.
      sample->setLast(i + 1 == kFrames);
      distributor.deliver(sample);
      // Waiting for release keeps a single sample in flight, so each frame is handed over only
      // after the consumer is done with the previous one.
      sample->waitReleased();
    }
    distributor.broadcastEnd();
    // The join must come before the status check. The reader ends only on the end-of-stream page,
    // so reaching this point means the stream was read to the end.
    reader.join();
    if (!encoder.status().ok()) state.SkipWithError(encoder.status().message().c_str());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  // Dividing by iterations gives one stream's average size, comparable with CodecAlone's counter.
  state.counters["bytes_per_stream"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}

void CodecAlone(benchmark::State& state) {
  const std::vector<Frame>& frames = Frames();
  // The settings the wrapper gives this profile, read from the wrapper itself
  // so the two sides cannot drift apart.
  aeEngineContext context;
  // This wrapper never receives samples. It exists only so that, once given the input format, it
  // can supply the settings copied into theora_info below.
  TheoraEncoder settings(&context, "bench");
  settings.setInputFormat(kWidth, kHeight, 25.0, 0, 0, 0, 0);
  int64_t bytes = 0;
  for (auto _ : state) {
    theora_info info;
    theora_info_init(&info);
    // Frame and picture sizes are equal, so nothing is cropped.
    info.width = info.frame_width = static_cast<uint32_t>(settings.width());
    info.height = info.frame_height = static_cast<uint32_t>(settings.height());
    info.fps_numerator = static_cast<uint32_t>(settings.encodedFpsNumerator());
    info.fps_denominator = TheoraEncoder::kFpsDenominator;
    info.colorspace = OC_CS_UNSPECIFIED;
    info.pixelformat = OC_PF_420;
    info.target_bitrate = settings.bitrate();
    info.keyframe_data_target_bitrate = settings.keyframeDataTargetBitrate();
    info.quality = settings.quality();
    info.dropframes_p = settings.dropFrames();
    info.quick_p = settings.quickEncode();
    info.keyframe_auto_p = settings.autoKeyframes();
    info.keyframe_frequency = settings.keyframeFrequency();
    info.keyframe_frequency_force = settings.keyframeFrequencyForce();
    info.keyframe_auto_threshold = settings.keyframeAutoThreshold();
    info.keyframe_mindistance = settings.keyframeMinDistance();
    info.noise_sensitivity = settings.noiseSensitivity();
    info.sharpness = settings.sharpness();
    theora_state encoder;
    if (theora_encode_init(&encoder, &info) != 0) {
      state.SkipWithError("theora_encode_init failed");
      break;
    }
    int flags = TH_RATECTL_CAP_OVERFLOW;
    theora_control(&encoder, TH_ENCCTL_SET_RATE_FLAGS, &flags, sizeof flags);
    ogg_packet packet;
    // Three header packets are counted: the info header, the comment header and the tables. Their
    // bytes are added just as the pipeline counts its header pages.
    theora_encode_header(&encoder, &packet);
    bytes += packet.bytes;
    theora_comment comment;
    theora_comment_init(&comment);
    theora_encode_comment(&comment, &packet);
    bytes += packet.bytes;
    // The comment packet's buffer belongs to the caller under this libtheora API, unlike the other
    // packets.
    std::free(packet.packet);
    theora_comment_clear(&comment);
    theora_encode_tables(&encoder, &packet);
    bytes += packet.bytes;
    for (int i = 0; i < kFrames; ++i) {
      // yuv_buffer takes non-const plane pointers, which is why the const frames are cast here.
      Frame& frame = const_cast<Frame&>(frames[static_cast<size_t>(i)]);
      yuv_buffer yuv;
      yuv.y_width = kWidth;
      yuv.y_height = kHeight;
      yuv.y_stride = kWidth;
      yuv.uv_width = kWidth / 2;
      yuv.uv_height = kHeight / 2;
      yuv.uv_stride = kWidth / 2;
      yuv.y = frame[0].data();
      yuv.u = frame[1].data();
      yuv.v = frame[2].data();
      // Every packet is drained after each frame. On the last frame the second argument is 1,
      // which marks the final packet as end of stream.
      theora_encode_YUVin(&encoder, &yuv);
      while (theora_encode_packetout(&encoder, i + 1 == kFrames, &packet) > 0) bytes += packet.bytes;
    }
    // The encoder state and the info are released every iteration, so each iteration encodes a
    // fresh stream just as the pipeline does.
    theora_clear(&encoder);
    theora_info_clear(&info);
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.counters["bytes_per_stream"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}

// MinTime(3.0) lets iterations repeat until at least three seconds have passed. Real time is used
// because the pipeline works on several threads.
BENCHMARK(Pipeline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(CodecAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Notes each benchmark's frames per second while printing as usual.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  // Frames per second are kept by function name. A median aggregate wins whenever repetitions
  // produce one, and fromMedian stops later single runs from overwriting it. std::map's operator[]
  // yields false for names not seen yet.
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the median stands for the benchmark.
    for (const Run& run : runs) {
      const auto rate = run.counters.find("items_per_second");
      if (rate == run.counters.end()) continue;
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        framesPerSecond[name] = rate->second.value;
        fromMedian[name] = true;
      } else if (run.run_type == Run::RT_Iteration && !fromMedian[name]) {
        framesPerSecond[name] = rate->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> framesPerSecond;
  std::map<std::string, bool> fromMedian;
};

}  // namespace

// A custom main is needed so the benchmarks run through RateReporter and the ratio can be printed
// afterwards.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto pipeline = reporter.framesPerSecond.find("Pipeline");
  const auto alone = reporter.framesPerSecond.find("CodecAlone");
  // The ratio is printed only when both benchmarks ran, for instance not when a filter leaves one
  // out, and only when the codec rate is positive. For example, 120 and 150 frames per second give
  // 0.800.
  if (pipeline != reporter.framesPerSecond.end() && alone != reporter.framesPerSecond.end() && alone->second > 0) {
    std::printf("\n640x480 frames per second: pipeline %.1f, codec alone %.1f, ratio %.3f\n", pipeline->second,
                alone->second, pipeline->second / alone->second);
  }
  return 0;
}
