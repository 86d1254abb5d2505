// A backup unit of a folder of pictures (8 MB quick, 300 MB with ORQUIL_BENCH_FULL=1) beside
// copying the same tree with cp -a and zipping it with 7z: the engine's file copy must keep up
// with the system's tools.

#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/QuietTool.h"
#include "maintenance/CBackup.h"
#include "platform/base/Text.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace orquil::backup;

// Times a backup of a generated picture tree beside cp -a and an uncompressed 7z archive of the
// same tree. CBackup gets its sizes and assets from BenchCatalogue, which walks the folder, while
// StoreArchiver and NoPage keep zipping and display work out of the figure. BM_BackupFiles_Ours
// leaves the picture bytes it finds in its output in OursBytes(), and both tool benchmarks compare
// their own output with that, so it has to run first in the same process.
constexpr int kFiles = 60;

std::u16string U(const fs::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

const fs::path& Pictures()
{
    static const fs::path folder = [] {
        const fs::path root = orquil::bench::ScratchFolder("backup") / "pictures";
        const std::size_t total = orquil::bench::FullSize() ? (300u << 20) : (8u << 20);
        // Integer division can drop a few bytes: 8,388,608 over 60 files gives 139,810 each,
        // 8,388,600 in all. The full size divides evenly into 5,242,880 each.
        const std::string bytes(total / kFiles, 'p');
        for (int i = 0; i < kFiles; ++i) {
            // The remainder spreads the files over six folders of ten; img_13 goes to roll1.
            const fs::path file = root / ("roll" + std::to_string(i % 6)) / ("img_" + std::to_string(i) + ".jpg");
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << bytes;
        }
        return root;
    }();
    return folder;
}

/// The catalogue of the bench: every picture of the folder, and a catalogue copy of one small table.
class BenchCatalogue : public IBackupCatalogue {
public:
    int GetBackupList(std::vector<CBackupInfo>& units) override
    {
        units.clear();
        return kCatalogueOk;
    }
    int GetBackupSize(CBackupInfo&, double& catalogue, double& thumbnails, double& files, std::int64_t& count) override
    {
        // Matches the 4,096 bytes that CopyCatalogue() writes, so the two have to change together.
        catalogue = 4096;
        thumbnails = 0;
        files = 0;
        count = 0;
        for (const auto& item : fs::recursive_directory_iterator(Pictures()))
            if (item.is_regular_file()) {
                files += static_cast<double>(item.file_size());
                ++count;
            }
        return kCatalogueOk;
    }
    int AddBackupUnit(std::int64_t, CBackupInfo& record) override
    {
        record.RootID = 1;
        // The catalogue object outlives the benchmark's loop, so the first backup gets unit 1, the
        // second unit 2, and no number comes back.
        record.UnitID = ++m_unit;
        return kCatalogueOk;
    }
    int RemoveBackupUnit(std::int64_t) override { return kCatalogueOk; }
    int GetBackupAssets(const CBackupInfo&, std::vector<CBackupAsset>& list) override
    {
        list.clear();
        // Numbers start at 1 and follow the order of the directory walk, which is unspecified, so
        // asset 1 need not be img_0.
        std::int64_t id = 0;
        for (const auto& item : fs::recursive_directory_iterator(Pictures()))
            if (item.is_regular_file()) {
                CBackupAsset asset;
                asset.AssetID = ++id;
                asset.SourcePath = U(item.path());
                list.push_back(asset);
            }
        return kCatalogueOk;
    }
    int AddBackupAssetInfo(std::int64_t, const std::vector<CBackupAsset>&) override { return kCatalogueOk; }
    int CopyCatalogue(const CBackupInfo&, const std::u16string& folder, const std::function<bool(int)>&) override
    {
        std::ofstream(fs::path(orquil::text::Utf16ToUtf8(folder)) / "Asset.dbf", std::ios::binary) << std::string(4096, 't');
        return kCatalogueOk;
    }

private:
    std::int64_t m_unit = 0;
};

/// The catalogue's own small zip is not what is measured.
class StoreArchiver : public IBackupArchiver {
public:
    Result Zip(const std::u16string& zipPath, const std::vector<std::pair<std::u16string, std::u16string>>&,
               const std::function<bool(std::int64_t, std::int64_t)>&) override
    {
        // Two bytes put a file at the requested path without real zip work. PictureBytes() skips
        // the .zip extension, so they do not disturb the comparison.
        std::ofstream(fs::path(orquil::text::Utf16ToUtf8(zipPath)), std::ios::binary) << "PK";
        return Ok;
    }
};

class NoPage : public IBackupProgress {
public:
    bool SetPos(int) override { return true; }
    void SetStatusText(const std::u16string&) override {}
    void ShowMessage(int, const std::u16string&) override {}
};

/// The bytes of the pictures below a folder: every regular file but the catalogue's copy, its zip
/// and the backup set's own record.
long long PictureBytes(const fs::path& folder)
{
    long long bytes = 0;
    std::error_code error;
    // The error-code forms keep a missing folder from throwing: the walk is then empty and the sum
    // 0. An error part of the way through ends the walk with the sum so far.
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const fs::path& path = it->path();
        if (it->is_regular_file(error) && path.filename() != "Asset.dbf" && path.extension() != ".zip" &&
            path.extension() != ".bkup")
            bytes += static_cast<long long>(it->file_size(error));
    }
    return bytes;
}

// Reads a little-endian number of up to four bytes, highest byte first: 50 4B 05 06 in the file
// becomes 0x06054b50. The cast to unsigned char stops bytes above 0x7F from being sign-extended
// over the upper bits. The caller has to make sure that the range lies within the string.
std::uint32_t ZipField(const std::string& bytes, std::size_t at, int width)
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + std::size_t(i)]);
    return value;
}

/// The uncompressed bytes of the pictures a zip holds, read from its central directory (the names
/// PictureBytes leaves out are left out here too); -1 when the archive cannot be read.
long long StoredPictureBytes(const fs::path& zip)
{
    std::ifstream in(zip, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The end record takes 22 bytes without a comment, so anything shorter cannot be an archive,
    // and the subtraction below would wrap.
    if (bytes.size() < 22)
        return -1;
    std::size_t end = bytes.size() - 22;
    // The search runs backwards because a comment may follow the record; a ten-byte comment costs
    // ten steps. It stops at 0, since end is unsigned, and the test after the loop settles that
    // last position.
    while (end > 0 && ZipField(bytes, end, 4) != 0x06054b50)
        --end;
    if (ZipField(bytes, end, 4) != 0x06054b50)
        return -1;
    const std::uint32_t entries = ZipField(bytes, end + 10, 2);
    std::size_t at = ZipField(bytes, end + 16, 4);
    long long total = 0;
    for (std::uint32_t e = 0; e < entries; ++e) {
        // The bounds test comes first, so the signature is read only when the 46 fixed bytes of
        // the header are there.
        if (at + 46 > bytes.size() || ZipField(bytes, at, 4) != 0x02014b50)
            return -1;
        const std::size_t nameLength = ZipField(bytes, at + 28, 2);
        if (at + 46 + nameLength > bytes.size())
            return -1;
        const fs::path name(bytes.substr(at + 46, nameLength));
        // Folder entries have size 0 and add nothing, so they need no test of their own.
        if (name.filename() != "Asset.dbf" && name.extension() != ".zip" && name.extension() != ".bkup")
            total += ZipField(bytes, at + 24, 4);
        // Steps over the fixed part, the name, the extra field and the comment: with lengths of
        // 20, 36 and 0 the next header is 102 bytes on. A step to the wrong place fails the next
        // signature test and returns -1.
        at += 46 + nameLength + ZipField(bytes, at + 30, 2) + ZipField(bytes, at + 32, 2);
    }
    return total;
}

long long& OursBytes()
{
    // Stays at -1 until our benchmark has run; PictureBytes() itself does not go below 0.
    static long long bytes = -1;
    return bytes;
}

void BM_BackupFiles_Ours(benchmark::State& state)
{
    const fs::path location = orquil::bench::ScratchFolder("backup") / "units";
    const fs::path catalogue = orquil::bench::ScratchFolder("backup") / "Catalogs" / "Default";
    fs::create_directories(catalogue);
    // Called for its effect: the tree is created here, outside the loop.
    Pictures();
    BenchCatalogue files;
    for (auto _ : state) {
        state.PauseTiming();
        // Empties the location, so that after the loop it holds the last unit alone. Without this,
        // the byte count below would add up all iterations.
        fs::remove_all(location);
        CBackup backup;
        // The backup gets the address of files, which is declared outside the loop and so outlives
        // it.
        backup.Setup(U(catalogue), u"Software\\Orquil Bench\\Backup", &files);
        backup.SetArchiver(std::make_unique<StoreArchiver>());
        backup.SetSpecialFolders({});
        backup.PrepareNewSet(kNoThumbnails, kImageFiles, kScopeLocalRoots, {});
        backup.ApplyLocation(U(location));
        backup.GetSizes();
        // Comes after the location and the sizes have been set up. All of this preparation is
        // untimed; the clock covers Run().
        backup.CheckSpaceAndPrepare();
        NoPage page;
        state.ResumeTiming();
        if (!backup.Run(&page)) {
            // Leaves the loop but not the function, so the byte count below is still recorded
            // after a failure.
            state.SkipWithError("the backup failed");
            break;
        }
    }
    OursBytes() = PictureBytes(location);
}
BENCHMARK(BM_BackupFiles_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void RunTool(benchmark::State& state, std::vector<std::string> args, const fs::path& clear)
{
    // Looks the program up as a file, so the first argument has to be a full path and not a bare
    // command name. The test comes before args is moved into the tool.
    if (!fs::exists(args[0])) {
        state.SkipWithError("the tool is not installed");
        return;
    }
    orquil::bench::QuietTool tool(std::move(args));
    for (auto _ : state) {
        state.PauseTiming();
        // Both tools act differently when their target exists: cp would put the folder inside the
        // old copy, and 7z would update the old archive. Clearing it untimed gives each iteration
        // the same work.
        fs::remove_all(clear);
        state.ResumeTiming();
        if (!tool.Run().succeeded) {
            state.SkipWithError("the tool failed");
            break;
        }
    }
}

void BM_BackupFiles_CpA(benchmark::State& state)
{
    const fs::path target = orquil::bench::ScratchFolder("backup") / "cp-copy";
    RunTool(state, {"/usr/bin/cp", "-a", Pictures().string(), target.string()}, target);
    // Once: the backup holds every byte of the pictures, as the copy does.
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("picture bytes", OursBytes(), PictureBytes(target)));
}
BENCHMARK(BM_BackupFiles_CpA)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BackupFiles_7zStore(benchmark::State& state)
{
    const fs::path target = orquil::bench::ScratchFolder("backup") / "store.zip";
    // -mx=0 stores without compressing, which keeps the work close to a copy, and -tzip gives the
    // format StoredPictureBytes() reads.
    RunTool(state, {"/usr/bin/7z", "a", "-tzip", "-mx=0", "-bd", target.string(), Pictures().string()}, target);
    // Once: the archive stores every byte of the pictures, as the backup copies them.
    orquil::bench::SidesAgree(state,
                              orquil::bench::CompareCounts("picture bytes", OursBytes(), StoredPictureBytes(target)));
}
BENCHMARK(BM_BackupFiles_7zStore)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("backup_files_vs_cp", "BM_BackupFiles_Ours", "BM_BackupFiles_CpA", Wall);
ORQUIL_BENCH_RATIO("backup_files_vs_7z_store", "BM_BackupFiles_Ours", "BM_BackupFiles_7zStore", Wall);
