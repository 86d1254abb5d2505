// Three scanned pages written as one multi-page TIFF, as the scanner wizard's organize page does
// (each page file decoded and encoded again into the file), beside tiffcp joining the same three
// page files. Pages are A4 colour at 300 dpi with ORQUIL_BENCH_FULL=1, else at 100 dpi. Before
// either side is timed, its file must hold the three pages with the page files' sizes and pixels
// (ImageMagick's per-page size and pixel signature, the same for both files).
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/QuietTool.h"
#include "import/acquire/AcquireProgram.h"
#include "import/acquire/CTwainSession.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace orquil::acquire;

namespace {

constexpr int kPages = 3;

int Dpi() { return orquil::bench::FullSize() ? 300 : 100; }

/// A scanner's page: 24-bit rows bottom-up after a 40-byte header, as the scan session hands it.
PackedDib ColourPage(int width, int height, int page)
{
    const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    PackedDib dib(40 + row * static_cast<std::size_t>(height), 0);
    dib[0] = 40;
    std::memcpy(&dib[4], &width, 4);
    std::memcpy(&dib[8], &height, 4);
    dib[12] = 1;
    dib[14] = 24;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* line = &dib[40 + static_cast<std::size_t>(y) * row];
        for (int x = 0; x < width; ++x) {
            // Smooth shades with some texture, as paper and print give.
            line[x * 3] = static_cast<std::uint8_t>((x >> 3) + page * 40);
            line[x * 3 + 1] = static_cast<std::uint8_t>((y >> 3) ^ (x & 7));
            line[x * 3 + 2] = static_cast<std::uint8_t>(((x + y) >> 4) + page);
        }
    }
    return dib;
}

struct Ground {
    fs::path folder;
    AcquireWizardServices services;
    std::vector<std::u16string> pages;
    std::vector<std::uint8_t> params;
    bool ready = false;

    Ground()
    {
        folder = orquil::bench::StartDecoderPlugIns("acquire-assemble");
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_ENCODER);
        services = MakeProgramAcquireServices(u"Software\\ZEL Systems\\AcquireAssembleBench");
        params = services.encodeParams(kFormatTiff);
        // A4: 210 x 297 mm.
        const int width = 210 * Dpi() * 10 / 254;
        const int height = 297 * Dpi() * 10 / 254;
        ready = true;
        for (int i = 0; i < kPages; ++i) {
            const std::u16string page = (folder / ("page" + std::to_string(i) + ".tif")).u16string();
            ready = ready && services.session.save(ColourPage(width, height, i), kFormatTiff, params, page);
            pages.push_back(page);
        }
    }
    ~Ground() { orquil::bench::StopDecoderPlugIns(folder); }
};

Ground& TheGround()
{
    static Ground* ground = new Ground; // the manager stays up to the end of the program
    return *ground;
}

/// A line per page of the files: its size and the signature of its pixels; nothing when identify failed.
std::string PageSignatures(const std::vector<std::string>& files)
{
    std::vector<std::string> args{"/usr/bin/identify", "-format", "%w %h %#\\n"};
    args.insert(args.end(), files.begin(), files.end());
    return orquil::bench::ToolOutput(args).value_or(std::string());
}

std::vector<std::string> PageFiles(const Ground& ground)
{
    std::vector<std::string> files;
    for (const std::u16string& page : ground.pages)
        files.push_back(fs::path(page).string());
    return files;
}

/// The multi-page file against the page files it was made of.
std::string AssembledDifference(const Ground& ground, const fs::path& assembled)
{
    const std::string pages = PageSignatures(PageFiles(ground));
    const std::string made = PageSignatures({assembled.string()});
    if (pages.empty() || made.empty())
        return "identify could not read the pages";
    return orquil::bench::CompareBytes("the pages' sizes and pixel signatures", made.data(), made.size(), pages.data(),
                                       pages.size());
}

void BM_AssembleThreePages_Ours(benchmark::State& state)
{
    Ground& ground = TheGround();
    if (!ground.ready) {
        state.SkipWithError("the page files could not be written");
        return;
    }
    const fs::path target = ground.folder / "ours.tif";
    if (!orquil::bench::SidesAgree(state,
                                   ground.services.assemble(ground.pages, kFormatTiff, ground.params, target.u16string())
                                       ? AssembledDifference(ground, target)
                                       : std::string("the multi-page file failed")))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(target);
        state.ResumeTiming();
        if (!ground.services.assemble(ground.pages, kFormatTiff, ground.params, target.u16string())) {
            state.SkipWithError("the multi-page file failed");
            break;
        }
    }
}
BENCHMARK(BM_AssembleThreePages_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AssembleThreePages_Tiffcp(benchmark::State& state)
{
    Ground& ground = TheGround();
    if (!ground.ready) {
        state.SkipWithError("the page files could not be written");
        return;
    }
    const fs::path target = ground.folder / "tiffcp.tif";
    std::vector<std::string> args{"/usr/bin/tiffcp"};
    for (std::string& page : PageFiles(ground))
        args.push_back(std::move(page));
    args.push_back(target.string());
    orquil::bench::QuietTool tool(args);
    fs::remove(target);
    if (!orquil::bench::SidesAgree(state, tool.Run().succeeded ? AssembledDifference(ground, target)
                                                               : std::string("tiffcp failed")))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(target);
        state.ResumeTiming();
        if (!tool.Run().succeeded) {
            state.SkipWithError("tiffcp failed");
            break;
        }
    }
}
BENCHMARK(BM_AssembleThreePages_Tiffcp)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("assemble-three-pages", "BM_AssembleThreePages_Ours", "BM_AssembleThreePages_Tiffcp", Wall);

} // namespace
