// Reading and reconciling the metadata of small JPEGs (EXIF, IPTC and an XMP packet each): the
// blocks are taken from the file, the page's tables are read with the packet merged in, and the
// list for an XMP-only target is built; side by side with libexiv2 reading the same files and
// copying EXIF and IPTC into XMP.

#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/SampleMetadata.h"
#include "metadata/CMetadataList.h"
#include "metadata/ExifMetadata.h"
#include "metadata/IptcMetadata.h"
#include "metadata/XmpNamespaces.h"
#include "metadata/XmpReconcile.h"
#include "metadata/ZelMetadata.h"
#include "qxm/IDE_ZELStd/JpegCodec.h"
#include "qxm/ImageKit/MetadataChains.h"

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using orquil::bench::ScratchFolder;

// An 8 x 8 JPEG without metadata; the metadata is written into copies of it.
const unsigned char kTinyJpeg[] = {
    0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01,
    0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x10, 0x0b, 0x0c, 0x0e, 0x0c, 0x0a, 0x10, 0x0e, 0x0d, 0x0e, 0x12,
    0x11, 0x10, 0x13, 0x18, 0x28, 0x1a, 0x18, 0x16, 0x16, 0x18, 0x31, 0x23, 0x25, 0x1d, 0x28, 0x3a, 0x33, 0x3d,
    0x3c, 0x39, 0x33, 0x38, 0x37, 0x40, 0x48, 0x5c, 0x4e, 0x40, 0x44, 0x57, 0x45, 0x37, 0x38, 0x50, 0x6d, 0x51,
    0x57, 0x5f, 0x62, 0x67, 0x68, 0x67, 0x3e, 0x4d, 0x71, 0x79, 0x70, 0x64, 0x78, 0x5c, 0x65, 0x67, 0x63, 0xff,
    0xdb, 0x00, 0x43, 0x01, 0x11, 0x12, 0x12, 0x18, 0x15, 0x18, 0x2f, 0x1a, 0x1a, 0x2f, 0x63, 0x42, 0x38, 0x42,
    0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
    0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
    0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0xff, 0xc0, 0x00, 0x11,
    0x08, 0x00, 0x08, 0x00, 0x08, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xc4, 0x00,
    0x15, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x02, 0xff, 0xc4, 0x00, 0x18, 0x10, 0x01, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x06, 0x21, 0x33, 0xff, 0xc4, 0x00, 0x14, 0x01, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xc4, 0x00, 0x14,
    0x11, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xff, 0xda, 0x00, 0x0c, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0x8a, 0x6c, 0x7e, 0x78,
    0x00, 0x3f, 0xff, 0xd9
};

int FileCount()
{
    return orquil::bench::FullSize() ? 1000 : 50;
}

const std::vector<std::filesystem::path>& Files()
{
    static const std::vector<std::filesystem::path> files = [] {
        std::vector<std::filesystem::path> paths;
        const std::filesystem::path folder = ScratchFolder("metadata");
        for (int i = 0; i < FileCount(); ++i) {
            const std::filesystem::path path = folder / ("IMG_" + std::to_string(1000 + i) + ".jpg");
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(kTinyJpeg), sizeof kTinyJpeg);
            auto image = Exiv2::ImageFactory::open(path.string());
            image->readMetadata();
            orquil::bench::SetSampleMetadata(*image, i);
            image->xmpData()["Xmp.photoshop.Headline"] = "Headline";
            image->writeMetadata();
            paths.push_back(path);
        }
        return paths;
    }();
    return files;
}

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

/// The entries of each table ours read from a file.
struct TableCounts {
    long long exif = 0, iptc = 0, xmp = 0;
};

/// Ours' work on one file: the blocks taken, the tables read with the packet merged in and the
/// XMP-only list built. False when the file could not be read.
bool ReconcileFile(const std::filesystem::path& path, TableCounts& counts)
{
    const std::vector<std::uint8_t> bytes = ReadAll(path);
    orquil::qxm::JpegDecoder decoder;
    orquil::qxm::MetadataBlocks blocks;
    if (decoder.Open(bytes) != 0 || decoder.GetMetadata(0, blocks) != 0)
        return false;
    CMetadataList* list = CMetadataList::Create();
    orquil::qxm::AddBlocksToList(blocks, bytes, list);
    ExifMetadata* exif = nullptr;
    IptcMetadata* iptc = nullptr;
    ZelMetadata* zel = nullptr;
    GetReconciledTables(list, false, exif, iptc, zel, true);
    counts = {exif->GetCount(), iptc->GetCount(), zel->GetCount()};
    MD_MetadataList* built =
        BuildReconciledMetadataList(list, false, nullptr, nullptr, nullptr, {false, false, true}, true, false);
    benchmark::DoNotOptimize(built);
    built->Release();
    delete exif;
    delete iptc;
    delete zel;
    list->Release();
    return true;
}

void BM_Reconcile_Ours(benchmark::State& state)
{
    RegisterXmpNamespaces();
    const auto& files = Files();
    std::int64_t fields = 0;
    long read = 0;
    for (auto _ : state) {
        read = 0;
        for (const auto& path : files) {
            TableCounts counts;
            if (!ReconcileFile(path, counts))
                continue;
            ++read;
            fields += counts.exif + counts.iptc + counts.xmp;
        }
    }
    state.counters["fields"] = static_cast<double>(fields) / static_cast<double>(state.iterations());
    // libexiv2 reads every file or throws; ours skips a file it cannot read, which must not happen here.
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("files read", read, (long long)files.size()));
}
BENCHMARK(BM_Reconcile_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Reconcile_Exiv2(benchmark::State& state)
{
    const auto& files = Files();
    {
        // Once: both sides find EXIF, IPTC and XMP in every file. The tables are not counted
        // against each other: each side lists the records it keeps apart its own way.
        RegisterXmpNamespaces();
        long long oursWithAll = 0, exivWithAll = 0;
        for (const auto& path : files) {
            TableCounts counts;
            if (ReconcileFile(path, counts))
                oursWithAll += counts.exif > 0 && counts.iptc > 0 && counts.xmp > 0;
            auto image = Exiv2::ImageFactory::open(path.string());
            image->readMetadata();
            exivWithAll +=
                image->exifData().count() > 0 && image->iptcData().count() > 0 && image->xmpData().count() > 0;
        }
        std::string difference =
            orquil::bench::CompareCounts("files with EXIF, IPTC and XMP", oursWithAll, exivWithAll);
        if (difference.empty())
            difference = orquil::bench::CompareCounts("files libexiv2 found all three in against the files",
                                                      exivWithAll, static_cast<long long>(files.size()));
        if (!orquil::bench::SidesAgree(state, difference))
            return;
    }
    std::int64_t fields = 0;
    for (auto _ : state) {
        for (const auto& path : files) {
            auto image = Exiv2::ImageFactory::open(path.string());
            image->readMetadata();
            Exiv2::XmpData xmp = image->xmpData();
            Exiv2::copyExifToXmp(image->exifData(), xmp);
            Exiv2::copyIptcToXmp(image->iptcData(), xmp);
            std::string packet;
            Exiv2::XmpParser::encode(packet, xmp);
            fields += static_cast<std::int64_t>(image->exifData().count() + image->iptcData().count() + xmp.count());
            benchmark::DoNotOptimize(packet);
        }
    }
    state.counters["fields"] = static_cast<double>(fields) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Reconcile_Exiv2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("metadata_read_and_reconcile", "BM_Reconcile_Ours", "BM_Reconcile_Exiv2", Wall);
