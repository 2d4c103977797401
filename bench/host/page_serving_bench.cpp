// Serving each page file from the compiled-in table, against Brotli
// decompression alone of the same stored bytes into a buffer of the known
// size. Prints the ratio of each pair at the end.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <cstdio>
#include <map>
#include <string>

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

// Collects the mean time of each run to print the pairs' ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nserving / decompression alone:\n");
    for (const auto& [name, time] : times_) {
      if (!name.starts_with("serve/")) continue;
      auto base = times_.find("brotli_alone/" + name.substr(6));
      if (base != times_.end())
        std::printf("  %-40s %.3f\n", name.c_str() + 6, time / base->second);
    }
  }

 private:
  std::map<std::string, double> times_;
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
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
