// The pages of a 300-frame animated GIF decoded one after the other through the image document,
// as the savers, the viewer's page stepping and the slideshow ask for them (a page chosen, then
// decoded whole), beside Pillow seeking through the frames of the same file and converting each to
// RGB. Both sides answer a checksum of the opaque pixels of every page, which must agree.
// ORQUIL_BENCH_FULL=1 uses a larger screen; without it the GIF has 60 frames.

#include "bench/support/AnimationGif.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/DecoderPlugIns.h"
#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "platform/base/Text.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

// A quick run's fifth of the frames only has to decode alike on both sides.
const std::int32_t kFrames = orquil::bench::FullSize() ? 300 : 60;
constexpr std::int32_t kGrid = 8; // the checksum reads every 8th pixel of every 8th row

std::int32_t Width()
{
    return orquil::bench::FullSize() ? 640 : 240;
}

std::int32_t Height()
{
    return orquil::bench::FullSize() ? 480 : 180;
}

// Opaque pixels only: what a decoder shows through a transparent hole is its own choice.
bool Counted(std::int32_t frame, std::int32_t x)
{
    return std::abs(x - orquil::bench::AnimationHoleColumn(frame, Width())) > Width() / 8;
}

struct Environment {
    std::filesystem::path folder;
    std::filesystem::path gif;
    std::u16string gifName;
    bool ready = false;
    Environment()
    {
        folder = orquil::bench::StartDecoderPlugIns("gif-pages");
        const std::vector<std::uint8_t> bytes = orquil::bench::MakeAnimationGif(kFrames, Width(), Height());
        if (bytes.empty())
            return;
        gif = folder / "animation.gif";
        std::ofstream(gif, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
        gifName = orquil::text::Utf8ToUtf16(gif.string());
        ready = true;
    }
    ~Environment() { orquil::bench::StopDecoderPlugIns(folder); }
};

Environment& Env()
{
    static Environment environment;
    return environment;
}

std::optional<std::uint64_t> g_oursSum;
std::optional<std::uint64_t> g_pillowSum;

// Decodes every page through one document; the checksum when asked.
bool DecodePages(std::uint64_t* sum)
{
    Image image(Env().gifName.c_str(), 0);
    if (image.GetPageCount() != kFrames)
        return false;
    ImageDecodeRequest request; // native size, 24 bits: as the viewer and the savers ask
    for (std::int32_t page = 0; page < kFrames; ++page) {
        if (image.SetCurrentPage(page) != IMAGE_OK || !image.Decode(request))
            return false;
        const CDIBPtr dib = image.GetPageDIB();
        if (!dib.IsValid() || dib->GetWidth() != Width() || dib->GetHeight() != Height())
            return false;
        benchmark::DoNotOptimize(dib->GetBits());
        for (std::int32_t y = 0; sum != nullptr && y < Height(); y += kGrid)
            for (std::int32_t x = 0; x < Width(); x += kGrid) {
                if (!Counted(page, x))
                    continue;
                BYTE bgr[3];
                dib->GetPixel(bgr, x, y);
                *sum += bgr[0] + bgr[1] + bgr[2];
            }
    }
    return true;
}

void BM_GifPages_Ours(benchmark::State& state)
{
    if (!Env().ready)
        return state.SkipWithError("the animation could not be written");
    if (!g_oursSum) {
        std::uint64_t sum = 0;
        if (!DecodePages(&sum))
            return state.SkipWithError("the pages did not decode");
        g_oursSum = sum;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!DecodePages(nullptr))
            return state.SkipWithError("the pages did not decode");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// Pillow times its own loop (its start and import are not the decoder's work) and, when asked,
// adds the checksum of the same pixels.
constexpr const char* kPillowScript = R"(
import sys, time
from PIL import Image
path, frames, grid, width, checksum = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5] == "1"
start = time.perf_counter()
image = Image.open(path)
pages = []
for page in range(image.n_frames):
    image.seek(page)
    pages.append(image.convert("RGB"))
elapsed = time.perf_counter() - start
total = 0
if checksum:
    for page, rgb in enumerate(pages):
        hole = page * 7 % width
        for y in range(0, rgb.height, grid):
            for x in range(0, rgb.width, grid):
                if abs(x - hole) > width // 8:
                    total += sum(rgb.getpixel((x, y)))
print(len(pages), elapsed, total)
)";

// The pages Pillow saw, its seconds and the checksum; nothing when it could not run.
std::optional<std::tuple<int, double, std::uint64_t>> RunPillow(bool checksum)
{
    const std::filesystem::path script = Env().folder / "pages.py";
    if (!std::filesystem::exists(script))
        std::ofstream(script) << kPillowScript;
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + Env().gif.string() + "' " +
                                std::to_string(kFrames) + " " + std::to_string(kGrid) + " " +
                                std::to_string(Width()) + (checksum ? " 1" : " 0") + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    if (pclose(pipe) != 0 || !read)
        return std::nullopt;
    std::istringstream in(line);
    int pages = 0;
    double seconds = 0;
    std::uint64_t sum = 0;
    if (!(in >> pages >> seconds >> sum))
        return std::nullopt;
    return std::make_tuple(pages, seconds, sum);
}

void BM_GifPages_Pillow(benchmark::State& state)
{
    if (!Env().ready)
        return state.SkipWithError("the animation could not be written");
    if (!g_pillowSum) {
        const auto first = RunPillow(true);
        if (!first || std::get<0>(*first) != kFrames)
            return state.SkipWithError("Pillow did not run (python3-pil)");
        g_pillowSum = std::get<2>(*first);
    }
    // Once, before the timing: the same opaque pixels of every page on both sides.
    if (g_oursSum &&
        !orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("checksum of the pages' opaque pixels",
                                                                       static_cast<long long>(*g_oursSum),
                                                                       static_cast<long long>(*g_pillowSum))))
        return;
    for (auto _ : state) {
        const auto run = RunPillow(false);
        if (!run || std::get<0>(*run) != kFrames)
            return state.SkipWithError("Pillow did not run");
        state.SetIterationTime(std::get<1>(*run));
    }
}

} // namespace

BENCHMARK(BM_GifPages_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifPages_Pillow)->UseManualTime()->Unit(benchmark::kMillisecond);

ORQUIL_BENCH_RATIO("gif-document-pages", "BM_GifPages_Ours", "BM_GifPages_Pillow", Wall);
