// Merging the camera model and the capture date of 2,000 uncatalogued JPEGs (200 in the quick run)
// as the properties pane does for a multiple selection, beside libexiv2 reading the same two fields
// of the same files. Each run starts from entries that have read nothing yet. Before ours is timed,
// its merge must have read both fields of every file and merged the camera model libexiv2 reads.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/MetadataPlugIns.h"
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
#include "properties/CPropsDataRequestManager.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestJpeg.h"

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

/// What libexiv2 reads of the two fields: the files holding both, and their one camera model
/// (empty when the files differ).
struct Exiv2Fields {
    long long filesWithBoth = 0;
    std::string model;
};

Exiv2Fields ReadExiv2Fields(const std::vector<fs::path>& files)
{
    Exiv2Fields read;
    bool mixed = false;
    for (const fs::path& path : files) {
        auto image = Exiv2::ImageFactory::open(path.string());
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        const auto model = exif.findKey(Exiv2::ExifKey("Exif.Image.Model"));
        const auto date = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
        if (model == exif.end() || date == exif.end())
            continue;
        ++read.filesWithBoth;
        if (read.filesWithBoth == 1)
            read.model = model->toString();
        else
            mixed = mixed || model->toString() != read.model;
    }
    if (mixed)
        read.model.clear();
    return read;
}

/// The entries whose every merged field ours read.
long long FilesWithBothRead(const CDirRefTable& entries, const std::vector<METADATA_TAG>& tags)
{
    long long filesWithBoth = 0;
    for (int i = 0; i < entries.GetCount(); ++i) {
        int held = 0;
        for (const METADATA_TAG tag : tags) {
            MetadataValue value;
            held += entries.GetAt(i)->GetMetadata(tag, value, 0, false) && value.IsSet() ? 1 : 0;
        }
        filesWithBoth += held == static_cast<int>(tags.size()) ? 1 : 0;
    }
    return filesWithBoth;
}

/// Ours read both merged fields of every file and merged libexiv2's camera model.
std::string MergeDiffers(const CDirRefTable& entries, const std::vector<METADATA_TAG>& tags, PropsResultMap& map,
                         const std::vector<fs::path>& files)
{
    const Exiv2Fields reference = ReadExiv2Fields(files);
    const long long filesWithBoth = FilesWithBothRead(entries, tags);
    std::string difference =
        orquil::bench::CompareCounts("files with both fields read", filesWithBoth, reference.filesWithBoth);
    if (difference.empty())
        difference = orquil::bench::CompareCounts("files libexiv2 read both fields of", reference.filesWithBoth,
                                                  static_cast<long long>(files.size()));
    std::string model;
    for (auto& [tag, result] : map) {
        std::u16string text;
        if (result.value.IsSet() && result.value.GetDisplayText(text) && text == u"Canon EOS 5D")
            model = orquil::text::Utf16ToUtf8(text);
    }
    if (difference.empty())
        difference = orquil::bench::CompareBytes("the merged camera model", model.data(), model.size(),
                                                 reference.model.data(), reference.model.size());
    return difference;
}

/// The uncatalogued entries of the pictures in a real catalogue that holds none of them, and the
/// merged fields' tags.
struct UncataloguedEntries {
    std::unique_ptr<orquil::test::TestCatalogVolume> catalogue;
    CDirRefTable entries;
    std::vector<METADATA_TAG> tags;

    bool Make(benchmark::State& state, const MergeBenchFolder& folder)
    {
        if (!folder.ok || !StartPlugIns()) {
            state.SkipWithError("the pictures or the standard plug-in are missing");
            return false;
        }
        catalogue = std::make_unique<orquil::test::TestCatalogVolume>(folder.root / "catalogue");
        CDataManager& manager = catalogue->Manager();
        CMetadataHandler* handler = manager.GetMetadataHandler();
        for (const fs::path& path : folder.files)
            entries.Add(manager.GetDirEntryFromPath(path.u16string(), {}));
        tags = handler ? MergedTags(*handler, entries.GetAt(0)) : std::vector<METADATA_TAG>{};
        if (tags.size() < 2) {
            state.SkipWithError("the EXIF fields are missing");
            return false;
        }
        return true;
    }
    /// As a selection the pane has not read yet.
    void Forget()
    {
        for (int i = 0; i < entries.GetCount(); ++i)
            entries.GetAt(i)->GetAsset()->FreeMetadataCache();
    }
};

void Ours_MergeUncatalogued(benchmark::State& state)
{
    MergeBenchFolder& folder = Folder();
    UncataloguedEntries made;
    if (!made.Make(state, folder))
        return;
    CDataManager& manager = made.catalogue->Manager();
    const CDirRefTable& entries = made.entries;
    const std::vector<METADATA_TAG>& tags = made.tags;
    CPropsDataRequestManager merger(&manager);
    const std::atomic<bool> cancel{false};
    {
        made.Forget();
        PropsResultMap map;
        merger.MergeInto(entries, tags, map, cancel);
        if (!orquil::bench::SidesAgree(state, MergeDiffers(entries, tags, map, folder.files)))
            return;
    }
    std::u16string model;
    for (auto _ : state) {
        state.PauseTiming();
        made.Forget();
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

// The floor of the merge: the same files' metadata read alone, as the merge reads them first. Each
// file's read is the program's one import of it (its EXIF, IPTC and XMP reconciled into one set of
// fields and every field stored, for every reader that asks later), where libexiv2 reads the blocks
// and looks up two keys. Measured with callgrind on the quick run, the read is 99.5 % of the merge
// (the rest compares the entries' values); in it the XMP parse is a quarter, the reconciling with
// EXIF and IPTC another quarter, the opening of the file through its decoder a fifth, storing the
// EXIF and IPTC values an eighth and asking the catalogue whether it holds the file a sixteenth.
void Ours_ReadFilesAlone(benchmark::State& state)
{
    MergeBenchFolder& folder = Folder();
    UncataloguedEntries made;
    if (!made.Make(state, folder))
        return;
    CDataManager* manager = &made.catalogue->Manager();
    const auto never = [] { return false; };
    made.Forget();
    LoadEntryMetadata(manager, made.entries, made.tags, never);
    if (!orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("files with both fields read",
                                                                       FilesWithBothRead(made.entries, made.tags),
                                                                       static_cast<long long>(folder.files.size()))))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        made.Forget();
        state.ResumeTiming();
        LoadEntryMetadata(manager, made.entries, made.tags, never);
    }
}
BENCHMARK(Ours_ReadFilesAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void Exiv2_ReadSameFields(benchmark::State& state)
{
    MergeBenchFolder& folder = Folder();
    if (!folder.ok) {
        state.SkipWithError("the pictures are missing");
        return;
    }
    if (!orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("files libexiv2 read both fields of",
                                                                       ReadExiv2Fields(folder.files).filesWithBoth,
                                                                       static_cast<long long>(folder.files.size()))))
        return;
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
// Against its floor: 1.0 when the merge adds nothing to the reads.
ORQUIL_BENCH_RATIO("props_merge_vs_own_read", "Ours_MergeUncatalogued", "Ours_ReadFilesAlone", Wall);
