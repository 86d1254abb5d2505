// PDF image documents of JPEG files beside img2pdf writing the same files, and the music of a
// package (WMA at 22,050 Hz) beside ffmpeg encoding the same source with its wmav2 encoder.

#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/JpegSize.h"
#include "bench/support/QuietTool.h"
#include "core/ProgramKey.h"
#include "core/ThreadLib.h"
#include "output/presentations/PdfExport.h"
#include "output/presentations/SlideshowAudioEncoder.h"
#include "output/presentations/SlidoraWizard.h"
#include "output/slideshow/AppendedFiles.h"
#include "tests/support/TestJpeg.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool Run(std::vector<std::string> args)
{
    return orquil::bench::QuietTool(std::move(args)).Run().succeeded;
}

/// How many times the text stands in the file.
long long Occurrences(const fs::path& file, const std::string& text)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    long long count = 0;
    for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + text.size()))
        ++count;
    return count;
}

const std::vector<fs::path>& Jpegs();

/// A PDF's pages and its JPEG images: the work both writers must have done.
std::string ComparePdfs(const fs::path& ours, const fs::path& theirs)
{
    // "/Type /Pages" is the page tree, which both count apart.
    const auto pages = [](const fs::path& file) {
        return Occurrences(file, "/Type /Page") - Occurrences(file, "/Type /Pages") +
               Occurrences(file, "/Type/Page") - Occurrences(file, "/Type/Pages");
    };
    const auto images = [](const fs::path& file) {
        return Occurrences(file, "/DCTDecode");
    };
    std::string difference = orquil::bench::CompareCounts("PDF pages", pages(ours), pages(theirs));
    if (difference.empty())
        difference = orquil::bench::CompareCounts("PDF JPEG images", images(ours), images(theirs));
    if (difference.empty())
        difference = orquil::bench::CompareCounts("PDF pages against the pictures", pages(theirs),
                                                  static_cast<long long>(Jpegs().size()));
    return difference;
}

/// A sound file's duration in seconds as ffprobe reads it; nothing when it cannot.
std::optional<double> Duration(const fs::path& file)
{
    const std::optional<std::string> out = orquil::bench::ToolOutput(
        {"/usr/bin/ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file.string()});
    if (!out)
        return std::nullopt;
    try {
        return std::stod(*out);
    } catch (...) {
        return std::nullopt;
    }
}

const std::vector<fs::path>& Jpegs()
{
    static const std::vector<fs::path> files = [] {
        std::vector<fs::path> made;
        const int side = orquil::bench::FullSize() ? 2000 : 320;
        for (int i = 0; i < 50; ++i) {
            const fs::path path = orquil::bench::ScratchFolder("presentations") / ("p" + std::to_string(i) + ".jpg");
            orquil::test::WriteTestJpeg(path, side, side * 3 / 4, i);
            made.push_back(path);
        }
        return made;
    }();
    return files;
}

void BM_PdfImages_Ours(benchmark::State& state)
{
    const fs::path out = orquil::bench::ScratchFolder("presentations") / "ours.pdf";
    const int side = orquil::bench::FullSize() ? 2000 : 320;
    // The pictures are made before the timing, as for the reference.
    const std::vector<fs::path>& jpegs = Jpegs();
    for (auto _ : state) {
        orquil::presentations::PDFImageExport document;
        for (const fs::path& file : jpegs) {
            orquil::presentations::PDFSlide slide;
            slide.width = side;
            slide.height = side * 3 / 4;
            slide.dataLength = static_cast<int>(fs::file_size(file));
            slide.path = file.string();
            document.AddSlide(slide);
        }
        if (!document.Export(out.u16string()))
            state.SkipWithError("the export failed");
    }
}
BENCHMARK(BM_PdfImages_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdfImages_Img2pdf(benchmark::State& state)
{
    const fs::path out = orquil::bench::ScratchFolder("presentations") / "img2pdf.pdf";
    std::vector<std::string> args = {"/usr/bin/img2pdf", "-o", out.string()};
    for (const fs::path& file : Jpegs())
        args.push_back(file.string());
    for (auto _ : state)
        if (!Run(args))
            return state.SkipWithError("img2pdf did not run");
    // Once: both documents hold a page and the JPEG itself (no re-encoding) for every picture.
    orquil::bench::SidesAgree(state, ComparePdfs(orquil::bench::ScratchFolder("presentations") / "ours.pdf", out));
}
BENCHMARK(BM_PdfImages_Img2pdf)->Unit(benchmark::kMillisecond)->UseRealTime();

const fs::path& Music()
{
    static const fs::path path = [] {
        const fs::path file = orquil::bench::ScratchFolder("presentations") / "music.wav";
        const int seconds = orquil::bench::FullSize() ? 300 : 10;
        Run({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=44100:duration=" + std::to_string(seconds), "-ac", "2", file.string()});
        return file;
    }();
    return path;
}

void BM_Music_Ours(benchmark::State& state)
{
    const fs::path out = orquil::bench::ScratchFolder("presentations") / "ours.wma";
    // The codec module beside the programs, as the program opens it.
    orquil::presentations::SetAudioCodecModule(
        (fs::path(ORQUIL_BIN_DIR) / orquil::presentations::kAudioModuleName).u16string());
    // The source is made before the timing, as for the reference.
    const std::u16string music = Music().u16string();
    for (auto _ : state)
        if (orquil::presentations::EncodeAudioList({music}, out.u16string(), -1, false) != 0)
            state.SkipWithError("the encoding failed");
}
BENCHMARK(BM_Music_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Music_Ffmpeg(benchmark::State& state)
{
    const fs::path out = orquil::bench::ScratchFolder("presentations") / "ffmpeg.wma";
    for (auto _ : state)
        if (!Run({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", Music().string(), "-c:a", "wmav2", "-ar", "22050",
                  "-ac", "2", "-b:a", "24k", out.string()}))
            return state.SkipWithError("ffmpeg did not run");
    // Once: both files hold the whole source. The encoders may pad the last frame each their own
    // way, so the durations may part by up to two 2048-sample frames at 22,050 Hz (0.19 s).
    const std::optional<double> ours = Duration(orquil::bench::ScratchFolder("presentations") / "ours.wma");
    const std::optional<double> theirs = Duration(out);
    std::string difference;
    if (!ours || !theirs)
        difference = "the sides differ: ffprobe could not read a sound file";
    else if (std::fabs(*ours - *theirs) > 0.19)
        difference = "the sides differ: " + std::to_string(*ours) + " s of sound against " + std::to_string(*theirs);
    orquil::bench::SidesAgree(state, difference);
}
BENCHMARK(BM_Music_Ffmpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Fifty pictures (ten in a quick run, whose figures do not count) with the image plug-ins running,
/// and a stand-in player to copy.
struct PackagePictures {
    fs::path folder;
    fs::path player;
    std::vector<fs::path> files;
    PackagePictures()
    {
        ThreadLib::Initialize();
        folder = orquil::bench::StartDecoderPlugIns("presentations-package");
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER);
        const bool full = orquil::bench::FullSize();
        for (int i = 0; i < (full ? 50 : 10); ++i) {
            const fs::path file = folder / ("p" + std::to_string(i) + ".jpg");
            if (orquil::test::WriteTestJpeg(file, full ? 3000 : 960, full ? 2000 : 720, i))
                files.push_back(file);
        }
        player = folder / "player";
        std::ofstream(player, std::ios::binary) << "#!/bin/sh\n";
        fs::permissions(player, fs::perms::owner_all);
    }
    ~PackagePictures() { orquil::bench::StopDecoderPlugIns(folder); }
};

PackagePictures& Package()
{
    static PackagePictures pictures;
    return pictures;
}

struct BenchHost : orquil::presentations::ISlidoraBuildHost {
    std::u16string BasePlayerPath(bool) override { return Package().player.u16string(); }
    orquil::presentations::ISlidoraAudio* Audio() override { return nullptr; }
};

/// The wizard with every picture as a slide, writing the package at 640 x 480.
std::unique_ptr<orquil::presentations::CSlidoraWizard> PackageWizard()
{
    auto wizard = std::make_unique<orquil::presentations::CSlidoraWizard>(kProgramRegistryKey);
    wizard->Options().SetDefaults();
    wizard->Options().SetOutputSize(0); // 640 x 480
    for (const fs::path& file : Package().files) {
        auto slide = std::make_unique<orquil::presentations::CSlidoraFile>();
        slide->path = file.u16string();
        wizard->Slides().push_back(std::move(slide));
    }
    wizard->SetOutputPath((Package().folder / "show.exe").u16string());
    return wizard;
}

using PageSizes = std::vector<std::pair<long long, long long>>;

/// The width and height of each page picture in ours' package, in order; empty when none was built.
const PageSizes& OursPackagedPages()
{
    static const PageSizes sizes = [] {
        PageSizes found;
        BenchHost host;
        if (PackageWizard()->BuildPackage(host) != 0)
            return found;
        orquil::slideshow::CAppendedFiles container;
        if (!container.Open((Package().folder / "show.exe").u16string(), 0))
            return found;
        const fs::path page = Package().folder / "packaged.jpg";
        for (int i = 0, n = container.GetCount(); i < n; ++i) {
            std::string data(container.Read(i, nullptr, 0), '\0');
            if (data.size() < 2 || container.Read(i, data.data(), static_cast<unsigned>(data.size())) != data.size() ||
                static_cast<unsigned char>(data[0]) != 0xFF || static_cast<unsigned char>(data[1]) != 0xD8)
                continue; // the settings, not a page
            std::ofstream(page, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
            found.push_back(orquil::bench::JpegSize(page));
        }
        container.Close();
        return found;
    }();
    return sizes;
}

void BM_PackagePages_Ours(benchmark::State& state)
{
    // Once: a page for every picture in the package.
    if (!orquil::bench::SidesAgree(state,
                                   orquil::bench::CompareCounts("pages in ours' package",
                                                                static_cast<long long>(OursPackagedPages().size()),
                                                                static_cast<long long>(Package().files.size()))))
        return;
    const auto wizard = PackageWizard();
    BenchHost host;
    for (auto _ : state)
        if (wizard->BuildPackage(host) != 0)
            state.SkipWithError("the package was not built");
}
BENCHMARK(BM_PackagePages_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PackagePages_VipsCjpeg(benchmark::State& state)
{
    const std::string ppm = (Package().folder / "page.ppm").string();
    const std::string jpg = (Package().folder / "page.jpg").string();
    const auto page = [&](const fs::path& file) {
        return Run({"/usr/bin/vipsthumbnail", file.string(), "-s", "640x480", "-o", ppm}) &&
               Run({"/usr/bin/cjpeg", "-quality", "85", "-outfile", jpg, ppm});
    };
    {
        // Once: each picture made into a page of the size ours' package holds for it.
        const PageSizes& ours = OursPackagedPages();
        std::string difference = orquil::bench::CompareCounts("pages", static_cast<long long>(ours.size()),
                                                              static_cast<long long>(Package().files.size()));
        for (std::size_t i = 0; i < Package().files.size() && difference.empty(); ++i) {
            if (!page(Package().files[i]))
                return state.SkipWithError("vipsthumbnail or cjpeg did not run");
            // A fitted side of a fraction of a pixel is rounded down by one and to the nearest by the
            // other (426.67: 426 against 427), so the sizes may be a pixel apart.
            const auto theirs = orquil::bench::JpegSize(jpg);
            if (std::llabs(ours[i].first - theirs.first) > 1 || std::llabs(ours[i].second - theirs.second) > 1)
                difference = orquil::bench::CompareSizes("page " + std::to_string(i), ours[i].first,
                                                         ours[i].second, theirs.first, theirs.second);
        }
        if (!orquil::bench::SidesAgree(state, difference))
            return;
    }
    for (auto _ : state)
        for (const fs::path& file : Package().files)
            if (!page(file))
                state.SkipWithError("vipsthumbnail or cjpeg did not run");
}
BENCHMARK(BM_PackagePages_VipsCjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("package-pages-50", "BM_PackagePages_Ours", "BM_PackagePages_VipsCjpeg", Wall);
ORQUIL_BENCH_RATIO("pdf-images-50", "BM_PdfImages_Ours", "BM_PdfImages_Img2pdf", Wall);
ORQUIL_BENCH_RATIO("music-wmav2", "BM_Music_Ours", "BM_Music_Ffmpeg", Wall);
