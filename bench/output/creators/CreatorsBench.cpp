// An image PDF of twenty twelve-megapixel JPEGs: our build decodes each picture, encodes it again
// as a JPEG and embeds it; the reference does the same with djpeg, cjpeg and img2pdf, encoding
// as our JPEG encoder's defaults do (quality 90, full-resolution colour).

#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/QuietTool.h"
#include "core/ThreadLib.h"
#include "output/creators/PDFOptions.h"
#include "output/creators/PdfBuild.h"
#include "tests/support/TestJpeg.h"

#include <filesystem>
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
    for (auto _ : state)
        if (!build.Run(orquil::creators::kPdfImages, slides, options, out.u16string(), host))
            state.SkipWithError("the build failed");
}
BENCHMARK(BM_PdfBuild_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdfBuild_DjpegCjpegImg2pdf(benchmark::State& state)
{
    const fs::path out = Twenty().folder / "reference.pdf";
    const std::string ppm = (Twenty().folder / "page.ppm").string();
    for (auto _ : state) {
        std::vector<std::string> img2pdf = {"/usr/bin/img2pdf", "-o", out.string()};
        for (std::size_t i = 0; i < Twenty().files.size(); ++i) {
            const std::string jpeg = (Twenty().folder / ("again" + std::to_string(i) + ".jpg")).string();
            if (!Run({"/usr/bin/djpeg", "-outfile", ppm, Twenty().files[i].string()}) ||
                !Run({"/usr/bin/cjpeg", "-quality", "90", "-sample", "1x1", "-outfile", jpeg, ppm}))
                state.SkipWithError("djpeg or cjpeg did not run");
            img2pdf.push_back(jpeg);
        }
        if (!Run(img2pdf))
            state.SkipWithError("img2pdf did not run");
    }
}
BENCHMARK(BM_PdfBuild_DjpegCjpegImg2pdf)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("pdf-build-20", "BM_PdfBuild_Ours", "BM_PdfBuild_DjpegCjpegImg2pdf", Wall);
