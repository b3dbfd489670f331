// The check of a whole manual, on the generated demo manual.

#include "authoring/manual_check.h"

#include <benchmark/benchmark.h>

namespace {

void BM_CheckDemoManual(benchmark::State& state)
{
    std::size_t findings = 0;
    for (auto _ : state) {
        const RCheckReport report = CheckManual(DEMO_RUN_DIR);
        findings += report.Findings.size();
        benchmark::DoNotOptimize(findings);
    }
    state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_CheckDemoManual)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
