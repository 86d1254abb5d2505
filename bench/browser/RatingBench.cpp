// Rating 200 JPEGs through the file list's rating worker, beside exiftool writing the XMP rating
// into copies of the same files.

#include "bench/browser/BrowserBenchApp.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/QuietTool.h"
#include "browser/CFileListController.h"
#include "core/ThreadLib.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestJpeg.h"
#include "ui/ColorSchemes.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kRatingBenchFiles = 200;


/// A private folder with the pictures and a copy of them for the outside tool.
struct RatingBenchFolder {
    fs::path root;
    fs::path ours;
    fs::path theirs;
    std::vector<std::string> copies;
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
    CDataManager manager((folder.root / "Catalog").u16string(), u"ORQVTAG", 0);
    manager.SetCatalogCreator([](const std::u16string&) { return 513; });
    manager.InitRootsAndOnline();
    RatingBenchFrame frame(&manager);
    CFileListController controller(&frame);
    CDirRefTable entries;
    for (const auto& item : fs::directory_iterator(folder.ours))
        entries.Add(manager.GetDirEntryFromPath(item.path().u16string(), {}));
    int rating = 3;
    for (auto _ : state) {
        controller.ApplyRatingToEntries(rating, entries);
        rating = rating == 3 ? 4 : 3;
    }
    if (entries.GetAt(0)->GetAsset()->GetRating(1) == 0)
        state.SkipWithError("no rating was written");
    controller.StopFetcher(2000);
}
BENCHMARK(Ours_RateTwoHundred)->Unit(benchmark::kMillisecond)->UseRealTime();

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
            state.SkipWithError("exiftool failed");
        rating = rating == 3 ? 4 : 3;
    }
}
BENCHMARK(ExifTool_RateTwoHundred)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("rating-200-jpegs-vs-exiftool", "Ours_RateTwoHundred", "ExifTool_RateTwoHundred", Wall);
