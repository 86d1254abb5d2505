#pragma once
// The one output convention of the benchmark programs: after Google Benchmark's table, one line per
// comparison, "ratio <name> <ours / reference>" (time; below 1 = faster). A program declares its
// comparisons with ORQUIL_BENCH_RATIO; the shared main prints them from the medians of all runs of
// each side (so --benchmark_repetitions gives the median of several measurements).

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>

namespace orquil::bench {

/// Whether ORQUIL_BENCH_FULL=1 asks for the full, camera-sized inputs instead of the quick ones.
bool FullSize();

enum class RatioMetric {
    Wall,       ///< real time per iteration
    ProcessCpu, ///< user and system time of every thread of the process per iteration (kProcessCpu)
    PeakRss,    ///< the largest resident memory a run reached (kPeakRss)
};

/// The counter through which a benchmark reports process CPU time per iteration, in seconds.
inline constexpr const char* kProcessCpu = "process_cpu";

/// Registers a comparison; ours and reference are benchmark names with their arguments, as in the
/// table but without "/real_time" ("Ours/-1/0", "BM_Rotate90_Vips").
int RegisterRatio(std::string name, std::string ours, std::string reference, RatioMetric metric);

/// The counter through which a benchmark reports the peak resident memory of its runs, in bytes.
inline constexpr const char* kPeakRss = "peak_rss";

/// User plus system CPU seconds of the whole process so far.
inline double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

/// Measures the process CPU time of a benchmark's loop and reports it per iteration: start it
/// just before the loop, call Report after it. Google Benchmark's own CPU column counts only the
/// calling thread, which hides the worker threads of the code measured.
class ProcessCpuTimer {
public:
    ProcessCpuTimer() : m_start(ProcessCpuSeconds()) {}
    void Report(benchmark::State& state) const
    {
        state.counters[kProcessCpu] =
            benchmark::Counter(ProcessCpuSeconds() - m_start, benchmark::Counter::kAvgIterations);
    }

private:
    double m_start;
};

} // namespace orquil::bench

#define ORQUIL_BENCH_RATIO_JOIN2(a, b) a##b
#define ORQUIL_BENCH_RATIO_JOIN(a, b) ORQUIL_BENCH_RATIO_JOIN2(a, b)
/// ORQUIL_BENCH_RATIO("quarter-turn", "BM_Rotate90_Ours", "BM_Rotate90_Vips", Wall);
#define ORQUIL_BENCH_RATIO(name, ours, reference, metric)                                                              \
    static const int ORQUIL_BENCH_RATIO_JOIN(orquilBenchRatio, __LINE__) =                                             \
        ::orquil::bench::RegisterRatio(name, ours, reference, ::orquil::bench::RatioMetric::metric)
