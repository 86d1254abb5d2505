// A web album's pictures and pages. Images: N JPEGs (200 of 12 megapixels with
// ORQUIL_BENCH_FULL=1) become square 150-pixel thumbnails and 1024-pixel images, ours through the
// generator (decode fitted, square cut, encode through the plug-ins) and libvips through its
// thumbnail operation with a centre crop and its JPEG writer. Pages: the Grid style's two
// stylesheets over one page document of 40 pictures, ours through the generator's stylesheet runs
// and libxslt with the same parameters.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "output/album/AlbumStylesheetsModule.h"
#include "output/album/CAlbumGenerator.h"
#include "output/album/CSettings.h"
#include "output/album/CStyle.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imageio/EncodeParams.h"
#include "imageio/ImageEncoder.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltutils.h>
#include <vips/vips.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Inputs shared by the four benchmarks, built once by Data() and then only read by them. pictures,
// entries and names run in step: index i is the same picture in each. document, thumbnailPages and
// imagePages come from one generator pass over the same 40 pictures, so both page benchmarks
// produce the same set of pages.
struct Fixture {
    std::filesystem::path folder;
    std::vector<std::filesystem::path> pictures;
    std::vector<DirEntryRefCountPtr> entries;
    std::vector<std::u16string> names;
    CStyle imagesOnly;
    CStyle grid;
    std::filesystem::path document;
    CAlbumGenerator::ThumbnailPageList thumbnailPages;
    CAlbumGenerator::ImagePageList imagePages;
};

// Builds the fixture on the first call and hands out the same object afterwards. Each benchmark
// calls it ahead of its timing loop, so the set-up is not measured. The object is held by pointer
// and not deleted, so the exit handler registered inside can still read its folder.
Fixture& Data()
{
    static Fixture* fixture = [] {
        auto* f = new Fixture;
        // The process id keeps two runs at the same time out of each other's folders.
        f->folder = std::filesystem::temp_directory_path() / ("orquil-album-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(f->folder / "home");
        ::setenv("ORQUIL_HOME", (f->folder / "home").c_str(), 1);
        // Takes the error_code form of remove_all, since an exception leaving an exit handler
        // would end the process through std::terminate.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Data().folder, ignored);
        });
        CDIBFactory::CreateInstance();
        PlugInManagerStartup startup;
        startup.productTitle = u"Orquil Vantor 7";
        startup.programFolder = orquil::text::Utf8ToUtf16(ORQUIL_BIN_DIR);
        ThePlugInManager().Init(startup);
        // Both kinds are needed: the pictures are encoded below and decoded again by the
        // generator.
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER);
        // The pages' stylesheet processor beside the programs, as the program opens it.
        album::SetAlbumStylesheetsModule(
            orquil::text::Utf8ToUtf16(std::string(ORQUIL_BIN_DIR) + "/" + album::kAlbumStylesheetsModuleName));
        VIPS_INIT("bench_output_album");

        const bool full = orquil::bench::FullSize();
        const int count = full ? 200 : 6;
        const int width = full ? 4000 : 1600;
        const int height = full ? 3000 : 1200;
        // 24 bits a pixel, hence the three bytes a column in the loop below.
        CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
        for (int y = 0; y < height; ++y) {
            BYTE* row = dib->GetScanLine(y);
            // x counts bytes, so x / 3 is the column and x % 3 the channel. Multiplying before
            // dividing keeps the ramp from collapsing to zero. At width 1600 and height 1200, x =
            // 2400 and y = 600 give 127 + 127 + 0 = 254; the next channel gives 314, which the
            // mask wraps to 58.
            for (int x = 0; x < width * 3; ++x)
                row[x] = static_cast<BYTE>((x / 3 * 255 / width + y * 255 / height + (x % 3) * 60) & 0xFF);
        }
        std::unique_ptr<std::uint8_t[]> params(LoadDefaultEncodeParams(kAlbumJpg));
        std::filesystem::create_directories(f->folder / "in");
        const auto first = f->folder / "in" / "p0.jpg";
        // The picture is encoded once; the rest are byte copies of p0.jpg, so every picture asks
        // the same decoding work of either side.
        EncodeDIBToFile(dib, kAlbumJpg, params.get(), first.u16string().c_str(), nullptr, nullptr);
        for (int i = 0; i < count; ++i) {
            const auto path = f->folder / "in" / ("p" + std::to_string(i) + ".jpg");
            // p0.jpg is already in place, and copy_file would throw on copying a file onto itself.
            if (i > 0)
                std::filesystem::copy_file(first, path);
            f->pictures.push_back(path);
            f->entries.push_back(MakeDirEntry(std::make_shared<CAsset>(path.u16string(), DirEntryRefCountPtr(),
                                                                       DirEntryRefCountPtr(), nullptr, false, false),
                                              DirEntryRefCountPtr(), nullptr));
            f->names.push_back(u"p" + orquil::text::Utf8ToUtf16(std::to_string(i)));
        }
        f->imagesOnly.Name = u"Images";
        f->grid.Load(std::filesystem::path(ALBUM_STYLES_DIR) / "Grid");

        // One page document of 40 pictures for the stylesheet runs.
        CSettings settings;
        settings.SetDefaults((f->folder / "pages").u16string(), u"", f->grid);
        settings.Header.UseImage = 0;
        // Made by hand, because only the page steps use this folder and no Generate call runs on
        // it.
        std::filesystem::create_directories(f->folder / "pages" / "pages" / "image");
        std::filesystem::create_directories(f->folder / "pages" / "pages" / "thumbnail");
        // All 40 places share the first picture's entry; the paths set below are what differ, for
        // example images/thumbnail/p7.jpg for i = 7.
        std::vector<DirEntryRefCountPtr> forty(40, f->entries[0]);
        std::vector<CAlbumGenerator::CImageData> data(40);
        for (int i = 0; i < 40; ++i) {
            data[static_cast<std::size_t>(i)].ThumbnailPath = u"images/thumbnail/p" + orquil::text::Utf8ToUtf16(std::to_string(i)) + u".jpg";
            data[static_cast<std::size_t>(i)].ImagePath = u"images/image/p" + orquil::text::Utf8ToUtf16(std::to_string(i)) + u".jpg";
        }
        CAlbumGenerator generator(nullptr);
        // BuildPages fills the two page lists that WritePageDocument then takes, so it has to come
        // first.
        generator.BuildPages(f->grid, settings, forty, data, f->thumbnailPages, f->imagePages);
        f->document = generator.WritePageDocument(f->grid, settings, f->thumbnailPages, f->imagePages, u"", u"");
        return f;
    }();
    return *fixture;
}

// The defaults are set first and then overridden; the other way round they could undo the sizes
// given here. The sizes match those passed to vips_thumbnail on the other side.
CSettings ImageSettings(const std::filesystem::path& output)
{
    CSettings settings;
    settings.SetDefaults(output.u16string(), u"", Data().imagesOnly);
    settings.IncludeHeader = 0;
    settings.ThumbnailWidth = 150;
    settings.ThumbnailHeight = 150;
    settings.SquareThumbnails = 1;
    settings.ImageWidth = 1024;
    settings.ImageHeight = 1024;
    // The check after the run expects two JPEGs a picture, so full-size images are left out.
    settings.IncludeFullSizeImages = 0;
    return settings;
}

/// The files of one kind a run wrote below its folder, for the check that both sides wrote them all.
long long FilesEndingIn(const std::filesystem::path& folder, const std::string& suffix)
{
    long long count = 0;
    // With the error code, a folder that cannot be opened gives an empty walk and a count of 0,
    // which the callers' comparison then reports.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // Each match adds 1. For "p0.jpg" and ".jpg" the comparison starts at 6 - 4 = 2; a name
        // that is nothing but the suffix is not counted.
        count += entry.is_regular_file() && name.size() > suffix.size() &&
                 name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    }
    return count;
}

void BM_AlbumImages_Ours(benchmark::State& state)
{
    Fixture& f = Data();
    const auto output = f.folder / "ours";
    for (auto _ : state) {
        // Clearing the folder and making the settings stay off the clock. Each pass starts empty,
        // so the count after the loop covers the last pass alone.
        state.PauseTiming();
        std::filesystem::remove_all(output);
        std::filesystem::create_directories(output);
        const CSettings settings = ImageSettings(output);
        state.ResumeTiming();
        CAlbumGenerator generator(nullptr);
        std::u16string start;
        benchmark::DoNotOptimize(generator.Generate(f.imagesOnly, settings, f.entries, f.names, nullptr, nullptr, start));
    }
    // A thumbnail and a picture for each, as libvips writes.
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("pictures written", FilesEndingIn(output, ".jpg"),
                                                                   2 * (long long)f.pictures.size()));
}
// Real time counts work done on other threads too, and suits the Wall ratios at the end.
BENCHMARK(BM_AlbumImages_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AlbumImages_Vips(benchmark::State& state)
{
    Fixture& f = Data();
    const auto output = f.folder / "vips";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(output);
        // vips_jpegsave does not create folders, so both must exist before the first save.
        std::filesystem::create_directories(output / "thumbnail");
        std::filesystem::create_directories(output / "image");
        state.ResumeTiming();
        for (std::size_t i = 0; i < f.pictures.size(); ++i) {
            const std::string name = "p" + std::to_string(i) + ".jpg";
            VipsImage* thumbnail = nullptr;
            // With the crop, the picture is shrunk to cover the box and then cut: 1600 by 1200
            // becomes 200 by 150, then 150 by 150. A picture that fails writes no file and so
            // shows in the count.
            if (vips_thumbnail(f.pictures[i].c_str(), &thumbnail, 150, "height", 150, "crop", VIPS_INTERESTING_CENTRE,
                               nullptr) == 0) {
                vips_jpegsave(thumbnail, (output / "thumbnail" / name).c_str(), nullptr);
                // libvips computes pixels on demand, largely during the save, so the reference is
                // dropped only after it.
                g_object_unref(thumbnail);
            }
            VipsImage* image = nullptr;
            // Without a crop the picture is fitted inside the box: 1600 by 1200 becomes 1024 by
            // 768.
            if (vips_thumbnail(f.pictures[i].c_str(), &image, 1024, "height", 1024, nullptr) == 0) {
                vips_jpegsave(image, (output / "image" / name).c_str(), nullptr);
                g_object_unref(image);
            }
        }
    }
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("pictures written", FilesEndingIn(output, ".jpg"),
                                                                   2 * (long long)f.pictures.size()));
}
BENCHMARK(BM_AlbumImages_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AlbumPages_Ours(benchmark::State& state)
{
    Fixture& f = Data();
    CSettings settings;
    settings.SetDefaults((f.folder / "pages").u16string(), u"", f.grid);
    for (auto _ : state) {
        CAlbumGenerator generator(nullptr);
        // The folder is not cleared between passes, so from the second one on the pages already
        // exist.
        generator.OverwriteConfirmed = 1;
        benchmark::DoNotOptimize(
            generator.WritePages(f.document, f.grid, settings, f.thumbnailPages, f.imagePages, nullptr, nullptr));
    }
    // As many pages as the stylesheet runs of the reference write.
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("pages written", FilesEndingIn(f.folder / "pages", ".html"),
                                                                   (long long)(f.thumbnailPages.size() + f.imagePages.size())));
}
BENCHMARK(BM_AlbumPages_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AlbumPages_Xslt(benchmark::State& state)
{
    Fixture& f = Data();
    const auto out = f.folder / "xslt";
    std::filesystem::create_directories(out);
    for (auto _ : state) {
        // The document and both stylesheets are parsed inside the loop, once a pass, so their
        // parsing is timed along with the page runs.
        xmlDocPtr document = xmlReadFile(f.document.c_str(), nullptr, 0);
        xsltStylesheetPtr thumbnails =
            xsltParseStylesheetFile(reinterpret_cast<const xmlChar*>((f.grid.Folder / "thumbnail.xsl").c_str()));
        xsltStylesheetPtr images =
            xsltParseStylesheetFile(reinterpret_cast<const xmlChar*>((f.grid.Folder / "image.xsl").c_str()));
        auto run = [&](xsltStylesheetPtr sheet, const std::string& name, const std::string& value, const std::string& file) {
            // libxslt takes name and value pairs ended by a null. Values are evaluated as XPath,
            // so a bare number works, while a text value would need quotes of its own.
            const char* params[] = {name.c_str(), value.c_str(), nullptr};
            xmlDocPtr result = xsltApplyStylesheet(sheet, document, params);
            // Saving with the stylesheet applies its own output settings; the final 0 means no
            // compression.
            xsltSaveResultToFilename((out / file).c_str(), result, sheet, 0);
            xmlFreeDoc(result);
        };
        // File numbers start at 0 and the parameter at 1: u = 0 passes "1" and writes t0.html. The
        // letters t and i keep the two kinds apart in one folder.
        for (std::size_t u = 0; u < f.thumbnailPages.size(); ++u)
            run(thumbnails, "ThumbnailPageStartItem", std::to_string(u + 1), "t" + std::to_string(u) + ".html");
        for (std::size_t k = 0; k < f.imagePages.size(); ++k)
            run(images, "ImagePageStartItem", std::to_string(k + 1), "i" + std::to_string(k) + ".html");
        // Each stylesheet owns its parsed file and frees it; the page document is separate and
        // needs its own call.
        xsltFreeStylesheet(thumbnails);
        xsltFreeStylesheet(images);
        xmlFreeDoc(document);
    }
    // Later passes overwrite the same names, so the count does not grow with the number of passes.
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("pages written", FilesEndingIn(out, ".html"),
                                                                   (long long)(f.thumbnailPages.size() + f.imagePages.size())));
}
BENCHMARK(BM_AlbumPages_Xslt)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The benchmarks are named here as text, so renaming a function means changing its name here as
// well.
ORQUIL_BENCH_RATIO("album-images", "BM_AlbumImages_Ours", "BM_AlbumImages_Vips", Wall);
ORQUIL_BENCH_RATIO("album-pages", "BM_AlbumPages_Ours", "BM_AlbumPages_Xslt", Wall);
