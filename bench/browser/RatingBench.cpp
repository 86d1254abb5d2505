// Rating 200 JPEGs through the file list's rating worker, beside exiftool writing the XMP rating
// into copies of the same files. Our side counts until the ratings are in the files: the worker
// marks each record embed pending, and the pending ratings are then written into the files as the
// program's write-back does, so both sides end with the same files on disk.

#include "bench/browser/BrowserBenchApp.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/QuietTool.h"
#include "browser/CFileListController.h"
#include "core/ThreadLib.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/MetadataField.h"
#include "metadata/XmpNamespaces.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"
#include "tests/metadata/fields/FakeMetadataCatalog.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestJpeg.h"
#include "ui/ColorSchemes.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kRatingBenchFiles = 200;
/// The rating's program metadata slot.
constexpr int kRatingBenchSlot = 21;

/// A private folder with the pictures and a copy of them for the outside tool.
struct RatingBenchFolder {
    fs::path root;
    fs::path ours;
    fs::path theirs;
    std::vector<std::string> copies;
    std::uintmax_t firstSize = 0; ///< the first picture as made, before any run rated it
    bool ok = false;

    RatingBenchFolder()
    {
        char pattern[] = "/tmp/orquil-rating-bench-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        root = pattern;
        ours = root / "ours";
        theirs = root / "theirs";
        fs::create_directories(ours);
        fs::create_directories(theirs);
        for (int i = 0; i < kRatingBenchFiles; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "photo%04d.jpg", i);
            if (!orquil::test::WriteTestJpeg(ours / name, 320, 240, i))
                return;
            fs::copy_file(ours / name, theirs / name);
            copies.push_back((theirs / name).string());
        }
        firstSize = fs::file_size(ours / "photo0000.jpg");
        ok = true;
    }
    ~RatingBenchFolder()
    {
        std::error_code error;
        if (!root.empty())
            fs::remove_all(root, error);
    }
};

RatingBenchFolder& RatingFolder()
{
    static RatingBenchFolder folder;
    return folder;
}

/// The standard plug-in's decoder and encoder, which the write-back goes through.
bool StartRatingBenchPlugIns()
{
    static const bool started = [] {
        const fs::path plugIn = fs::path(ORQUIL_BIN_DIR) / "PlugIns" / "IDE_ZELStd.qxm";
        if (!fs::exists(plugIn))
            return false;
        RegisterXmpNamespaces();
        PlugInManagerStartup startup;
        startup.productTitle = u"Orquil Vantor 7";
        startup.programFolder = orquil::text::Utf8ToUtf16(ORQUIL_BIN_DIR);
        ThePlugInManager().Init(startup);
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER);
        return true;
    }();
    return started;
}

/// Writes every pending rating into its file through the asset's write-back; the number of files
/// written, -1 when one failed.
int WritePendingRatings(const CDirRefTable& entries)
{
    int written = 0;
    for (int i = 0; i < entries.GetCount(); ++i) {
        const AssetPtr asset = entries.GetAt(i)->GetAsset();
        bool pending = false;
        if (!asset || !asset->IsEmbedPending(pending, kReadRecordOnly) || !pending)
            continue;
        if (!asset->WriteMetadataToFile({kRatingBenchSlot}, false))
            return -1;
        asset->SetEmbedPending(false);
        ++written;
    }
    return written;
}

class RatingBenchFrame final : public orquil::test::FakeBrowserFrame {
public:
    explicit RatingBenchFrame(CDataManager* manager) : m_manager(manager) {}
    CDataManager* GetDataManager() override { return m_manager; }

private:
    CDataManager* m_manager;
};

void Ours_RateTwoHundred(benchmark::State& state)
{
    orquil::bench::BrowserBenchApp();
    RatingBenchFolder& folder = RatingFolder();
    if (!folder.ok) {
        state.SkipWithError("the pictures could not be made");
        return;
    }
    if (!StartRatingBenchPlugIns()) {
        state.SkipWithError("the standard plug-in is missing");
        return;
    }
    FakeMetadataCatalog fields;
    fields.Bind(kRatingBenchSlot, kFieldTypeInteger);
    CDataManager manager((folder.root / "Catalog").u16string(), u"ORQVTAG", 0);
    manager.SetCatalogCreator([](const std::u16string&) { return 513; });
    manager.SetMetadataCatalog(&fields);
    manager.InitRootsAndOnline();
    // The write-back needs the rating's field even while no catalogue is open.
    if (CMetadataHandler* handler = manager.GetMetadataHandler(); handler && !handler->IsBuilt())
        handler->Build();
    RatingBenchFrame frame(&manager);
    CFileListController controller(&frame);
    CDirRefTable entries;
    for (const auto& item : fs::directory_iterator(folder.ours))
        entries.Add(manager.GetDirEntryFromPath(item.path().u16string(), {}));
    int rating = 3;
    // The same pictures serve every run of this function: compare with them as they were made.
    const fs::path probe = folder.ours / "photo0000.jpg";
    const std::uintmax_t sizeBefore = folder.firstSize;
    bool written = true;
    for (auto _ : state) {
        controller.ApplyRatingToEntries(rating, entries);
        // Every file changes its rating, so every one is written.
        written = WritePendingRatings(entries) == entries.GetCount() && written;
        rating = rating == 3 ? 4 : 3;
    }
    if (entries.GetAt(0)->GetAsset()->GetRating(1) == 0)
        state.SkipWithError("no rating was written");
    else if (!written || fs::file_size(probe) <= sizeBefore)
        state.SkipWithError("not every rating reached its file");
    controller.StopFetcher(2000);
}
BENCHMARK(Ours_RateTwoHundred)->Unit(benchmark::kMillisecond)->UseRealTime();

/// How many pictures in the folder hold an XMP rating: what both sides must agree on.
long long RatedFiles(const fs::path& folder)
{
    long long rated = 0;
    for (const auto& item : fs::directory_iterator(folder)) {
        std::ifstream in(item.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        rated += bytes.find("Rating") != std::string::npos;
    }
    return rated;
}

void ExifTool_RateTwoHundred(benchmark::State& state)
{
    RatingBenchFolder& folder = RatingFolder();
    if (!folder.ok || !fs::exists("/usr/bin/exiftool")) {
        state.SkipWithError("exiftool or the pictures are missing");
        return;
    }
    int rating = 3;
    for (auto _ : state) {
        std::vector<std::string> args{"/usr/bin/exiftool", "-q", "-overwrite_original",
                                      "-XMP:Rating=" + std::to_string(rating)};
        args.insert(args.end(), folder.copies.begin(), folder.copies.end());
        orquil::bench::QuietTool tool(args);
        if (!tool.Run().succeeded)
            return state.SkipWithError("exiftool failed");
        rating = rating == 3 ? 4 : 3;
    }
    // Once: every picture rated on both sides.
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("pictures rated", RatedFiles(folder.ours),
                                                                  RatedFiles(folder.theirs)));
}
BENCHMARK(ExifTool_RateTwoHundred)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("rating-200-jpegs-vs-exiftool", "Ours_RateTwoHundred", "ExifTool_RateTwoHundred", Wall);
