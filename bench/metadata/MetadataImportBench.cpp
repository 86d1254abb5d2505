// Importing the embedded metadata of 1,000 small JPEGs (EXIF, IPTC and an XMP packet each) into an
// entry's values: the document is opened through the standard decoder, its tables are read with
// the packet reconciled, and every field is stored slot by slot. Beside libexiv2 reading the same
// files, copying EXIF into XMP and turning every field into its text.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/SampleMetadata.h"
#include "imageio/CMetadataLibWrapper.h"
#include "imageio/Image.h"
#include "imaging/CDIBFactory.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "metadata/XmpNamespaces.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>
#include <turbojpeg.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFiles = 1000;

/// Counts what an import stores.
class CountingEntry final : public IMetadataImportEntry {
public:
    explicit CountingEntry(std::u16string at) : path(std::move(at)) {}
    bool SetMetadataValue(int, const MetadataValue& value, int, int) override
    {
        stored += value.IsSet() ? 1 : 0;
        return true;
    }
    const std::u16string& GetPath() override { return path; }
    std::u16string path;
    std::int64_t stored = 0;
};

struct Environment {
    std::filesystem::path folder;
    std::vector<std::string> files;
    std::unique_ptr<CMetadataHandler> handler;
    bool ready = false;

    Environment()
    {
        folder = orquil::bench::StartDecoderPlugIns("import");
        RegisterXmpNamespaces();
        handler = std::make_unique<CMetadataHandler>(nullptr);
        handler->Build();

        // One 16 x 16 JPEG; the metadata goes into copies of it.
        std::vector<unsigned char> pixels(16 * 16 * 3);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>(i * 7);
        tjhandle compressor = tjInitCompress();
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        const bool made = tjCompress2(compressor, pixels.data(), 16, 0, 16, TJPF_RGB, &jpeg, &size, TJSAMP_420, 85, 0) == 0;
        tjDestroy(compressor);
        if (!made)
            return;
        for (int i = 0; i < kFiles; ++i) {
            const std::filesystem::path path = folder / ("IMG_" + std::to_string(1000 + i) + ".jpg");
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg), static_cast<std::streamsize>(size));
            auto image = Exiv2::ImageFactory::open(path.string());
            image->readMetadata();
            orquil::bench::SetSampleMetadata(*image, i);
            image->iptcData()["Iptc.Application2.DateCreated"] = "2014-03-05";
            image->writeMetadata();
            files.push_back(path.string());
        }
        tjFree(jpeg);
        ready = true;
    }
    ~Environment()
    {
        handler.reset();
        orquil::bench::StopDecoderPlugIns(folder);
    }
};

Environment& Env()
{
    static Environment environment;
    return environment;
}

/// The files of the last pass whose import stored values, on our side.
long long& OursFilesWithValues()
{
    static long long files = 0;
    return files;
}

void BM_Import_Ours(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ready) {
        state.SkipWithError("the sample files could not be made");
        return;
    }
    const CMetadataLibWrapper wrapper;
    std::int64_t stored = 0;
    for (auto _ : state) {
        long long withValues = 0;
        for (const std::string& file : env.files) {
            const std::u16string path = orquil::text::Utf8ToUtf16(file);
            Image image(path.c_str(), 0);
            CountingEntry entry(path);
            wrapper.ImportEmbeddedMetadata(&image, entry, -1, *env.handler, 5, 2, true, nullptr, false);
            stored += entry.stored;
            withValues += entry.stored > 0;
        }
        OursFilesWithValues() = withValues;
    }
    state.counters["values"] = static_cast<double>(stored) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_Import_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Import_Exiv2(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ready) {
        state.SkipWithError("the sample files could not be made");
        return;
    }
    std::int64_t stored = 0;
    long long withValues = 0;
    for (auto _ : state) {
        withValues = 0;
        for (const std::string& file : env.files) {
            auto image = Exiv2::ImageFactory::open(file);
            image->readMetadata();
            Exiv2::XmpData xmp = image->xmpData();
            Exiv2::copyExifToXmp(image->exifData(), xmp);
            std::vector<std::string> texts;
            for (const Exiv2::Exifdatum& datum : image->exifData())
                texts.push_back(datum.toString());
            for (const Exiv2::Iptcdatum& datum : image->iptcData())
                texts.push_back(datum.toString());
            for (const Exiv2::Xmpdatum& datum : xmp)
                texts.push_back(datum.toString());
            stored += static_cast<std::int64_t>(texts.size());
            withValues += !texts.empty();
            benchmark::DoNotOptimize(texts);
        }
    }
    state.counters["values"] = static_cast<double>(stored) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kFiles);
    // Once: both sides found the metadata of every file. Ours stores a value per slot, Exiv2 gives a
    // text per tag and its XMP copies, so the values themselves are counted apart by design.
    std::string difference = orquil::bench::CompareCounts("files with metadata found", OursFilesWithValues(), withValues);
    if (difference.empty())
        difference = orquil::bench::CompareCounts("files with metadata against the files", withValues, kFiles);
    orquil::bench::SidesAgree(state, difference);
}
BENCHMARK(BM_Import_Exiv2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("metadata_import", "BM_Import_Ours", "BM_Import_Exiv2", Wall);
