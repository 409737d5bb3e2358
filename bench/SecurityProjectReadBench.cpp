// Loading a security project file with many hosts: the whole load (parse and read) and
// the reading of the parsed document alone, for 10k and 100k code-base hosts. Reading
// walks each host section once, so ten times the hosts should take about ten times as
// long; the complexity line Google Benchmark prints for each family says so.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DFW_BUILD_BENCH=ON -DFW_BUILD_TESTS=OFF
//   cmake --build build/bench -j4 --target security_project_read_bench
//   build/bench/bench/security_project_read_bench
//
// The files live in the directory given as FW_BENCH_DIR (default /var/tmp) and are
// removed afterwards.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "security/SecurityProjectFile.h"
#include "xml/XmlTreeDocument.h"

namespace {

std::string BenchDir() {
  const char* dir = std::getenv("FW_BENCH_DIR");  // NOLINT(concurrency-mt-unsafe): nothing here sets the environment
  return dir ? dir : "/var/tmp";
}

// A project with `hosts` code-base hosts, every third with a date, and one document base.
class ProjectFile {
 public:
  explicit ProjectFile(int hosts)
      : m_path(BenchDir() + "/fw-project-" + std::to_string(::getpid()) + "-" + std::to_string(hosts) + ".xml") {
    SecurityForm form;
    form.codebase.reserve(static_cast<size_t>(hosts));
    for (int i = 0; i < hosts; ++i) {
      form.codebase.push_back({"h" + std::to_string(i) + ".example.com", i % 3 == 0 ? "05/03/2030" : ""});
    }
    form.documentBase = {{"blog.example.org", ""}};
    m_ok = static_cast<bool>(SecurityProjectFile::save(wxString::FromUTF8(m_path), form));
  }
  ~ProjectFile() { std::remove(m_path.c_str()); }
  ProjectFile(const ProjectFile&) = delete;
  ProjectFile& operator=(const ProjectFile&) = delete;

  bool ok() const { return m_ok; }
  wxString path() const { return wxString::FromUTF8(m_path); }

 private:
  std::string m_path;
  bool m_ok = false;
};

bool AllRead(benchmark::State& state, const SecurityProjectFile::Loaded& loaded) {
  if (loaded.result == SecurityProjectFile::Result::kLoaded &&
      loaded.codebase.size() == static_cast<size_t>(state.range(0))) {
    return true;
  }
  state.SkipWithError("the project did not load whole");
  return false;
}

void BM_LoadProject(benchmark::State& state) {
  const ProjectFile file(static_cast<int>(state.range(0)));
  if (!file.ok()) {
    state.SkipWithError("the project could not be written");
    return;
  }
  for (auto _ : state) {
    const SecurityProjectFile::Loaded loaded = SecurityProjectFile::load(file.path());
    if (!AllRead(state, loaded)) return;
    benchmark::DoNotOptimize(loaded.codebase.data());
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReadParsedProject(benchmark::State& state) {
  const ProjectFile file(static_cast<int>(state.range(0)));
  XmlTreeDocument document;
  wxString errors;
  if (!file.ok() || !document.LoadIntactFile(file.path(), &errors)) {
    state.SkipWithError("the project could not be written or parsed");
    return;
  }
  for (auto _ : state) {
    const SecurityProjectFile::Loaded loaded = SecurityProjectFile::fromXml(document);
    if (!AllRead(state, loaded)) return;
    benchmark::DoNotOptimize(loaded.codebase.data());
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_LoadProject)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadParsedProject)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

int main(int argc, char** argv) {
  wxInitializer toolkit(argc, argv);
  if (!toolkit.IsOk()) {
    std::fprintf(stderr, "wxBase could not start\n");
    return 2;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
