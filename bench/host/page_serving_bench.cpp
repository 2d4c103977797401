// Serving each page file from the compiled-in table, against Brotli
// decompression alone of the same stored bytes into a buffer of the known
// size. Prints the ratio of each pair at the end.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/page/page_file_table.h"
#include "core/page/page_serving.h"

namespace tessery {
namespace {

const PageFileTable& table() {
  static const PageFileTable t = compiled_page_files();
  return t;
}

void serve(benchmark::State& state, std::string path) {
  ProtocolRequest request{"GET", std::string(kPageOrigin) + path, {}, {}};
  for (auto _ : state) {
    ProtocolResponse response = answer_page_request(table(), request);
    benchmark::DoNotOptimize(response.body.data());
  }
}

void decompress_alone(benchmark::State& state, std::string path) {
  std::string_view compressed;
  for (const PageFileEntry& e : table().entries()) {
    if (e.path == path) compressed = e.compressed;
  }
  const std::size_t size = table().get(path)->size();
  for (auto _ : state) {
    std::string out(size, '\0');
    std::size_t out_size = size;
    BrotliDecoderDecompress(compressed.size(),
                            reinterpret_cast<const std::uint8_t*>(compressed.data()), &out_size,
                            reinterpret_cast<std::uint8_t*>(out.data()));
    benchmark::DoNotOptimize(out.data());
  }
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Collects the median of each benchmark's repetitions to print the pairs'
// ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
      auto& samples = times_[run.run_name.function_name];
      samples.first.push_back(run.GetAdjustedRealTime());
      samples.second.push_back(run.GetAdjustedCPUTime());
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // CPU time is the steadier figure on a shared machine.
    std::printf("\nserving / decompression alone      cpu     real\n");
    for (const auto& [name, time] : times_) {
      if (!name.starts_with("serve/")) continue;
      auto base = times_.find("brotli_alone/" + name.substr(6));
      if (base == times_.end()) continue;
      std::printf("  %-30s %6.3f   %6.3f\n", name.c_str() + 6,
                  median(time.second) / median(base->second.second),
                  median(time.first) / median(base->second.first));
    }
  }

 private:
  // Per benchmark: the real and the CPU time of each repetition.
  std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> times_;
};

}  // namespace
}  // namespace tessery

int main(int argc, char** argv) {
  using namespace tessery;
  for (const PageFileEntry& e : table().entries()) {
    std::string path(e.path);
    benchmark::RegisterBenchmark(("serve" + path).c_str(), serve, path);
    benchmark::RegisterBenchmark(("brotli_alone" + path).c_str(), decompress_alone, path);
  }
  // Repeated and interleaved by default, so both sides of a pair meet the
  // same load; the ratios use the medians.
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=7";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  char aggregates[] = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, {repetitions, interleave, aggregates});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
