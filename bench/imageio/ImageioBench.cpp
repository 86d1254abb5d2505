// 200 JPEGs opened and decoded to 160-pixel thumbnails through the image document and its
// standard decoder, beside vips_thumbnail on the same files. The files are made at set-up:
// 320 x 240 by default, 3000 x 2000 with ORQUIL_BENCH_FULL=1.

#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "plugins/PlugInManager.h"

#include "platform/base/Text.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kFiles = 200;
constexpr int kThumbnail = 160;

struct JpegFolder {
    std::filesystem::path folder;
    std::vector<std::string> files;
    bool ready = false;

    JpegFolder()
    {
        if (VIPS_INIT("bench_imageio") != 0)
            return;
        folder = std::filesystem::temp_directory_path() / ("orquil-bench-jpegs-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "home");
        ::setenv("ORQUIL_HOME", (folder / "home").c_str(), 1);
        const bool full = std::getenv("ORQUIL_BENCH_FULL") != nullptr;
        const int width = full ? 3000 : 320;
        const int height = full ? 2000 : 240;
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
        for (int i = 0; i < kFiles; ++i) {
            for (std::size_t p = 0; p < pixels.size(); ++p)
                pixels[p] = static_cast<unsigned char>((p / 3 % width) + (p / 3 / width) * (i + 1) + p % 3 * 40);
            VipsImage* image =
                vips_image_new_from_memory(pixels.data(), pixels.size(), width, height, 3, VIPS_FORMAT_UCHAR);
            const std::string name = (folder / ("photo" + std::to_string(i) + ".jpg")).string();
            const bool saved = image != nullptr && vips_jpegsave(image, name.c_str(), "Q", 85, nullptr) == 0;
            if (image != nullptr)
                g_object_unref(image);
            if (!saved)
                return;
            files.push_back(name);
        }
        CDIBFactory::CreateInstance();
        PlugInManagerStartup startup;
        startup.productTitle = u"Orquil Vantor 7";
        startup.programFolder = orquil::text::Utf8ToUtf16(ORQUIL_BIN_DIR);
        ThePlugInManager().Init(startup);
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER);
        ready = true;
    }
    ~JpegFolder()
    {
        ThePlugInManager().Shutdown();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

JpegFolder& Folder()
{
    static JpegFolder folder;
    return folder;
}

void BM_DocumentThumbnails(benchmark::State& state)
{
    JpegFolder& folder = Folder();
    if (!folder.ready) {
        state.SkipWithError("no JPEG folder or no standard decoder");
        return;
    }
    ImageDecodeRequest request;
    request.width = kThumbnail;
    request.height = kThumbnail;
    for (auto _ : state) {
        for (const std::string& file : folder.files) {
            Image image(orquil::text::Utf8ToUtf16(file).c_str(), 0);
            if (!image.Decode(request)) {
                state.SkipWithError("a thumbnail failed");
                return;
            }
            benchmark::DoNotOptimize(image.GetPageDIB()->GetBits());
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_DocumentThumbnails)->Unit(benchmark::kMillisecond);

void BM_VipsThumbnail(benchmark::State& state)
{
    JpegFolder& folder = Folder();
    if (!folder.ready) {
        state.SkipWithError("no JPEG folder");
        return;
    }
    for (auto _ : state) {
        for (const std::string& file : folder.files) {
            VipsImage* thumbnail = nullptr;
            if (vips_thumbnail(file.c_str(), &thumbnail, kThumbnail, nullptr) != 0) {
                state.SkipWithError("vips_thumbnail failed");
                return;
            }
            std::size_t size = 0;
            void* memory = vips_image_write_to_memory(thumbnail, &size);
            benchmark::DoNotOptimize(memory);
            g_free(memory);
            g_object_unref(thumbnail);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_VipsThumbnail)->Unit(benchmark::kMillisecond);

} // namespace
