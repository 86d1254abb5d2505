// The levels page's full render of a 16-bit colour picture (black 10, white 245, gamma 1.2 on the
// luminance, as a final render) beside ImageMagick's "convert -level" of the same pixels, read and
// written as raw 16-bit RGB so that the reference spends next to nothing on file formats. 1600 x 1200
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
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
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

/// The size of the picture our render left, for the reference side's check.
struct RenderedSize {
    long long width = -1, height = -1;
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
        OursRendered() = {out.IsNull() ? 0 : out->GetWidth(), out.IsNull() ? 0 : out->GetHeight()};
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
    // Once: both sides rendered a whole picture of the source's size. The page levels the luminance
    // while convert levels each channel, so the pixels differ by design and only the size is held.
    if (!state.error_occurred()) {
        std::error_code sizeError;
        const auto bytes = fs::file_size(out, sizeError);
        const long long pixels = sizeError ? 0 : static_cast<long long>(bytes / 6);
        orquil::bench::SidesAgree(state, orquil::bench::CompareSizes("the levelled picture", OursRendered().width,
                                                                     OursRendered().height, Width(),
                                                                     pixels / Width()));
    }
    std::error_code error;
    fs::remove_all(folder, error);
}

} // namespace

BENCHMARK(BM_LevelsPage_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LevelsPage_Convert)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("levels-page-vs-convert", "BM_LevelsPage_Ours", "BM_LevelsPage_Convert", Wall);
