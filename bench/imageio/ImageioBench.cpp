// Thumbnails of JPEG folders through the image document and its standard decoder, beside libvips.
//
// Documents: 200 JPEGs (320 x 240, or 3000 x 2000 with ORQUIL_BENCH_FULL=1) to 160 pixels, one after
// the other on the calling thread, beside vips_thumbnail with its own threads.
//
// Folder: 100 camera-like JPEGs (600 x 400, or 6000 x 4000 with ORQUIL_BENCH_FULL=1) with an EXIF
// thumbnail, made at set-up, to 160 pixels on every core: one document per worker, as the data
// manager runs them, beside vips_thumbnail on the same files and as many workers; and the floor of
// one core: tjDecompress2 at 1/8 scale followed by our area scaler. Wall and process CPU time.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/DecoderPlugIns.h"
#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ImageScaling.h"
#include "plugins/PlugInManager.h"

#include "platform/base/Text.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#include <vips/vips.h>
#include <vips/vector.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ORQUIL_BENCH_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORQUIL_BENCH_SANITIZED 1
#endif
#endif
#ifndef ORQUIL_BENCH_SANITIZED
#define ORQUIL_BENCH_SANITIZED 0
#endif

namespace {

constexpr int kDocumentFiles = 200;
constexpr int kFolderFiles = 100;
constexpr int kThumbnail = 160;

int Workers()
{
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

/// The width and height of the thumbnail a side made of each file, by file; 0 x 0 where it made none.
using MadeSizes = std::vector<std::pair<int, int>>;

/// What each of our runs made, by benchmark, for the check after its reference.
MadeSizes& OursMade(const std::string& benchmark, int count)
{
    static std::map<std::string, MadeSizes> made;
    MadeSizes& sizes = made[benchmark];
    sizes.resize(static_cast<std::size_t>(count));
    return sizes;
}

/// Once, after the reference's runs: each file's thumbnail of the same size on both sides, within a
/// pixel (the sides round the short side each their own way).
bool CheckThumbnails(benchmark::State& state, const MadeSizes& ours, const MadeSizes& theirs)
{
    long long alike = 0;
    for (std::size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
        alike += ours[i].first > 0 && std::abs(ours[i].first - theirs[i].first) <= 1 &&
                 std::abs(ours[i].second - theirs[i].second) <= 1;
    return orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("thumbnails of the same size", alike,
                                                                         static_cast<long long>(theirs.size())));
}

// Runs body(i) for i in [0, count) on the given number of threads, each taking the next index.
void RunOnWorkers(int workers, int count, const std::function<bool(int)>& body, std::atomic<bool>& failed)
{
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next++; i < count && !failed; i = next++)
            if (!body(i))
                failed = true;
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < workers; ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
}

// Each iteration runs body over every file, on the calling thread or on every core; reports process
// CPU time and files per second.
void MeasureFiles(benchmark::State& state, int count, bool allCores, const std::function<bool(int)>& body)
{
    std::atomic<bool> failed{false};
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        RunOnWorkers(allCores ? Workers() : 1, count, body, failed);
    cpu.Report(state);
    if (failed)
        state.SkipWithError("a thumbnail failed");
    state.SetItemsProcessed(state.iterations() * count);
}

// The process-wide set-up: libvips, the buffer factory, the plug-in manager with the standard decoder,
// and a private folder for the files.
struct Environment {
    std::filesystem::path folder;
    bool ready = false;

    Environment()
    {
        if (VIPS_INIT("bench_imageio") != 0)
            return;
        vips_cache_set_max(0);
#if ORQUIL_BENCH_SANITIZED
        // The reference's vector code frees its compiled programs without a lock: with workers side
        // by side under the sanitizer's timing it faults now and then. A sanitized run's figures are
        // never compared, so it does without.
        vips_vector_set_enabled(FALSE);
#endif
        folder = orquil::bench::StartDecoderPlugIns("jpegs");
        ready = true;
    }
    ~Environment() { orquil::bench::StopDecoderPlugIns(folder); }
};

Environment& Env()
{
    static Environment environment;
    return environment;
}

// --- The document folder: 200 plain JPEGs written by libvips ---------------------------------------

struct DocumentFolder {
    std::vector<std::string> files;
    std::vector<std::u16string> names;

    DocumentFolder()
    {
        if (!Env().ready)
            return;
        const bool full = orquil::bench::FullSize();
        const int width = full ? 3000 : 320;
        const int height = full ? 2000 : 240;
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
        for (int i = 0; i < kDocumentFiles; ++i) {
            for (std::size_t p = 0; p < pixels.size(); ++p)
                pixels[p] = static_cast<unsigned char>((p / 3 % width) + (p / 3 / width) * (i + 1) + p % 3 * 40);
            VipsImage* image =
                vips_image_new_from_memory(pixels.data(), pixels.size(), width, height, 3, VIPS_FORMAT_UCHAR);
            const std::string name = (Env().folder / ("photo" + std::to_string(i) + ".jpg")).string();
            const bool saved = image != nullptr && vips_jpegsave(image, name.c_str(), "Q", 85, nullptr) == 0;
            if (image != nullptr)
                g_object_unref(image);
            if (!saved) {
                files.clear();
                return;
            }
            files.push_back(name);
            names.push_back(orquil::text::Utf8ToUtf16(name));
        }
    }
};

const DocumentFolder& Documents()
{
    static DocumentFolder folder;
    return folder;
}

bool DocumentThumbnail(const std::u16string& file, bool embedded, std::pair<int, int>& made)
{
    ImageDecodeRequest request;
    request.width = kThumbnail;
    request.height = kThumbnail;
    request.pluginOption = embedded ? 1 : 0;
    Image image(file.c_str(), 0);
    if (!image.Decode(request))
        return false;
    const CDIBPtr dib = image.GetPageDIB();
    benchmark::DoNotOptimize(dib.IsValid() ? dib->GetBits() : nullptr);
    if (dib.IsValid())
        made = {dib->GetWidth(), dib->GetHeight()};
    return dib.IsValid();
}

bool VipsThumbnail(const std::string& file, std::pair<int, int>& made)
{
    VipsImage* thumbnail = nullptr;
    if (vips_thumbnail(file.c_str(), &thumbnail, kThumbnail, nullptr) != 0)
        return false;
    made = {vips_image_get_width(thumbnail), vips_image_get_height(thumbnail)};
    std::size_t size = 0;
    void* memory = vips_image_write_to_memory(thumbnail, &size);
    benchmark::DoNotOptimize(memory);
    g_free(memory);
    g_object_unref(thumbnail);
    return memory != nullptr;
}

void BM_DocumentThumbnails(benchmark::State& state)
{
    const DocumentFolder& folder = Documents();
    if (folder.files.empty())
        return state.SkipWithError("no JPEG folder or no standard decoder");
    MadeSizes& made = OursMade("documents", kDocumentFiles);
    MeasureFiles(state, kDocumentFiles, false,
                 [&](int i) { return DocumentThumbnail(folder.names[i], false, made[static_cast<std::size_t>(i)]); });
}
BENCHMARK(BM_DocumentThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VipsThumbnail(benchmark::State& state)
{
    const DocumentFolder& folder = Documents();
    if (folder.files.empty())
        return state.SkipWithError("no JPEG folder");
    vips_concurrency_set(0); // its own default: every core
    MadeSizes made(kDocumentFiles);
    MeasureFiles(state, kDocumentFiles, false,
                 [&](int i) { return VipsThumbnail(folder.files[i], made[static_cast<std::size_t>(i)]); });
    CheckThumbnails(state, OursMade("documents", kDocumentFiles), made);
}
BENCHMARK(BM_VipsThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- The camera folder: 100 large JPEGs with EXIF thumbnails ---------------------------------------

void Put16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutEntry(std::vector<std::uint8_t>& out, unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value)
{
    Put16(out, tag);
    Put16(out, type);
    Put32(out, count);
    Put32(out, value);
}

// An APP1 EXIF segment as cameras write it: IFD0 with the maker and orientation (upright), IFD1 with
// the JPEG thumbnail.
std::vector<std::uint8_t> ExifSegment(const std::vector<std::uint8_t>& thumbnail)
{
    static const char kMake[] = "Orquil Camera";
    std::vector<std::uint8_t> tiff = {'I', 'I', 42, 0};
    Put32(tiff, 8);
    // IFD0: 2 entries at 8, next-IFD pointer, then the maker text.
    const std::uint32_t ifd0Size = 2 + 2 * 12 + 4;
    const std::uint32_t makeOffset = 8 + ifd0Size;
    const std::uint32_t ifd1Offset = makeOffset + sizeof kMake + (sizeof kMake % 2);
    Put16(tiff, 2);
    PutEntry(tiff, 0x010F, 2, sizeof kMake, makeOffset);
    PutEntry(tiff, 0x0112, 3, 1, 1);
    Put32(tiff, ifd1Offset);
    tiff.insert(tiff.end(), kMake, kMake + sizeof kMake);
    if (sizeof kMake % 2)
        tiff.push_back(0);
    const std::uint32_t thumbnailOffset = ifd1Offset + 2 + 3 * 12 + 4;
    Put16(tiff, 3);
    PutEntry(tiff, 0x0103, 3, 1, 6);
    PutEntry(tiff, 0x0201, 4, 1, thumbnailOffset);
    PutEntry(tiff, 0x0202, 4, 1, static_cast<std::uint32_t>(thumbnail.size()));
    Put32(tiff, 0);
    tiff.insert(tiff.end(), thumbnail.begin(), thumbnail.end());

    std::vector<std::uint8_t> segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    const std::size_t length = segment.size() - 2;
    segment[2] = static_cast<std::uint8_t>(length >> 8);
    segment[3] = static_cast<std::uint8_t>(length & 0xFF);
    return segment;
}

std::vector<std::uint8_t> Compress(tjhandle handle, const std::vector<std::uint8_t>& rgb, int width, int height,
                                   int quality)
{
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_422, quality, 0) != 0)
        return {};
    std::vector<std::uint8_t> bytes(jpeg, jpeg + size);
    tjFree(jpeg);
    return bytes;
}

// Camera-like pixels: smooth light and colour gradients, edges of a few shapes, and sensor noise,
// different for every file.
std::vector<std::uint8_t> CameraPixels(int index, int width, int height)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    std::vector<float> waveX(static_cast<std::size_t>(width));
    std::vector<float> waveY(static_cast<std::size_t>(height));
    for (int x = 0; x < width; ++x)
        waveX[static_cast<std::size_t>(x)] = static_cast<float>(std::sin((x + 97.0 * index) * 6.0 / width));
    for (int y = 0; y < height; ++y)
        waveY[static_cast<std::size_t>(y)] = static_cast<float>(std::cos((y + 31.0 * index) * 9.0 / height));
    std::uint32_t noise = 2463534242u + static_cast<std::uint32_t>(index);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = &rgb[static_cast<std::size_t>(y) * width * 3];
        for (int x = 0; x < width; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const int grain = static_cast<int>(noise & 15) - 8;
            const float light = 120 + 80 * waveX[static_cast<std::size_t>(x)] * waveY[static_cast<std::size_t>(y)];
            const bool shape = ((x / (width / 7 + 1)) + (y / (height / 5 + 1)) + index) % 3 == 0;
            const int base = static_cast<int>(light) + (shape ? 40 : 0);
            row[3 * x] = static_cast<std::uint8_t>(std::clamp(base + grain + 20, 0, 255));
            row[3 * x + 1] = static_cast<std::uint8_t>(std::clamp(base + grain - (y * 30 / height), 0, 255));
            row[3 * x + 2] = static_cast<std::uint8_t>(std::clamp(base / 2 + grain + (x * 60 / width), 0, 255));
        }
    }
    return rgb;
}

// The 160-pixel EXIF thumbnail of a picture: box averages, the picture's aspect ratio.
std::vector<std::uint8_t> ThumbnailPixels(const std::vector<std::uint8_t>& rgb, int width, int height, int& tw, int& th)
{
    tw = kThumbnail;
    th = std::max(1, static_cast<int>(std::lround(static_cast<double>(height) * kThumbnail / width)));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(tw) * th * 3);
    for (int ty = 0; ty < th; ++ty)
        for (int tx = 0; tx < tw; ++tx) {
            const int x0 = tx * width / tw, x1 = std::max(x0 + 1, (tx + 1) * width / tw);
            const int y0 = ty * height / th, y1 = std::max(y0 + 1, (ty + 1) * height / th);
            for (int c = 0; c < 3; ++c) {
                long sum = 0;
                for (int y = y0; y < y1; y += 4)
                    for (int x = x0; x < x1; x += 4)
                        sum += rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c];
                const long count = static_cast<long>((y1 - y0 + 3) / 4) * ((x1 - x0 + 3) / 4);
                out[(static_cast<std::size_t>(ty) * tw + tx) * 3 + c] = static_cast<std::uint8_t>(sum / count);
            }
        }
    return out;
}

struct CameraFolder {
    std::vector<std::string> files;
    std::vector<std::u16string> names;
    int width = 0;
    int height = 0;

    CameraFolder()
    {
        if (!Env().ready)
            return;
        width = orquil::bench::FullSize() ? 6000 : 600;
        height = orquil::bench::FullSize() ? 4000 : 400;
        files.resize(kFolderFiles);
        std::atomic<bool> failed{false};
        RunOnWorkers(
            Workers(), kFolderFiles, [&](int i) { return Write(i); }, failed);
        if (failed) {
            files.clear();
            return;
        }
        for (const std::string& file : files)
            names.push_back(orquil::text::Utf8ToUtf16(file));
    }

    bool Write(int index)
    {
        tjhandle handle = tjInitCompress();
        if (handle == nullptr)
            return false;
        const std::vector<std::uint8_t> rgb = CameraPixels(index, width, height);
        int tw = 0, th = 0;
        const std::vector<std::uint8_t> small = ThumbnailPixels(rgb, width, height, tw, th);
        const std::vector<std::uint8_t> thumbnail = Compress(handle, small, tw, th, 80);
        const std::vector<std::uint8_t> photo = Compress(handle, rgb, width, height, 92);
        tjDestroy(handle);
        if (thumbnail.empty() || photo.size() < 2)
            return false;
        const std::vector<std::uint8_t> exif = ExifSegment(thumbnail);
        const std::string name = (Env().folder / ("camera" + std::to_string(index) + ".jpg")).string();
        std::ofstream out(name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(photo.data()), 2); // SOI, then EXIF as cameras place it
        out.write(reinterpret_cast<const char*>(exif.data()), static_cast<std::streamsize>(exif.size()));
        out.write(reinterpret_cast<const char*>(photo.data() + 2), static_cast<std::streamsize>(photo.size() - 2));
        files[static_cast<std::size_t>(index)] = name;
        return static_cast<bool>(out);
    }
};

const CameraFolder& Cameras()
{
    static CameraFolder folder;
    return folder;
}

// Arguments: 0 the decode path, 1 embedded thumbnails allowed (the plug-in option).
void BM_FolderThumbnails(benchmark::State& state)
{
    const CameraFolder& folder = Cameras();
    if (folder.files.empty())
        return state.SkipWithError("no camera folder or no standard decoder");
    const bool embedded = state.range(0) != 0;
    MadeSizes& made = OursMade(embedded ? "folder-embedded" : "folder", kFolderFiles);
    MeasureFiles(state, kFolderFiles, true, [&](int i) {
        return DocumentThumbnail(folder.names[i], embedded, made[static_cast<std::size_t>(i)]);
    });
}
BENCHMARK(BM_FolderThumbnails)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FolderVipsThumbnails(benchmark::State& state)
{
    const CameraFolder& folder = Cameras();
    if (folder.files.empty())
        return state.SkipWithError("no camera folder");
    vips_concurrency_set(1); // the workers are the parallelism, as for ours
    MadeSizes made(kFolderFiles);
    MeasureFiles(state, kFolderFiles, true,
                 [&](int i) { return VipsThumbnail(folder.files[i], made[static_cast<std::size_t>(i)]); });
    vips_concurrency_set(0);
    // Ours from the embedded thumbnails must come out in the same box, so they are held too.
    if (CheckThumbnails(state, OursMade("folder", kFolderFiles), made))
        CheckThumbnails(state, OursMade("folder-embedded", kFolderFiles), made);
}
BENCHMARK(BM_FolderVipsThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

// One core, file by file: ours through the document, and the floor.
void BM_OneCoreThumbnails(benchmark::State& state)
{
    const CameraFolder& folder = Cameras();
    if (folder.files.empty())
        return state.SkipWithError("no camera folder or no standard decoder");
    MadeSizes& made = OursMade("one-core", kFolderFiles);
    MeasureFiles(state, kFolderFiles, false,
                 [&](int i) { return DocumentThumbnail(folder.names[i], false, made[static_cast<std::size_t>(i)]); });
}
BENCHMARK(BM_OneCoreThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of a thumbnail: the file read, decoded at the smallest DCT scale that covers the
// thumbnail (1/8 for camera sizes), and area-averaged with sharpening as the document does it.
bool FloorThumbnail(tjhandle handle, const std::string& file, std::vector<std::uint8_t>& bytes,
                    std::pair<int, int>& made)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    bytes.resize(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (!in ||
        tjDecompressHeader3(handle, bytes.data(), bytes.size(), &width, &height, &subsampling, &colourspace) != 0 ||
        width <= 0 || height <= 0)
        return false;
    const bool landscape = width >= height;
    const SIZE box{
        landscape ? kThumbnail : std::max(1, static_cast<int>(std::lround(1.0 * kThumbnail * width / height))),
        landscape ? std::max(1, static_cast<int>(std::lround(1.0 * kThumbnail * height / width))) : kThumbnail};
    int denominator = 8;
    while (denominator > 1 && (TJSCALED(width, (tjscalingfactor{1, denominator})) < box.cx ||
                               TJSCALED(height, (tjscalingfactor{1, denominator})) < box.cy))
        denominator /= 2;
    const int scaledWidth = TJSCALED(width, (tjscalingfactor{1, denominator}));
    const int scaledHeight = TJSCALED(height, (tjscalingfactor{1, denominator}));
    CDIBPtr scaled = CDIBFactory::Acquire()->GetDIB(scaledWidth, scaledHeight, 24);
    if (!scaled || tjDecompress2(handle, bytes.data(), bytes.size(), scaled->GetBits(), scaledWidth,
                                 static_cast<int>(scaled->GetStride()), scaledHeight, TJPF_BGR, TJFLAG_BOTTOMUP) != 0)
        return false;
    const CDIBPtr thumbnail = ResizeDIB(scaled, box, RESIZE_AREA_AVERAGE_SHARPEN, nullptr, nullptr);
    benchmark::DoNotOptimize(thumbnail.IsValid() ? thumbnail->GetBits() : nullptr);
    if (thumbnail.IsValid())
        made = {thumbnail->GetWidth(), thumbnail->GetHeight()};
    return thumbnail.IsValid();
}

void BM_OneCoreFloor(benchmark::State& state)
{
    const CameraFolder& folder = Cameras();
    tjhandle handle = tjInitDecompress();
    if (folder.files.empty() || handle == nullptr)
        return state.SkipWithError("no camera folder");
    std::vector<std::uint8_t> bytes;
    MadeSizes made(kFolderFiles);
    MeasureFiles(state, kFolderFiles, false, [&](int i) {
        return FloorThumbnail(handle, folder.files[i], bytes, made[static_cast<std::size_t>(i)]);
    });
    tjDestroy(handle);
    CheckThumbnails(state, OursMade("one-core", kFolderFiles), made);
}
BENCHMARK(BM_OneCoreFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("document-thumbnails-wall", "BM_DocumentThumbnails", "BM_VipsThumbnail", Wall);
ORQUIL_BENCH_RATIO("document-thumbnails-cpu", "BM_DocumentThumbnails", "BM_VipsThumbnail", ProcessCpu);
ORQUIL_BENCH_RATIO("folder-thumbnails-wall", "BM_FolderThumbnails/0", "BM_FolderVipsThumbnails", Wall);
ORQUIL_BENCH_RATIO("folder-thumbnails-cpu", "BM_FolderThumbnails/0", "BM_FolderVipsThumbnails", ProcessCpu);
ORQUIL_BENCH_RATIO("folder-thumbnails-embedded-wall", "BM_FolderThumbnails/1", "BM_FolderVipsThumbnails", Wall);
ORQUIL_BENCH_RATIO("folder-thumbnails-embedded-cpu", "BM_FolderThumbnails/1", "BM_FolderVipsThumbnails", ProcessCpu);
ORQUIL_BENCH_RATIO("thumbnail-cpu-vs-floor", "BM_OneCoreThumbnails", "BM_OneCoreFloor", ProcessCpu);
