// One permission decision for each of the page's ten commands, against a bare
// ordered-map lookup of the same keys. The decision should cost at most three
// times the bare lookup. BENCH_QUICK=1 runs each benchmark once, briefly.
#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench_result.h"
#include "core/permissions/capability.h"
#include "core/permissions/command_authority.h"
#include "core/permissions/permission_manifest.h"

namespace {

using namespace tessery;

// Every benchmark walks these ten keys once per iteration, so the items counted per iteration are
// ten commands.
constexpr std::array<std::string_view, 10> kPageCommands = {
    "plugin:fs|exists",
    "plugin:fs|read_text_file",
    "plugin:fs|mkdir",
    "plugin:fs|write_text_file",
    "plugin:opener|open_path",
    "plugin:opener|open_url",
    "plugin:window|set_always_on_top",
    "plugin:window|destroy",
    "plugin:event|listen",
    "plugin:event|unlisten",
};

const CommandAuthority& authority() {
  // Built on first use and kept for the whole process; each benchmark calls authority() before its
  // timed loop, so building the manifests and resolving the capability is never timed.
  static const std::unique_ptr<CommandAuthority> a = [] {
    ManifestMap manifests = build_permission_manifests();
    PermissionSet set = resolve_capability(manifests, app_capability()).value();
    return std::make_unique<CommandAuthority>(std::move(manifests), std::move(set));
  }();
  return *a;
}

void BM_BareLookup(benchmark::State& state) {
  // The same keys and grants as the authority holds, looked up without lock,
  // origin or label tests.
  const GrantTable& table = authority().permission_set().granted;
  // The baseline: only the find on the granted table, with nothing checked around it.
  for (auto _ : state) {
    for (std::string_view key : kPageCommands) {
      auto it = table.find(key);
      benchmark::DoNotOptimize(it);
    }
  }
  // Ten items per iteration, so per-item rates compare across the three benchmarks.
  state.SetItemsProcessed(state.iterations() * kPageCommands.size());
}
BENCHMARK(BM_BareLookup);

void BM_AuthorizeCommand(benchmark::State& state) {
  const CommandAuthority& a = authority();
  const RequestOrigin origin = RequestOrigin::local();
  // Every key is decided for the same two "main" labels and a local origin, so repeated iterations
  // do identical work.
  for (auto _ : state) {
    for (std::string_view key : kPageCommands) {
      auto grants = a.authorize_command(key, "main", "main", origin);
      // Keeps the decision alive so the call cannot be dropped as unused.
      benchmark::DoNotOptimize(grants);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPageCommands.size());
}
BENCHMARK(BM_AuthorizeCommand);

void BM_Authorize(benchmark::State& state) {
  const CommandAuthority& a = authority();
  const RequestOrigin origin = RequestOrigin::local();
  for (auto _ : state) {
    for (std::string_view key : kPageCommands) {
      auto decision = a.authorize(key, "main", "main", origin);
      benchmark::DoNotOptimize(decision);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPageCommands.size());
}
BENCHMARK(BM_Authorize);

}  // namespace

int main(int argc, char** argv) {
  // Defaults go in right after the program name, so flags given on the command line come later and
  // take precedence.
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=5";
  char aggregates[] = "--benchmark_report_aggregates_only=true";
  char min_time[] = "--benchmark_min_time=0.01";
  if (tessery::bench::quick_mode()) {
    // Quick mode keeps a single short run per benchmark; TimeKeeper then records that run instead
    // of a median.
    args.insert(args.begin() + 1, min_time);
  } else {
    args.insert(args.begin() + 1, {repetitions, aggregates});
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  tessery::bench::TimeKeeper times;
  // With aggregates only, the keeper sees medians and reports those as each benchmark's CPU time.
  benchmark::RunSpecifiedBenchmarks(&times);
  benchmark::Shutdown();
  // Per ten commands, in ms.
  tessery::bench::print_result("permission decision", times.cpu("BM_Authorize"),
                               times.cpu("BM_BareLookup"), 3.0);
  // Both figures are measured against the same bare lookup and share the threefold target.
  tessery::bench::print_result("permission command lookup", times.cpu("BM_AuthorizeCommand"),
                               times.cpu("BM_BareLookup"), 3.0);
}
