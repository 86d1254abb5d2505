// The levels page's full render of a 16-bit colour picture (black 10, white 245, gamma 1.2, as a
// final render) beside ImageMagick's "convert -level" of the same pixels, read and written as raw
// 16-bit RGB so that the reference spends next to nothing on file formats. The two levelled pictures
// are checked to agree sample for sample, but for the gamma curves' rounding. 1600 x 1200
// (ORQUIL_BENCH_FULL=1: 6000 x 4000, 24 megapixels). After the table:
// "ratio levels-page-vs-convert VALUE", our time over convert's (below 1 = faster).

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/OffscreenApplication.h"
#include "bench/support/QuietTool.h"

#include "edit/pages/LevelsPage.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kConvert = "/usr/bin/convert";

int Width()
{
    return orquil::bench::FullSize() ? 6000 : 1600;
}

int Height()
{
    return orquil::bench::FullSize() ? 4000 : 1200;
}

std::uint16_t Sample(int x, int y, int c)
{
    return static_cast<std::uint16_t>(9000 + ((x * 7 + y * 3 + c * 1111) % 48000));
}

/// The size of the picture our render left and its colour samples, rows as the source's, for the
/// reference side's check.
struct RenderedSize {
    long long width = -1, height = -1;
    std::vector<std::uint16_t> samples;
};
RenderedSize& OursRendered()
{
    static RenderedSize size;
    return size;
}

void BM_LevelsPage_Ours(benchmark::State& state)
{
    orquil::bench::EnsureOffscreenApplication();
    CDIBFactory::CreateInstance();
    const CDIBPtr picture = CDIBFactory::Acquire()->GetDIB(Width(), Height(), 64);
    if (picture.IsNull()) {
        state.SkipWithError("no picture");
        return;
    }
    for (int y = 0; y < Height(); ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(picture->GetScanLine(y));
        for (int x = 0; x < Width(); ++x)
            for (int c = 0; c < 4; ++c)
                row[4 * x + c] = c < 3 ? Sample(x, y, c) : 0;
    }
    CExposureLevelsDlg page;
    page.EnterBlack(QStringLiteral("10"));
    page.EnterWhite(QStringLiteral("245"));
    page.EnterGamma(QStringLiteral("1.2"));
    for (auto _ : state) {
        CDIBPtr out;
        RenderRequest request;
        request.preview = 0;
        request.highQuality = 2;
        if (!page.RenderFilteredImage(picture, out, picture->GetRect(), 1, 1, nullptr, nullptr, request)) {
            state.SkipWithError("the render failed");
            return;
        }
        benchmark::DoNotOptimize(out);
        OursRendered().width = out.IsNull() ? 0 : out->GetWidth();
        OursRendered().height = out.IsNull() ? 0 : out->GetHeight();
    }
    CDIBPtr last;
    RenderRequest request;
    request.preview = 0;
    request.highQuality = 2;
    std::vector<std::uint16_t>& samples = OursRendered().samples;
    samples.clear();
    if (page.RenderFilteredImage(picture, last, picture->GetRect(), 1, 1, nullptr, nullptr, request) &&
        last.IsValid() && last->GetBitCount() == 64)
        for (int y = 0; y < last->GetHeight(); ++y) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(last->GetScanLine(y));
            for (int x = 0; x < last->GetWidth(); ++x)
                samples.insert(samples.end(), row + 4 * x, row + 4 * x + 3);
        }
}

void BM_LevelsPage_Convert(benchmark::State& state)
{
    if (!fs::exists(kConvert)) {
        state.SkipWithError("no convert");
        return;
    }
    const fs::path folder = fs::temp_directory_path() / ("orquil-bench-levels-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path in = folder / "in.rgb";
    const fs::path out = folder / "out.rgb";
    {
        std::ofstream file(in, std::ios::binary);
        std::vector<std::uint16_t> row(static_cast<std::size_t>(Width()) * 3);
        for (int y = 0; y < Height(); ++y) {
            for (int x = 0; x < Width(); ++x)
                for (int c = 0; c < 3; ++c)
                    row[static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(c)] = Sample(x, y, c);
            file.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size() * 2));
        }
    }
    const std::string size = std::to_string(Width()) + "x" + std::to_string(Height());
    // Black 10 and white 245 of 255, gamma 1.2, as the page renders them.
    orquil::bench::QuietTool tool({kConvert, "-size", size, "-depth", "16", "rgb:" + in.string(), "-level",
                                   "3.92%,96.08%,1.2", "rgb:" + out.string()});
    for (auto _ : state) {
        if (!tool.Run().succeeded) {
            state.SkipWithError("convert failed");
            break;
        }
    }
    // Once: both sides rendered a whole picture of the source's size, with the same levels: the
    // 16-bit samples may differ by the rounding of the two gamma curves only (at most 8 of 65535).
    if (!state.error_occurred()) {
        std::ifstream file(out, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
        const std::size_t pixels = bytes.size() / 6;
        using namespace orquil::bench;
        std::string difference = CompareSizes("the levelled picture", OursRendered().width, OursRendered().height,
                                              Width(), static_cast<long long>(pixels) / Width());
        const std::vector<std::uint16_t>& ours = OursRendered().samples;
        if (difference.empty() && ours.size() != pixels * 3)
            difference = "the sides differ: our render's levelled samples could not be read";
        if (difference.empty()) {
            std::vector<std::uint16_t> theirs(pixels * 3);
            std::memcpy(theirs.data(), bytes.data(), theirs.size() * 2);
            difference =
                ComparePictures("the levelled picture", MeasurePixels(ours.data(), theirs.data(), ours.size()), 8, 80);
        }
        SidesAgree(state, difference);
    }
    std::error_code error;
    fs::remove_all(folder, error);
}

} // namespace

BENCHMARK(BM_LevelsPage_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LevelsPage_Convert)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("levels-page-vs-convert", "BM_LevelsPage_Ours", "BM_LevelsPage_Convert", Wall);
