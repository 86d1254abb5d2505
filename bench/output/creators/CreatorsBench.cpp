// An image PDF of twenty twelve-megapixel JPEGs: our build decodes each picture, encodes it again
// as a JPEG and embeds it; the reference does the same with djpeg, cjpeg and img2pdf, encoding
// as our JPEG encoder's defaults do (quality 90, full-resolution colour, and Huffman tables made
// for each picture: our encoder always optimizes them, so cjpeg is asked to as well). Before
// either is timed, each side's PDF must hold a page and a JPEG-coded image for every picture.

#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/QuietTool.h"
#include "core/ThreadLib.h"
#include "output/creators/PDFOptions.h"
#include "output/creators/PdfBuild.h"
#include "tests/support/TestJpeg.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool Run(std::vector<std::string> args)
{
    return orquil::bench::QuietTool(std::move(args)).Run().succeeded;
}

struct Pictures {
    fs::path folder;
    std::vector<fs::path> files;
    Pictures()
    {
        ThreadLib::Initialize();
        folder = orquil::bench::StartDecoderPlugIns("creators");
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER);
        const bool full = orquil::bench::FullSize();
        for (int i = 0; i < 20; ++i) {
            const fs::path file = folder / ("p" + std::to_string(i) + ".jpg");
            if (orquil::test::WriteTestJpeg(file, full ? 4000 : 640, full ? 3000 : 480, i))
                files.push_back(file);
        }
        fs::create_directories(folder / "tmp");
    }
    ~Pictures() { orquil::bench::StopDecoderPlugIns(folder); }
};

Pictures& Twenty()
{
    static Pictures pictures;
    return pictures;
}

/// How often a name is followed (after white space) by the value name, the value not going on
/// in letters: "/Type /Page" but not "/Type /Pages"; "/Filter [/DCTDecode]" as "/Filter /DCTDecode".
long long NamedValues(const std::string& pdf, std::string_view name, std::string_view value)
{
    long long found = 0;
    for (std::size_t at = pdf.find(name); at != std::string::npos; at = pdf.find(name, at + 1)) {
        std::size_t next = at + name.size();
        while (next < pdf.size() && std::isspace(static_cast<unsigned char>(pdf[next])))
            ++next;
        if (next < pdf.size() && pdf[next] == '[') // a filter may be given as an array of one
            while (++next < pdf.size() && std::isspace(static_cast<unsigned char>(pdf[next]))) {
            }
        const std::size_t end = next + value.size();
        if (pdf.compare(next, value.size(), value) == 0 &&
            (end >= pdf.size() || !std::isalpha(static_cast<unsigned char>(pdf[end]))))
            ++found;
    }
    return found;
}

/// A page and a JPEG-coded image a picture.
std::string PdfDifference(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const long long pictures = static_cast<long long>(Twenty().files.size());
    const std::string side = file.filename().string();
    std::string difference = orquil::bench::CompareCounts(side + ": pages", NamedValues(pdf, "/Type", "/Page"), pictures);
    if (difference.empty())
        difference = orquil::bench::CompareCounts(side + ": images", NamedValues(pdf, "/Subtype", "/Image"), pictures);
    if (difference.empty())
        difference = orquil::bench::CompareCounts(side + ": JPEG-coded images", NamedValues(pdf, "/Filter", "/DCTDecode"),
                                                  pictures);
    return difference;
}

void BM_PdfBuild_Ours(benchmark::State& state)
{
    orquil::creators::PDFOptions options(u"Software\\CreatorsBench");
    orquil::presentations::SlidoraFileList slides;
    for (const fs::path& file : Twenty().files) {
        auto slide = std::make_unique<orquil::presentations::CSlidoraFile>();
        slide->path = file.u16string();
        slides.push_back(std::move(slide));
    }
    orquil::presentations::PDFSlideExport slideWriter;
    orquil::presentations::PDFImageExport imageWriter;
    orquil::creators::CPdfBuild build(slideWriter, imageWriter);
    build.SetTemporaryFolder((Twenty().folder / "tmp").u16string());
    orquil::creators::IPdfBuildHost host;
    const fs::path out = Twenty().folder / "ours.pdf";
    if (!orquil::bench::SidesAgree(state, build.Run(orquil::creators::kPdfImages, slides, options, out.u16string(), host)
                                              ? PdfDifference(out)
                                              : std::string("the build failed")))
        return;
    for (auto _ : state)
        if (!build.Run(orquil::creators::kPdfImages, slides, options, out.u16string(), host))
            state.SkipWithError("the build failed");
}
BENCHMARK(BM_PdfBuild_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Each picture decoded and encoded again by djpeg and cjpeg, the JPEGs put in a PDF by img2pdf.
bool BuildWithTools(const fs::path& out)
{
    const std::string ppm = (Twenty().folder / "page.ppm").string();
    std::vector<std::string> img2pdf = {"/usr/bin/img2pdf", "-o", out.string()};
    for (std::size_t i = 0; i < Twenty().files.size(); ++i) {
        const std::string jpeg = (Twenty().folder / ("again" + std::to_string(i) + ".jpg")).string();
        if (!Run({"/usr/bin/djpeg", "-outfile", ppm, Twenty().files[i].string()}) ||
            !Run({"/usr/bin/cjpeg", "-quality", "90", "-sample", "1x1", "-optimize", "-outfile", jpeg, ppm}))
            return false;
        img2pdf.push_back(jpeg);
    }
    return Run(img2pdf);
}

void BM_PdfBuild_DjpegCjpegImg2pdf(benchmark::State& state)
{
    const fs::path out = Twenty().folder / "reference.pdf";
    if (!orquil::bench::SidesAgree(state, BuildWithTools(out) ? PdfDifference(out)
                                                              : std::string("djpeg, cjpeg or img2pdf did not run")))
        return;
    for (auto _ : state)
        if (!BuildWithTools(out))
            state.SkipWithError("djpeg, cjpeg or img2pdf did not run");
}
BENCHMARK(BM_PdfBuild_DjpegCjpegImg2pdf)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("pdf-build-20", "BM_PdfBuild_Ours", "BM_PdfBuild_DjpegCjpegImg2pdf", Wall);
