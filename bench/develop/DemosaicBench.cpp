// The demosaic on the processor beside LibRaw's own interpolations on the same sensor mosaic: AHD
// (the quality LibRaw's callers choose with user_qual 3) and PPG (user_qual 2, for information).
// Each side's mosaic is prepared outside the timed part: ours the 64-bit site buffer, LibRaw's its
// image planes with the colours scaled as its development does before it interpolates. Times are
// per run; the table's counter per_MP gives the time per megapixel. The mosaic is 1600 x 1200
// (ORQUIL_BENCH_FULL=1: 6000 x 4000). After the table: "ratio demosaic-vs-libraw-ahd-1-thread",
// "ratio demosaic-vs-libraw-ahd-all-threads" (target 1.0) and "ratio demosaic-vs-libraw-ppg-all-threads".

#include "bench/support/BenchRatios.h"
#include "bench/support/CfaMosaic.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/raw/CDemosaik.h"

#include <benchmark/benchmark.h>
#include <libraw/libraw.h>
#include <omp.h>

#include <cstring>
#include <vector>

namespace {

using namespace orquil::bench;

/// LibRaw with the steps of its development reachable one by one.
class SteppedLibRaw : public LibRaw {
public:
    using LibRaw::ahd_interpolate;
    using LibRaw::ppg_interpolate;
    using LibRaw::pre_interpolate;
    using LibRaw::scale_colors;
};

void Ours(benchmark::State& state)
{
    CDIBFactory::CreateInstance();
    const int threads = state.range(0) == 0 ? omp_get_num_procs() : 1;
    omp_set_num_threads(threads);
    CDIBPtr mosaic = MosaicImage();
    CDIBPtr work = CDIBFactory::Acquire()->GetDIB(MosaicWidth(), MosaicHeight(), 64);
    CDemosaikParams block;
    block.formatSwitch = 0;
    block.Pattern = 0x49494949u; // RGGB from the top is GBRG from the bottom row of an even height
    block.Multipliers = {2.0, 1.0, 1.5, 1.0};
    block.firstRow = 0;
    block.endRow = MosaicHeight();
    CDemosaik filter;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work->GetBits(), mosaic->GetBits(), mosaic->GetImageSize());
        state.ResumeTiming();
        CDIBPtr out;
        benchmark::DoNotOptimize(filter.Apply(out, work, block));
    }
    state.counters["per_MP"] = benchmark::Counter(MosaicWidth() * double(MosaicHeight()) / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
    omp_set_num_threads(omp_get_num_procs());
}

void LibRawInterpolation(benchmark::State& state, bool ahd)
{
    const int threads = state.range(0) == 0 ? omp_get_num_procs() : 1;
    omp_set_num_threads(threads);
    SteppedLibRaw raw;
    const auto& bytes = MosaicDngBytes("demosaic");
    if (raw.open_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size()) != LIBRAW_SUCCESS || raw.unpack() != LIBRAW_SUCCESS) {
        state.SkipWithError("LibRaw does not open the mosaic");
        return;
    }
    raw.imgdata.params.use_camera_wb = 1;
    for (auto _ : state) {
        state.PauseTiming();
        raw.raw2image_ex(1);
        raw.scale_colors();
        raw.pre_interpolate();
        state.ResumeTiming();
        if (ahd)
            raw.ahd_interpolate();
        else
            raw.ppg_interpolate();
    }
    state.counters["per_MP"] = benchmark::Counter(MosaicWidth() * double(MosaicHeight()) / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
    omp_set_num_threads(omp_get_num_procs());
}

void LibRawAhd(benchmark::State& state) { LibRawInterpolation(state, true); }
void LibRawPpg(benchmark::State& state) { LibRawInterpolation(state, false); }

// Argument 1: one thread; 0: all of them.
BENCHMARK(Ours)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibRawAhd)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibRawPpg)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("demosaic-vs-libraw-ahd-1-thread", "Ours/1", "LibRawAhd/1", Wall);
ORQUIL_BENCH_RATIO("demosaic-vs-libraw-ahd-all-threads", "Ours/0", "LibRawAhd/0", Wall);
ORQUIL_BENCH_RATIO("demosaic-vs-libraw-ppg-all-threads", "Ours/0", "LibRawPpg/0", Wall);
