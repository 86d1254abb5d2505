// A thumbnail of a developed camera RAW, beside LibRaw's half-size development of the same file
// brought to the same size: ours is the develop road of the file list (the mosaic averaged down to
// the thumbnail's size, then the whole develop chain with the file's settings), and, for the record,
// the same road through the whole mosaic scaled down afterwards. Each road is checked to have made a
// picture of the thumbnail's size with LibRaw's brightness. The DNG is 1600 x 1200
// (ORQUIL_BENCH_FULL=1: 6000 x 4000, 24 MP). After the table: "ratio developed-thumbnail-vs-libraw-
// half-size" (target 1.0) and "ratio developed-thumbnail-vs-whole-mosaic" (below 1: what averaging
// the mosaic first saves).

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/CfaMosaic.h"
#include "bench/support/RawDevelopSides.h"

#include "develop/page/DevelopedPicture.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/ImageScaling.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace orquil::bench;

/// The longest side the file list asks for.
constexpr int kThumbnailSide = 256;

SIZE ThumbnailSize()
{
    const double share = static_cast<double>(kThumbnailSide) / std::max(MosaicWidth(), MosaicHeight());
    return SIZE{std::max(1, static_cast<int>(std::lround(MosaicWidth() * share))),
                std::max(1, static_cast<int>(std::lround(MosaicHeight() * share)))};
}

/// What both sides must agree on: the picture's size and its mean green in 16 bits.
struct Made {
    int width = 0;
    int height = 0;
    double meanGreen = 0;
};

bool SameWork(const Made& ours, const Made& theirs)
{
    return std::abs(ours.width - theirs.width) <= 1 && std::abs(ours.height - theirs.height) <= 1 &&
           std::fabs(ours.meanGreen - theirs.meanGreen) <= 0.1 * theirs.meanGreen;
}

/// The settings of a developed file: every group written, as the develop page stores them.
const std::u16string& Settings()
{
    static const std::u16string text = [] {
        CDevelopParams settings(1);
        DevelopGroupMask all;
        all.SetAll();
        std::u16string written;
        WriteDevelopSettings(settings, all, written);
        return written;
    }();
    return text;
}

Made Measure(const CDIBPtr& picture)
{
    Made made;
    if (!picture.IsValid() || picture->GetBitCount() != 64)
        return made;
    made.width = picture->GetWidth();
    made.height = picture->GetHeight();
    double sum = 0;
    for (int y = 0; y < made.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint16_t*>(picture->GetScanLine(y));
        for (int x = 0; x < made.width; ++x)
            sum += row[4 * x + 1];
    }
    made.meanGreen = sum / (static_cast<double>(made.width) * made.height);
    return made;
}

/// The file list's road: the camera data read, the thumbnail developed at its share of the size.
Made ThumbnailOurs(double share)
{
    DevelopedPictureJob job;
    job.settings = Settings();
    job.raw = CameraDataOf(MosaicDngBytes("thumbnail"));
    job.scale = share;
    return Measure(RenderDevelopedPicture(job));
}

/// The same picture through the whole mosaic, scaled down afterwards.
Made ThumbnailThroughWholeMosaic()
{
    DevelopedPictureJob job;
    job.settings = Settings();
    job.raw = CameraDataOf(MosaicDngBytes("thumbnail"));
    const CDIBPtr whole = RenderDevelopedPicture(job);
    if (!whole.IsValid())
        return Made();
    return Measure(ResampleDIB(whole, ThumbnailSize(), 5));
}

/// LibRaw's half-size development (one pixel a 2 x 2 cell, no interpolation), as sRGB 16 bits,
/// averaged down to the thumbnail's size.
Made ThumbnailLibRaw()
{
    Made made;
    const LibRawImage image = DevelopWithLibRaw(MosaicDngBytes("thumbnail"), true);
    if (!image)
        return made;
    const SIZE target = ThumbnailSize();
    made.width = target.cx;
    made.height = target.cy;
    const auto* words = reinterpret_cast<const std::uint16_t*>(image->data);
    std::vector<double> green(static_cast<std::size_t>(target.cx) * target.cy, 0.0);
    std::vector<int> count(green.size(), 0);
    for (int y = 0; y < image->height; ++y) {
        const int ty = std::min(target.cy - 1, y * target.cy / image->height);
        for (int x = 0; x < image->width; ++x) {
            const int tx = std::min(target.cx - 1, x * target.cx / image->width);
            const std::size_t at = static_cast<std::size_t>(ty) * target.cx + tx;
            green[at] += words[(static_cast<std::size_t>(y) * image->width + x) * image->colors + 1];
            ++count[at];
        }
    }
    double sum = 0;
    for (std::size_t i = 0; i < green.size(); ++i)
        sum += count[i] ? green[i] / count[i] : 0.0;
    made.meanGreen = sum / static_cast<double>(green.size());
    return made;
}

/// Why the thumbnail is not LibRaw's; empty when it is.
std::string Difference(const Made& made, const Made& reference)
{
    if (SameWork(made, reference))
        return {};
    return "the sides differ: the thumbnail (" + std::to_string(made.width) + " x " + std::to_string(made.height) +
           ", mean green " + std::to_string(made.meanGreen) + ") is not LibRaw's (" +
           std::to_string(reference.width) + " x " + std::to_string(reference.height) + ", " +
           std::to_string(reference.meanGreen) + ")";
}

// Each of our roads is checked once, after its timed runs, against LibRaw's picture of the file: the
// same size within a pixel of rounding and the mean green within a tenth (the two develop chains
// take other tone and colour steps, so only the brightness is held).
void Ours(benchmark::State& state)
{
    CDIBFactory::CreateInstance();
    const Made reference = ThumbnailLibRaw();
    const double share = static_cast<double>(kThumbnailSide) / std::max(MosaicWidth(), MosaicHeight());
    Made made;
    for (auto _ : state)
        made = ThumbnailOurs(share);
    SidesAgree(state, Difference(made, reference));
}

void WholeMosaic(benchmark::State& state)
{
    CDIBFactory::CreateInstance();
    const Made reference = ThumbnailLibRaw();
    Made made;
    for (auto _ : state)
        made = ThumbnailThroughWholeMosaic();
    SidesAgree(state, Difference(made, reference));
}

void LibRawHalfSize(benchmark::State& state)
{
    for (auto _ : state) {
        const Made made = ThumbnailLibRaw();
        if (made.width != ThumbnailSize().cx || made.meanGreen <= 0) {
            state.SkipWithError("LibRaw made no picture of the file");
            break;
        }
    }
}

BENCHMARK(Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WholeMosaic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibRawHalfSize)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("developed-thumbnail-vs-libraw-half-size", "Ours", "LibRawHalfSize", Wall);
ORQUIL_BENCH_RATIO("developed-thumbnail-vs-whole-mosaic", "Ours", "WholeMosaic", Wall);
