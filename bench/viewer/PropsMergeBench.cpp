// Merging the camera model and the capture date of 2,000 uncatalogued JPEGs (200 in the quick run)
// as the properties pane does for a multiple selection, beside libexiv2 reading the same two fields
// of the same files. Each run starts from entries that have read nothing yet.

#include "bench/support/MetadataPlugIns.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/SampleMetadata.h"
#include "core/ThreadLib.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imaging/CDIBFactory.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/XmpNamespaces.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestJpeg.h"
#include "properties/CPropsDataRequestManager.h"

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

int MergeFileCount() { return orquil::bench::FullSize() ? 2000 : 200; }

struct MergeBenchFolder {
    fs::path root;
    std::vector<fs::path> files;
    bool ok = false;

    MergeBenchFolder()
    {
        char pattern[] = "/tmp/orquil-merge-bench-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        root = pattern;
        fs::create_directories(root / "catalogue" / "volume" / "pics");
        for (int i = 0; i < MergeFileCount(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "photo%04d.jpg", i);
            const fs::path path = root / "catalogue" / "volume" / "pics" / name;
            if (!orquil::test::WriteTestJpeg(path, 64, 48, i))
                return;
            auto image = Exiv2::ImageFactory::open(path.string());
            image->readMetadata();
            orquil::bench::SetSampleMetadata(*image, i);
            image->writeMetadata();
            files.push_back(path);
        }
        ok = true;
    }
    ~MergeBenchFolder()
    {
        std::error_code error;
        if (!root.empty())
            fs::remove_all(root, error);
    }
};

MergeBenchFolder& Folder()
{
    static MergeBenchFolder folder;
    return folder;
}

/// Decoders and encoders, as the program scans them before any window opens.
bool StartPlugIns()
{
    return orquil::bench::StartMetadataPlugIns(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER);
}

/// The program's tags of the camera model and the capture date: the EXIF fields whose values in
/// the first file are those the samples carry.
std::vector<METADATA_TAG> MergedTags(CMetadataHandler& handler, const DirEntryRefCountPtr& first)
{
    std::vector<METADATA_TAG> tags;
    bool thrown = false;
    first->ReadMetadataFromFile(false, nullptr, thrown);
    for (METADATA_TAG tag = 50; tag <= 171; ++tag) {
        MetadataValue value;
        std::u16string text;
        if (!handler.GetField(tag) || !first->GetMetadata(tag, value, 0, false) || !value.GetDisplayText(text))
            continue;
        if (text == u"Canon EOS 5D" || text.find(u"2014") != std::u16string::npos)
            tags.push_back(tag);
    }
    return tags;
}

void Ours_MergeUncatalogued(benchmark::State& state)
{
    MergeBenchFolder& folder = Folder();
    if (!folder.ok || !StartPlugIns()) {
        state.SkipWithError("the pictures or the standard plug-in are missing");
        return;
    }
    // A real catalogue that holds none of the pictures.
    orquil::test::TestCatalogVolume catalogue(folder.root / "catalogue");
    CDataManager& manager = catalogue.Manager();
    CMetadataHandler* handler = manager.GetMetadataHandler();
    CDirRefTable entries;
    for (const fs::path& path : folder.files)
        entries.Add(manager.GetDirEntryFromPath(path.u16string(), {}));
    const std::vector<METADATA_TAG> tags =
        handler ? MergedTags(*handler, entries.GetAt(0)) : std::vector<METADATA_TAG>{};
    if (tags.size() < 2) {
        state.SkipWithError("the EXIF fields are missing");
        return;
    }
    CPropsDataRequestManager merger(&manager);
    const std::atomic<bool> cancel{false};
    std::u16string model;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < entries.GetCount(); ++i)
            entries.GetAt(i)->GetAsset()->FreeMetadataCache();
        state.ResumeTiming();
        PropsResultMap map;
        merger.MergeInto(entries, tags, map, cancel);
        benchmark::DoNotOptimize(map);
        model.clear();
        for (auto& [tag, result] : map) {
            std::u16string text;
            if (result.value.IsSet() && result.value.GetDisplayText(text) && text == u"Canon EOS 5D")
                model = text;
        }
    }
    if (model != u"Canon EOS 5D")
        state.SkipWithError("the camera model was not merged");
}
BENCHMARK(Ours_MergeUncatalogued)->Unit(benchmark::kMillisecond)->UseRealTime();

void Exiv2_ReadSameFields(benchmark::State& state)
{
    MergeBenchFolder& folder = Folder();
    if (!folder.ok) {
        state.SkipWithError("the pictures are missing");
        return;
    }
    for (auto _ : state) {
        std::string first;
        bool mixed = false;
        for (const fs::path& path : folder.files) {
            auto image = Exiv2::ImageFactory::open(path.string());
            image->readMetadata();
            const Exiv2::ExifData& exif = image->exifData();
            const auto model = exif.findKey(Exiv2::ExifKey("Exif.Image.Model"));
            const auto date = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
            const std::string value = (model != exif.end() ? model->toString() : std::string()) + "|" +
                                      (date != exif.end() ? date->toString() : std::string());
            if (first.empty())
                first = value;
            else
                mixed = mixed || value != first;
        }
        benchmark::DoNotOptimize(mixed);
    }
}
BENCHMARK(Exiv2_ReadSameFields)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("props_merge_vs_exiv2", "Ours_MergeUncatalogued", "Exiv2_ReadSameFields", Wall);
