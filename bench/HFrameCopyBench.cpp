// The finishing step of a job: copying each profile's temporary content file
// into the media file, against a plain `cp` of the same bytes.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DFW_BUILD_BENCH=ON -DFW_BUILD_TESTS=OFF
//   cmake --build build/bench -j && build/bench/bench/hframe_copy_bench [dir]
//
// The files live in the directory given as FW_BENCH_DIR (default /var/tmp).

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/container/HFrameAVContent.h"
#include "engine/encoders/AVContentEncoder.h"
#include "engine/ogg/aeAVSeekIndex.h"
#include "engine/streams/IOutputStream.h"
#include "engine/streams/aeFileOutputStream.h"

// Passed to posix_spawnp so the spawned cp gets this process's own environment.
extern char** environ;

namespace {

// Both benchmarks move exactly this much per iteration: 2^30 = 1073741824 bytes, which is 262144
// writes of 4096 bytes or 1024 writes of 1 MiB.
constexpr std::size_t kContentBytes = std::size_t{1} << 30;  // 1 GiB

std::string BenchDir() {
  const char* dir = std::getenv("FW_BENCH_DIR");  // NOLINT(concurrency-mt-unsafe): nothing here sets the environment
  return dir ? dir : "/var/tmp";
}

// Fills its content's temporary file with kContentBytes when started.
class FillingEncoder : public AVContentEncoder {
 public:
  std::string name() const override { return "bench"; }
  std::string typeName() const override { return "norvale-av"; }
  bool hasAudio() const override { return false; }
  std::int64_t audioMaxBitrate() const override { return 0; }
  int audioChannels() const override { return 0; }
  int audioSampleRate() const override { return 0; }
  bool hasVideo() const override { return false; }
  std::int64_t videoBitrate() const override { return 0; }
  int videoWidth() const override { return 0; }
  int videoHeight() const override { return 0; }
  std::int64_t videoFpsNumerator() const override { return 0; }
  std::string videoDescription() const override { return ""; }
  double sourceDurationSeconds() const override { return 0; }
  bool waitForSourceCompletion(std::int64_t) override { return true; }
  // startStreams writes through the stream stored here, so a stream must be added before the
  // content is started.
  void addOutputStream(IOutputStream* stream) override { m_out = stream; }
  aeAVSeekIndex& seekIndex() override { return m_index; }
  void startStreams() override {
    std::vector<char> page(4096, 'p');  // page-sized writes, as the stream manager makes them
    // The 1 GiB arrives as 262144 page writes, and each write's result is dropped.
    for (std::size_t done = 0; done < kContentBytes; done += page.size()) (void)m_out->write(page.data(), page.size());
    (void)m_out->close();
  }
  void stopStreams() override {}

 private:
  IOutputStream* m_out = nullptr;
  aeAVSeekIndex m_index;
};

// Only copyData and the closing of the target are timed. Building the content, filling its 1 GiB
// temporary file and opening the target all happen while timing is paused.
void BM_ContentCopyIntoMediaFile(benchmark::State& state) {
  const std::string target = BenchDir() + "/fw-bench-media.fwf";
  for (auto _ : state) {
    state.PauseTiming();
    FillingEncoder encoder;
    // The temporary file goes in the same directory as the target, so the copy reads and writes
    // the same disk that the cp side uses.
    HFrameAVContent content(&encoder, BenchDir());
    content.startStreams();
    aeFileOutputStream out(target);
    state.ResumeTiming();
    // Closing is timed as part of the copy, so bytes still buffered in the target count against
    // it.
    if (!content.copyData(out).ok() || !out.close().ok()) state.SkipWithError("copy failed");
  }
  ::unlink(target.c_str());
  // With Iterations(5), this reports 5 × 1 GiB = 5368709120 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kContentBytes));
}

void BM_PlainCp(benchmark::State& state) {
  const std::string source = BenchDir() + "/fw-bench-source";
  const std::string target = BenchDir() + "/fw-bench-copy";
  {
    // The source is written once, before any timing starts, and every iteration copies it again.
    aeFileOutputStream out(source);
    std::vector<char> block(1 << 20, 'p');
    for (std::size_t done = 0; done < kContentBytes; done += block.size()) (void)out.write(block.data(), block.size());
    (void)out.close();
  }
  for (auto _ : state) {
    pid_t pid;
    const char* argv[] = {"cp", source.c_str(), target.c_str(), nullptr};
    // posix_spawnp looks up cp on PATH. A non-zero return means cp never ran, so the loop stops
    // instead of timing nothing.
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("cannot start cp");
      break;
    }
    int status = 0;
    // Waiting for cp to exit makes each iteration's time cover the whole copy.
    waitpid(pid, &status, 0);
  }
  ::unlink(source.c_str());
  ::unlink(target.c_str());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kContentBytes));
}

}  // namespace

// Real time is used because the work happens in the file system and, for cp, in a child process,
// which the thread's CPU time would miss. Each of the five iterations copies a full GiB.
BENCHMARK(BM_ContentCopyIntoMediaFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PlainCp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_MAIN();
