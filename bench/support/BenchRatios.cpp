/*
 * Turns the runs of a benchmark program into ratio lines. Comparisons are registered by the static
 * initialisers that ORQUIL_BENCH_RATIO expands to, so they wait in one shared list before main
 * starts. As benchmarks finish, the reporter files the figures of usable runs under benchmark name
 * and metric; at the end it looks up both sides of each comparison and prints the quotient of
 * their medians.
 */
#include "bench/support/BenchRatios.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace orquil::bench {

bool FullSize()
{
    const char* full = std::getenv("ORQUIL_BENCH_FULL");
    return full != nullptr && std::string_view(full) == "1";
}
namespace {

struct Comparison {
    std::string name;
    std::string ours;
    std::string reference;
    RatioMetric metric;
};

// Built on the first call, because registrations come from static initialisers in other source
// files, whose order against this one is not fixed.
std::vector<Comparison>& Comparisons()
{
    static std::vector<Comparison> comparisons;
    return comparisons;
}

// Sorts its own copy and needs at least one value, which Samples ensures. {3, 1, 2} gives 2 and
// {4, 1, 3, 2} gives 2.5.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The console table as usual, and the ratio lines after it.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Every measured run counts; with --benchmark_report_aggregates_only only the medians come.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred || run.iterations <= 0)
                continue;
            // Function "Ours" with arguments "-1/0" gives "Ours/-1/0"; suffixes such as
            // "/real_time" stay out, so the key matches the registered names.
            std::string key = run.run_name.function_name;
            if (!run.run_name.args.empty())
                key += "/" + run.run_name.args;
            auto& samples = median ? m_medians : m_samples;
            // Aggregates keep their times scaled so that this division also gives time per iteration.
            const double iterations = static_cast<double>(run.iterations);
            samples[{key, RatioMetric::Wall}].push_back(run.real_accumulated_time / iterations);
            // The library has already applied a counter's flags, such as the average per
            // iteration, so these values are not divided again.
            if (const auto counter = run.counters.find(kProcessCpu); counter != run.counters.end())
                samples[{key, RatioMetric::ProcessCpu}].push_back(counter->second.value);
            if (const auto counter = run.counters.find(kPeakRss); counter != run.counters.end())
                samples[{key, RatioMetric::PeakRss}].push_back(counter->second.value);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        bool first = true;
        for (const Comparison& comparison : Comparisons()) {
            const std::vector<double>* ours = Samples(comparison.ours, comparison.metric);
            const std::vector<double>* reference = Samples(comparison.reference, comparison.metric);
            // A side that was filtered out, failed or lacks the counter has no samples, and its
            // comparison prints no line.
            if (ours == nullptr || reference == nullptr)
                continue;
            const double denominator = Median(*reference);
            if (denominator <= 0)
                continue;
            if (first)
                out << "\n";
            first = false;
            char value[32];
            std::snprintf(value, sizeof value, "%.3f", Median(*ours) / denominator);
            out << "ratio " << comparison.name << " " << value << "\n";
        }
        out.flush();
    }

private:
    using Key = std::pair<std::string, RatioMetric>;

    const std::vector<double>* Samples(const std::string& name, RatioMetric metric) const
    {
        // Single runs come first: with repetitions both books fill, and the medians serve only
        // where no single run was filed.
        for (const auto* book : {&m_samples, &m_medians})
            if (const auto found = book->find(Key{name, metric}); found != book->end() && !found->second.empty())
                return &found->second;
        return nullptr;
    }

    std::map<Key, std::vector<double>> m_samples;
    std::map<Key, std::vector<double>> m_medians;
};

} // namespace

// The returned count gives the macro's static int a value, so that its initialiser can make this
// call.
int RegisterRatio(std::string name, std::string ours, std::string reference, RatioMetric metric)
{
    Comparisons().push_back(Comparison{std::move(name), std::move(ours), std::move(reference), metric});
    return static_cast<int>(Comparisons().size());
}

} // namespace orquil::bench

int main(int argc, char** argv)
{
    // Takes the flags it knows out of argv, so whatever is left for the next check is
    // unrecognised.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    orquil::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
