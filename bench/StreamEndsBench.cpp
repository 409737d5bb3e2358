// What opening a source costs, on sources of two hours, in time and in bytes
// read: opening alone (the demuxer reads the header and the first packets), as
// each stream's branch opens it, against opening and measuring the streams'
// ends, as the probe does, for every way the ends are found (an index of every
// sample, each stream's last page, the tail read from any byte, the tail read
// from the last key frame its index lists) and for files where the little of
// the tail that is read finds nothing (a Matroska file written without its
// index, an FLV file: their ends stay unknown). The sources are a one-minute
// clip joined to itself 120 times without re-encoding, so their stamps run on
// for two hours.
//
//   cmake --preset bench && cmake --build --preset bench -j4 --target stream_ends_bench
//   build/bench/bench/stream_ends_bench
//
// The files live in the directory given as FW_BENCH_DIR (default /var/tmp) and
// are removed afterwards; making them takes a minute.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/decoding/AvInput.h"
#include "platform/decoding/StreamEnds.h"

namespace {

std::string BenchDir() {
  const char* dir = std::getenv("FW_BENCH_DIR");  // NOLINT(concurrency-mt-unsafe): nothing here sets the environment
  return dir ? dir : "/var/tmp";
}

// Two hours of `extension`, made once for the run.
class TwoHours {
 public:
  // piped: written as to a pipe, where a Matroska writer leaves out its index.
  TwoHours(const std::string& name, const std::string& extension, const std::string& codecs, bool piped = false)
      : m_prefix(BenchDir() + "/fw-ends-" + std::to_string(::getpid()) + "-" + name),
        m_path(m_prefix + "." + extension) {
    const std::string clip = m_prefix + "-clip." + extension;
    const std::string list = m_prefix + ".txt";
    std::ofstream(list) << [&] {
      std::string lines;
      for (int i = 0; i < 120; ++i) lines += "file '" + clip + "'\n";
      return lines;
    }();
    const std::string make =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=60 "
        "-f lavfi -i sine=duration=60 " +
        codecs + " '" + clip +
        "' && ffmpeg -nostdin -v error -y "
        "-f concat -safe 0 -i '" +
        list + "' -c copy " + (piped ? "-f matroska - > '" : "'") + m_path + "'";
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the sources are made on the one thread the benchmarks run on
    if (std::system(make.c_str()) != 0) std::fprintf(stderr, "could not make %s\n", m_path.c_str());
    std::remove(clip.c_str());
    std::remove(list.c_str());
  }
  ~TwoHours() { std::remove(m_path.c_str()); }
  const std::string& path() const { return m_path; }

 private:
  std::string m_prefix;
  std::string m_path;
};

const TwoHours& Source(int kind) {
  static const TwoHours mkv("mkv", "mkv", "-c:v mpeg4 -c:a libvorbis");
  static const TwoHours unindexed("unindexed", "mkv", "-c:v mpeg4 -c:a libvorbis", true);
  static const TwoHours ts("ts", "ts", "-c:v mpeg2video -c:a mp2");
  static const TwoHours mp4("mp4", "mp4", "-c:v mpeg4 -c:a aac");
  static const TwoHours avi("avi", "avi", "-c:v mpeg4 -c:a libmp3lame");
  static const TwoHours ogg("ogg", "ogg", "-c:v libtheora -c:a libvorbis");
  static const TwoHours flv("flv", "flv", "-c:v flv -c:a libmp3lame -ar 44100");
  static const TwoHours mpg("mpg", "mpg", "-c:v mpeg2video -c:a mp2 -f mpeg");
  switch (kind) {
    case 0: return mkv;
    case 1: return unindexed;
    case 2: return ts;
    case 3: return mp4;
    case 4: return avi;
    case 5: return ogg;
    case 6: return flv;
    default: return mpg;
  }
}

const char* const kNames[] = {"Matroska, from the last key frame its cues list",
                              "Matroska without cues, stopped by the budget",
                              "MPEG-TS, tail from any byte",
                              "MP4, its index",
                              "AVI, from the last key frame its index lists",
                              "Ogg, last pages",
                              "FLV, stopped by the budget",
                              "MPEG-PS, tail from any byte"};

int64_t BytesRead(const dsl::AvInput& input) {
  return input.context() && input.context()->pb ? input.context()->pb->bytes_read : 0;
}

void Open(benchmark::State& state) {
  const std::string& path = Source(static_cast<int>(state.range(0))).path();
  state.SetLabel(kNames[state.range(0)]);
  int64_t bytes = 0;
  for (auto _ : state) {
    dsl::AvInput input;
    benchmark::DoNotOptimize(input.open(path));
    bytes = BytesRead(input);
  }
  state.counters["bytes_read"] = static_cast<double>(bytes);
}

void OpenAndMeasureEnds(benchmark::State& state) {
  const std::string& path = Source(static_cast<int>(state.range(0))).path();
  state.SetLabel(kNames[state.range(0)]);
  double end = 0.0;
  int64_t bytes = 0;
  for (auto _ : state) {
    dsl::AvInput input;
    benchmark::DoNotOptimize(input.open(path));
    dsl::StreamEnds::Measure(input);
    for (const dsl::StreamInfo& info : input.streams()) end = std::max(end, info.endSeconds);
    bytes = BytesRead(input);
  }
  state.counters["measured_seconds"] = end;
  state.counters["bytes_read"] = static_cast<double>(bytes);
}

BENCHMARK(Open)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenAndMeasureEnds)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
