#pragma once
// What the benchmarks of whole-file tools beside libvips share: libvips and the codec plug-ins
// started together, a set of synthetic pictures written by libvips, an output folder emptied before
// each run (outside the timing), the reference's loop over the files, and the check that both
// output folders hold the same pictures. Needs ORQUIL_BIN_DIR.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/DecoderPlugIns.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace orquil::bench {

/// Starts libvips without its operation cache (every run does its work) and the plug-in manager
/// with the decoders and encoders; the private folder, or an empty path when libvips cannot start.
inline std::filesystem::path StartVipsAndCodecs(const char* program, const std::string& name)
{
    if (VIPS_INIT(program) != 0)
        return {};
    vips_cache_set_max(0);
    std::filesystem::path folder = StartDecoderPlugIns(name);
    ThePlugInManager().ScanPlugIns(PLUGIN_KIND_ENCODER);
    return folder;
}

/// A picture size: the full one with ORQUIL_BENCH_FULL, else a small one for quick runs.
struct PictureSize {
    int width;
    int height;
};
inline PictureSize BenchPictureSize(int fullWidth, int fullHeight)
{
    return FullSize() ? PictureSize{fullWidth, fullHeight} : PictureSize{320, 240};
}

/// A gradient of 8-bit RGB: x * columnStep + y * rowStep + channel * 40, wrapped.
inline std::vector<unsigned char> GradientPixels(PictureSize size, int columnStep, int rowStep)
{
    std::vector<unsigned char> pixels(static_cast<std::size_t>(size.width) * size.height * 3);
    const std::size_t width = static_cast<std::size_t>(size.width);
    for (std::size_t p = 0; p < pixels.size(); ++p)
        pixels[p] = static_cast<unsigned char>((p / 3 % width) * columnStep + (p / 3 / width) * rowStep + p % 3 * 40);
    return pixels;
}

/// Writes the pixels as a JPEG of the quality, or as a TIFF when the path ends in ".tif". TIFFs are
/// LZW with the horizontal predictor, as the standard encoder writes them by default, so a
/// reference that keeps its input's compression (tificc) writes the same kind of file as ours.
inline bool SavePicture(const std::filesystem::path& path, std::vector<unsigned char>& pixels, PictureSize size,
                        int jpegQuality)
{
    VipsImage* image =
        vips_image_new_from_memory(pixels.data(), pixels.size(), size.width, size.height, 3, VIPS_FORMAT_UCHAR);
    bool saved = false;
    if (image != nullptr)
        saved = path.extension() == ".tif" ? vips_tiffsave(image, path.c_str(), "compression",
                                                           VIPS_FOREIGN_TIFF_COMPRESSION_LZW, "predictor",
                                                           VIPS_FOREIGN_TIFF_PREDICTOR_HORIZONTAL, nullptr) == 0
                                           : vips_jpegsave(image, path.c_str(), "Q", jpegQuality, nullptr) == 0;
    if (image)
        g_object_unref(image);
    return saved;
}

/// Writes count pictures "<stem><i><extension>" into the folder, picture i with the gradient steps
/// steps(i); all paths, or none when one could not be written.
template <typename Steps>
std::vector<std::filesystem::path> WritePictureSet(const std::filesystem::path& folder, const std::string& stem,
                                                   const std::string& extension, int count, PictureSize size,
                                                   int jpegQuality, Steps steps)
{
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (int i = 0; i < count; ++i) {
        const auto [columnStep, rowStep] = steps(i);
        std::vector<unsigned char> pixels = GradientPixels(size, columnStep, rowStep);
        const std::filesystem::path path = folder / (stem + std::to_string(i) + extension);
        if (!SavePicture(path, pixels, size, jpegQuality))
            return {};
        paths.push_back(path);
    }
    return paths;
}

/// Removes the folder with what is in it and makes it again, empty.
inline void ClearOutputs(const std::filesystem::path& out)
{
    std::error_code error;
    std::filesystem::remove_all(out, error);
    std::filesystem::create_directories(out, error);
}

/// Drops the libvips images that were made (null ones are skipped).
inline void Unref(std::initializer_list<VipsImage*> images)
{
    for (VipsImage* image : images)
        if (image)
            g_object_unref(image);
}

/// The benchmark's runs: before each (untimed) the output folder is emptied, then the run. A run
/// answering false stops the benchmark; it has said why through SkipWithError.
template <typename Run> void RunsIntoEmptyFolder(benchmark::State& state, const std::filesystem::path& out, Run run)
{
    for (auto _ : state) {
        state.PauseTiming();
        ClearOutputs(out);
        state.ResumeTiming();
        if (!run())
            return;
    }
}

/// One run of a tool over the entries 0..count-1 through step(i); the first it fails stops the
/// benchmark with the failure (false).
template <typename Step> bool EachEntry(benchmark::State& state, int count, const char* failure, Step step)
{
    for (int i = 0; i < count; ++i)
        if (!step(i)) {
            state.SkipWithError(failure);
            return false;
        }
    return true;
}

/// A reference's runs over the files: each file once into the emptied output folder, through
/// each(source, target in the output folder); a file it fails stops the benchmark with the failure.
template <typename Each>
void ReferenceRuns(benchmark::State& state, const std::filesystem::path& out,
                   const std::vector<std::filesystem::path>& files, const char* failure, Each each)
{
    RunsIntoEmptyFolder(state, out, [&] {
        for (const std::filesystem::path& file : files)
            if (!each(file, out / file.filename())) {
                state.SkipWithError(failure);
                return false;
            }
        return true;
    });
}

/// The same picture in both files: the same size, bands and depth, its samples within the
/// tolerance. An empty string when they agree, else the difference.
inline std::string CompareFilesThroughVips(const std::string& what, const std::filesystem::path& ours,
                                           const std::filesystem::path& reference, int largest, double psnr)
{
    VipsImage* a = vips_image_new_from_file(ours.c_str(), nullptr);
    VipsImage* b = vips_image_new_from_file(reference.c_str(), nullptr);
    if (!a || !b) {
        Unref({a, b});
        return "the sides differ: " + what + " does not load on both sides";
    }
    std::string difference = CompareSizes(what, vips_image_get_width(a), vips_image_get_height(a),
                                          vips_image_get_width(b), vips_image_get_height(b));
    if (difference.empty())
        difference = CompareCounts(what + " bands", vips_image_get_bands(a), vips_image_get_bands(b));
    if (difference.empty() && vips_image_get_format(a) != vips_image_get_format(b))
        difference = "the sides differ: " + what + " has samples of another depth";
    if (difference.empty()) {
        std::size_t lengthA = 0, lengthB = 0;
        void* pixelsA = vips_image_write_to_memory(a, &lengthA);
        void* pixelsB = vips_image_write_to_memory(b, &lengthB);
        if (!pixelsA || !pixelsB || lengthA != lengthB)
            difference = "the sides differ: " + what + " could not be read whole";
        else if (vips_image_get_format(a) == VIPS_FORMAT_USHORT)
            difference = ComparePictures(what,
                                         MeasurePixels(static_cast<const std::uint16_t*>(pixelsA),
                                                       static_cast<const std::uint16_t*>(pixelsB), lengthA / 2),
                                         largest, psnr);
        else
            difference = ComparePictures(what,
                                         MeasurePixels(static_cast<const std::uint8_t*>(pixelsA),
                                                       static_cast<const std::uint8_t*>(pixelsB), lengthA),
                                         largest, psnr);
        g_free(pixelsA);
        g_free(pixelsB);
    }
    Unref({a, b});
    return difference;
}

/// The same pictures in both output folders, matched by their names without the extension: as
/// many files, each the same picture within the tolerance (CompareFilesThroughVips). An empty
/// string when they agree, else the first difference.
inline std::string CompareOutputFolders(const std::filesystem::path& ours, const std::filesystem::path& reference,
                                        int largest, double psnr)
{
    const auto byStem = [](const std::filesystem::path& folder) {
        std::map<std::string, std::filesystem::path> files;
        std::error_code error;
        for (const auto& item : std::filesystem::directory_iterator(folder, error))
            if (item.is_regular_file(error))
                files[item.path().stem().string()] = item.path();
        return files;
    };
    const auto mine = byStem(ours), theirs = byStem(reference);
    if (theirs.empty())
        return "the sides differ: the reference wrote nothing in " + reference.string();
    std::string difference = CompareCounts("pictures written", static_cast<long long>(mine.size()),
                                           static_cast<long long>(theirs.size()));
    for (auto it = theirs.begin(); difference.empty() && it != theirs.end(); ++it) {
        const auto match = mine.find(it->first);
        if (match == mine.end())
            return "the sides differ: ours wrote no " + it->first;
        difference = CompareFilesThroughVips(it->first, match->second, it->second, largest, psnr);
    }
    return difference;
}

} // namespace orquil::bench
