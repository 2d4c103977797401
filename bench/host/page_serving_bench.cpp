// Serving each page file from the compiled-in table, against Brotli
// decompression alone of the same stored bytes into a buffer of the known
// size. Prints the ratio of each pair at the end and one result line per file.
// BENCH_QUICK=1 runs each benchmark once, briefly.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../bench_result.h"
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

// The script and the style sheet carry a build hash in their names; their
// figures go by kind so that runs of different builds line up.
std::string figure_name(const std::string& path) {
  if (path.starts_with("/assets/") && path.ends_with(".js")) return "page serving: script";
  if (path.starts_with("/assets/") && path.ends_with(".css")) return "page serving: style sheet";
  return "page serving: " + path.substr(1);
}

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
  char min_time[] = "--benchmark_min_time=0.01";
  if (bench::quick_mode()) {
    args.insert(args.begin() + 1, min_time);
  } else {
    args.insert(args.begin() + 1, {repetitions, interleave, aggregates});
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  bench::TimeKeeper times;
  benchmark::RunSpecifiedBenchmarks(&times);
  benchmark::Shutdown();

  // CPU time is the steadier figure on a shared machine.
  std::printf("\nserving / decompression alone      cpu     real\n");
  for (const PageFileEntry& e : table().entries()) {
    std::string serve = "serve" + std::string(e.path), alone = "brotli_alone" + std::string(e.path);
    std::printf("  %-30s %6.3f   %6.3f\n", std::string(e.path).c_str(),
                times.cpu(serve) / times.cpu(alone), times.real(serve) / times.real(alone));
  }
  for (const PageFileEntry& e : table().entries()) {
    std::string path(e.path);
    bench::print_result(figure_name(path), times.cpu("serve" + path),
                        times.cpu("brotli_alone" + path), 1.10);
  }
}
