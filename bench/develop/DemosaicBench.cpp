// The demosaic on the processor beside LibRaw's own interpolations on the same sensor mosaic: AHD
// (the quality LibRaw's callers choose with user_qual 3) and PPG (user_qual 2, for information).
// Each side's mosaic is prepared outside the timed part: ours the 64-bit site buffer, LibRaw's its
// image planes with the colours scaled as its development does before it interpolates. Times are
// per run; the table's counter per_MP gives the time per megapixel. The mosaic is 1600 x 1200
// (ORQUIL_BENCH_FULL=1: 6000 x 4000). After the table: "ratio demosaic-vs-libraw-ahd-1-thread",
// "ratio demosaic-vs-libraw-ahd-all-threads" (target 1.0) and "ratio demosaic-vs-libraw-ppg-all-threads".
// PPG interpolates green, then red and blue once, as ours' quick pass (quality 0) does: "ratio
// demosaic-quick-vs-libraw-ppg-all-threads" sets the same work side by side (target 1.0), ours'
// quick pass held to AHD's picture as the full one is. The develop runs ours at quality 1, whose
// pictures add an enhanced green, a second red and blue pass and a 3 x 3 median that PPG does not
// do, so the full quality cannot come down to PPG's time. Its floor, measured in each round of
// PpgFloor/0, is PPG's time plus the time those refinements take, which is ours' full quality less
// ours' quick pass: "ratio demosaic-vs-ppg-floor-all-threads" holds ours' full quality to that
// floor (target at most 1.1).

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/CfaMosaic.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/raw/CDemosaik.h"

#include <benchmark/benchmark.h>
#include <libraw/libraw.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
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

CDemosaikParams OurBlock(int quality = 1)
{
    CDemosaikParams block;
    block.Quality = quality;
    block.formatSwitch = 0;
    block.Pattern = 0x49494949u; // RGGB from the top is GBRG from the bottom row of an even height
    block.Multipliers = {2.0, 1.0, 1.5, 1.0};
    block.firstRow = 0;
    block.endRow = MosaicHeight();
    return block;
}

// Checked once before either side is timed: both interpolate the same picture. The two scale the
// colours their own ways (ours by its multipliers, LibRaw to its white level with the camera's
// balance), so each of ours' channels is first brought to LibRaw's by the one gain that fits them
// best; then PSNR over the picture but a border of kBorder pixels, where each extends the mosaic
// its own way. The two interpolations differ (ours is not AHD), hence a tolerance of kPsnr.
constexpr int kBorder = 8;
constexpr double kPsnr = 38.0;

std::string InterpolationDifference(int quality, bool ahd)
{
    CDIBFactory::CreateInstance();
    CDIBPtr work = MosaicImage();
    CDemosaik filter;
    CDIBPtr out;
    CDemosaikParams block = OurBlock(quality);
    const CDIBPtr ours = filter.Apply(out, work, block);
    SteppedLibRaw raw;
    const auto& bytes = MosaicDngBytes("demosaic");
    if (raw.open_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size()) != LIBRAW_SUCCESS ||
        raw.unpack() != LIBRAW_SUCCESS)
        return "LibRaw does not open the mosaic";
    raw.imgdata.params.use_camera_wb = 1;
    raw.raw2image_ex(1);
    raw.scale_colors();
    raw.pre_interpolate();
    if (ahd)
        raw.ahd_interpolate();
    else
        raw.ppg_interpolate();
    const int width = raw.imgdata.sizes.iwidth, height = raw.imgdata.sizes.iheight;
    if (!ours.IsValid() || ours->GetBitCount() != 64)
        return "the sides differ: ours made no 64-bit picture";
    std::string difference =
        orquil::bench::CompareSizes("interpolated picture", ours->GetWidth(), ours->GetHeight(), width, height);
    if (!difference.empty())
        return difference;
    std::vector<std::uint16_t> mine, theirs;
    for (int c = 0; c < 3; ++c) {
        double oo = 0, ol = 0;
        const auto at = [&](int x, int y) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(ours->GetScanLine(height - 1 - y));
            return std::pair<double, double>(row[4 * x + c], raw.imgdata.image[std::size_t(y) * width + x][c]);
        };
        for (int y = kBorder; y < height - kBorder; ++y)
            for (int x = kBorder; x < width - kBorder; ++x) {
                const auto [o, l] = at(x, y);
                oo += o * o;
                ol += o * l;
            }
        const double gain = oo > 0 ? ol / oo : 0;
        for (int y = kBorder; y < height - kBorder; ++y)
            for (int x = kBorder; x < width - kBorder; ++x) {
                const auto [o, l] = at(x, y);
                mine.push_back(static_cast<std::uint16_t>(std::clamp(o * gain + 0.5, 0.0, 65535.0)));
                theirs.push_back(static_cast<std::uint16_t>(l));
            }
    }
    return orquil::bench::ComparePictures("interpolated picture",
                                          orquil::bench::MeasurePixels(mine.data(), theirs.data(), mine.size()), 65535,
                                          kPsnr);
}

/// Ours at the quality against LibRaw's AHD or PPG picture, each pair measured once.
bool SameInterpolation(benchmark::State& state, int quality = 1, bool ahd = true)
{
    if (ahd) {
        static const std::string full = InterpolationDifference(1, true);
        static const std::string quick = InterpolationDifference(0, true);
        return orquil::bench::SidesAgree(state, quality == 0 ? quick : full);
    }
    static const std::string full = InterpolationDifference(1, false);
    static const std::string quick = InterpolationDifference(0, false);
    return orquil::bench::SidesAgree(state, quality == 0 ? quick : full);
}

void RunOurs(benchmark::State& state, int quality)
{
    CDIBFactory::CreateInstance();
    if (!SameInterpolation(state, quality))
        return;
    const int threads = state.range(0) == 0 ? omp_get_num_procs() : 1;
    omp_set_num_threads(threads);
    CDIBPtr mosaic = MosaicImage();
    CDIBPtr work = CDIBFactory::Acquire()->GetDIB(MosaicWidth(), MosaicHeight(), 64);
    CDemosaikParams block = OurBlock(quality);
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

void Ours(benchmark::State& state) { RunOurs(state, 1); }
void OursQuick(benchmark::State& state) { RunOurs(state, 0); }

void LibRawInterpolation(benchmark::State& state, bool ahd)
{
    // PPG is set beside both of ours' qualities, so its picture is held against both.
    if (!SameInterpolation(state, 1, ahd) || (!ahd && !SameInterpolation(state, 0, false)))
        return;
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

/// One round: LibRaw's PPG, ours' full quality and ours' quick pass on the same mosaic, each timed
/// alone (the preparing of each side's input untimed, as in the benchmarks above); the round's time
/// is PPG's plus what ours' full quality takes beyond its quick pass.
void PpgFloor(benchmark::State& state)
{
    CDIBFactory::CreateInstance();
    if (!SameInterpolation(state, 1) || !SameInterpolation(state, 0) || !SameInterpolation(state, 1, false) ||
        !SameInterpolation(state, 0, false))
        return;
    const int threads = state.range(0) == 0 ? omp_get_num_procs() : 1;
    omp_set_num_threads(threads);
    SteppedLibRaw raw;
    const auto& bytes = MosaicDngBytes("demosaic");
    if (raw.open_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size()) != LIBRAW_SUCCESS ||
        raw.unpack() != LIBRAW_SUCCESS) {
        state.SkipWithError("LibRaw does not open the mosaic");
        return;
    }
    raw.imgdata.params.use_camera_wb = 1;
    CDIBPtr mosaic = MosaicImage();
    CDIBPtr work = CDIBFactory::Acquire()->GetDIB(MosaicWidth(), MosaicHeight(), 64);
    CDemosaikParams full = OurBlock(1), quick = OurBlock(0);
    CDemosaik filter;
    using Clock = std::chrono::steady_clock;
    const auto ours = [&](CDemosaikParams& block) {
        std::memcpy(work->GetBits(), mosaic->GetBits(), mosaic->GetImageSize());
        const auto start = Clock::now();
        CDIBPtr out;
        benchmark::DoNotOptimize(filter.Apply(out, work, block));
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    for (auto _ : state) {
        raw.raw2image_ex(1);
        raw.scale_colors();
        raw.pre_interpolate();
        const auto start = Clock::now();
        raw.ppg_interpolate();
        const double ppg = std::chrono::duration<double>(Clock::now() - start).count();
        const double refinements = ours(full) - ours(quick);
        state.SetIterationTime(std::max(0.0, ppg + refinements));
    }
    omp_set_num_threads(omp_get_num_procs());
}

void LibRawAhd(benchmark::State& state) { LibRawInterpolation(state, true); }
void LibRawPpg(benchmark::State& state) { LibRawInterpolation(state, false); }

// Argument 1: one thread; 0: all of them.
BENCHMARK(Ours)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OursQuick)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibRawAhd)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibRawPpg)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PpgFloor)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

ORQUIL_BENCH_RATIO("demosaic-vs-libraw-ahd-1-thread", "Ours/1", "LibRawAhd/1", Wall);
ORQUIL_BENCH_RATIO("demosaic-vs-libraw-ahd-all-threads", "Ours/0", "LibRawAhd/0", Wall);
ORQUIL_BENCH_RATIO("demosaic-vs-libraw-ppg-all-threads", "Ours/0", "LibRawPpg/0", Wall);
ORQUIL_BENCH_RATIO("demosaic-quick-vs-libraw-ppg-all-threads", "OursQuick/0", "LibRawPpg/0", Wall);
ORQUIL_BENCH_RATIO("demosaic-vs-ppg-floor-all-threads", "Ours/0", "PpgFloor/0", Wall);
