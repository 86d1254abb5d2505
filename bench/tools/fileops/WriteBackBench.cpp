// Writing 50 processed JPEGs back with their metadata: the safe write (a temporary file beside the
// target, the source's format, the pages' metadata, the replacement) beside libvips saving the
// same decoded pixels through its API, metadata kept. Both encode at quality 90 with full-size
// chroma and optimised coding, as the standard encoder's defaults do.
//
// The floor: a write-back goes over the user's original, so ours flushes each new file to the
// disk before it takes the original's name, and then the folder's entry, or a crash could leave
// a damaged or lost picture; libvips leaves its bytes in the page cache. The floor is libvips
// saving to a name beside the target with the same flushes and rename around it, which costs
// what those flushes cost on a busy disk.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/VipsPictureSet.h"
#include "imageio/Image.h"
#include "batch/tools/CImageOperationHelper.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 50;
constexpr char kRatingMark[] = "xmp:Rating";

bool Holds(const fs::path& path, const std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    return bytes.find(text) != std::string::npos;
}

struct Source {
    fs::path path;
    std::unique_ptr<Image> document;
    CDIBPtr pixels;
    VipsImage* decoded = nullptr;
};

struct Environment {
    fs::path folder;
    std::vector<Source> sources;
    bool ready = false;

    Environment()
    {
        folder = orquil::bench::StartVipsAndCodecs("bench_fileops_writeback", "writeback");
        if (folder.empty())
            return;
        const fs::path in = folder / "in";
        const std::vector<fs::path> written = orquil::bench::WritePictureSet(
            in, "photo", ".jpg", kFiles, orquil::bench::BenchPictureSize(3000, 2000), 92, [](int i) {
                return std::pair{i + 1, 3};
            });
        if (written.empty())
            return;
        // The metadata a camera and the catalogue leave: EXIF and an XMP rating, in one run.
        const std::string tag = "exiftool -q -overwrite_original -Artist=Bench -Make=Bench -Model=Writer "
                                "-DateTimeOriginal='2024:05:01 10:00:00' -XMP-xmp:Rating=3 '" +
                                in.string() + "' >/dev/null 2>&1";
        if (std::system(tag.c_str()) != 0 || !Holds(in / "photo0.jpg", kRatingMark))
            return;
        for (const fs::path& path : written) {
            Source source;
            source.path = path;
            source.document = std::make_unique<Image>(source.path.u16string().c_str(), 0);
            ImageDecodeRequest decode = WholePageRequest();
            decode.bitsPerPixel = 24;
            if (source.document->Open() != 0 || source.document->SetCurrentPage(0) != 0 ||
                !source.document->Decode(decode))
                return;
            source.pixels = source.document->GetPageDIB(0);
            VipsImage* file = vips_image_new_from_file(source.path.c_str(), nullptr);
            source.decoded = file ? vips_image_copy_memory(file) : nullptr;
            if (file)
                g_object_unref(file);
            if (!source.pixels.IsValid() || source.decoded == nullptr)
                return;
            sources.push_back(std::move(source));
        }
        ready = true;
    }
    ~Environment()
    {
        for (Source& source : sources) {
            if (source.decoded)
                g_object_unref(source.decoded);
            source.document.reset();
        }
        orquil::bench::StopDecoderPlugIns(folder);
    }
};

Environment& Env()
{
    static Environment environment;
    return environment;
}

void BM_WriteBack_Ours(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ready) {
        state.SkipWithError("no set-up (libvips, the plug-ins or exiftool)");
        return;
    }
    const fs::path out = env.folder / "ours";
    orquil::bench::RunsIntoEmptyFolder(state, out, [&] {
        for (Source& source : env.sources) {
            ProcessedImageWrite request;
            request.sourcePath = source.path.u16string();
            request.targetPath = (out / source.path.filename()).u16string();
            request.source = source.document.get();
            request.pageCount = 1;
            request.writeMetadata = true;
            request.pageProvider = [&source](int) { return source.pixels; };
            if (!CImageOperationHelper::WriteProcessedImage(request).written) {
                state.SkipWithError("a write failed");
                return false;
            }
        }
        return true;
    });
    if (!Holds(out / "photo0.jpg", kRatingMark))
        state.SkipWithError("the metadata was not kept");
}
BENCHMARK(BM_WriteBack_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Flushes a file's bytes, or a folder's entries, to the disk.
bool Flushed(const fs::path& path, bool folder)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed;
}

/// libvips saves each picture over its own: as it is (the reference), or, for the floor, beside it
/// with the safe write's steps (the new file flushed, renamed over the old, the folder flushed).
void VipsWriteBack(benchmark::State& state, const char* folder, bool safely)
{
    Environment& env = Env();
    if (!env.ready) {
        state.SkipWithError("no set-up (libvips, the plug-ins or exiftool)");
        return;
    }
    const fs::path out = env.folder / folder;
    orquil::bench::RunsIntoEmptyFolder(state, out, [&] {
        for (const Source& source : env.sources) {
            const fs::path target = out / source.path.filename();
            const fs::path written = safely ? out / ("new-" + source.path.filename().string()) : target;
            if (vips_jpegsave(source.decoded, written.c_str(), "Q", 90, "optimize_coding", TRUE, "subsample_mode",
                              VIPS_FOREIGN_SUBSAMPLE_OFF, nullptr) != 0 ||
                (safely && (!Flushed(written, false) || std::rename(written.c_str(), target.c_str()) != 0 ||
                            !Flushed(out, true)))) {
                state.SkipWithError("libvips or a flush failed");
                return false;
            }
        }
        return true;
    });
    if (!Holds(out / "photo0.jpg", kRatingMark))
        return state.SkipWithError("libvips did not keep the metadata");
    // Once: the same pixels written at the same quality, apart by the two encoders' rounding.
    orquil::bench::SidesAgree(state, orquil::bench::CompareOutputFolders(env.folder / "ours", out, 16, 38));
}

void BM_WriteBack_Vips(benchmark::State& state)
{
    VipsWriteBack(state, "vips", false);
}
BENCHMARK(BM_WriteBack_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();

void Floor_WriteBack_VipsFlushed(benchmark::State& state)
{
    VipsWriteBack(state, "vips-flushed", true);
}
BENCHMARK(Floor_WriteBack_VipsFlushed)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("writeback-50-jpegs", "BM_WriteBack_Ours", "BM_WriteBack_Vips", Wall);
ORQUIL_BENCH_RATIO("writeback-50-jpegs-floor", "BM_WriteBack_Ours", "Floor_WriteBack_VipsFlushed", Wall);

} // namespace
