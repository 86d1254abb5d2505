// Importing pictures into the catalogue: the run with a backup copy, an IPTC caption written into
// every file (kept as its XMP description), the catalogue rows and their thumbnails, beside the
// same work done by outside tools: cp twice, one exiftool batch for the captions and
// vipsthumbnail for the thumbnails.
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/JpegFolder.h"
#include "bench/support/QuietTool.h"
#include "import/CImportFileList.h"
#include "import/CImporter.h"
#include "import/dialog/CImportMetadataHost.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "tests/support/TestCatalogManager.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Times the same import twice over one shared set of pictures, first through the program's own
// importer and then through child processes. TheWork() builds the pictures and the catalogue on
// first use, before either loop starts its clock. The import side leaves its file counts in
// OursArrived(), and the tools side compares them with its own folders after its last round, so
// the import side has to run first.
constexpr int kIptcCaptionTag = 506;
constexpr int kThumbnailSide = 320;

int FileCount() { return orquil::bench::FullSize() ? 200 : 12; }

/// The pictures, their decoders and a catalogue over a volume of their own, made once.
struct Work {
    // Declared before the catalogue, whose folder lies below pictures.plugIns: members are
    // destroyed in reverse order, so the catalogue goes first.
    orquil::bench::JpegFolder pictures{"import-catalogue", FileCount()};
    std::unique_ptr<orquil::test::TestCatalogVolume> catalogue;
    fs::path volume;

    Work()
    {
        // The catalogue's notifications go through Qt's event queue.
        static int argc = 1;
        static char name[] = "bench_import_catalogue";
        static char* argv[] = {name, nullptr};
        static QCoreApplication* application =
            QCoreApplication::instance() != nullptr ? nullptr : new QCoreApplication(argc, argv);
        (void)application;
        // Without pictures the catalogue stays null, which both benchmarks take as the sign to
        // skip.
        if (pictures.files.empty())
            return;
        catalogue = std::make_unique<orquil::test::TestCatalogVolume>(pictures.plugIns / "catalogue");
        volume = pictures.plugIns / "catalogue" / "volume";
    }
};

Work& TheWork()
{
    static Work work;
    return work;
}

fs::path FreshFolder(const fs::path& folder)
{
    std::error_code error;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
    // The iterator opens a subfolder only when it steps on, after the body has added the owner's
    // rights, so a folder copied without them can still be entered and emptied.
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(folder, error);
    // Takes no error code, so unlike the steps above it throws on failure.
    fs::create_directories(folder);
    return folder;
}

/// The regular files below a folder.
long long FilesIn(const fs::path& folder)
{
    long long files = 0;
    std::error_code error;
    // A folder that is missing or cannot be opened sets the error at once and counts as 0 files.
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        files += it->is_regular_file(error);
    return files;
}

/// What ours' last round left: the pictures copied and backed up, for the check of the other side.
struct Arrived {
    // No folder can hold -1 files, so these values match nothing until an import round has
    // finished.
    long long copied = -1, backedUp = -1;
};
Arrived& OursArrived()
{
    static Arrived arrived;
    return arrived;
}

void BM_ImportIntoCatalogue_Ours(benchmark::State& state)
{
    Work& work = TheWork();
    if (!work.catalogue)
        return state.SkipWithError("no pictures or decoders");
    CDataManager& data = work.catalogue->Manager();
    CMetadataHandler* handler = data.GetMetadataHandler();
    orquil::importdialog::CImportMetadataHost host(handler, &data);
    // Starts at 0 again whenever the library calls this function with another iteration count, so
    // FreshFolder may find pictures0 already filled.
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new folder every round: each run catalogues new files.
        const fs::path destination = FreshFolder(work.volume / ("pictures" + std::to_string(round)));
        const fs::path backup = FreshFolder(work.volume / ("backup" + std::to_string(round)));
        ++round;
        auto session = std::make_shared<CImportSession>(work.pictures.pictures.u16string(), kImportSourceFolder);
        auto list = std::make_unique<CImportFileList>(session.get());
        list->CheckAll(true);
        MetadataValue caption;
        caption.SetString(handler->GetField(kIptcCaptionTag), u"Harbour at dawn");
        // The captions go in while the list is still held here; the move into the session below
        // leaves this pointer null.
        for (int row = 0; row < list->GetItemCount(); ++row)
            list->GetItemMetadata(row)->SetValue(caption, u"");
        session->SetFileList(std::move(list));
        session->destinationFolder = destination.u16string();
        session->backupFolder = backup.u16string();
        // The tools only copy the pictures, so the import does not turn them either.
        session->autoRotate = false;
        state.ResumeTiming();
        CImporter importer(session, &host);
        importer.Run();
        if (session->GetImportedCount() != work.pictures.files.size())
            return state.SkipWithError("not every file arrived");
        state.PauseTiming();
        OursArrived() = {FilesIn(destination), FilesIn(backup)};
        // The importer and this round's session pointer are destroyed at the end of the loop body,
        // after the clock restarts, so their teardown is part of the measured time.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * FileCount());
}
BENCHMARK(BM_ImportIntoCatalogue_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportIntoCatalogue_Tools(benchmark::State& state)
{
    Work& work = TheWork();
    if (!work.catalogue)
        return state.SkipWithError("no pictures or decoders");
    const fs::path destination = work.pictures.plugIns / "tools-pictures";
    const fs::path backup = work.pictures.plugIns / "tools-backup";
    const fs::path thumbnails = work.pictures.plugIns / "tools-thumbnails";
    // Where cp will put each picture. The later tools work on these copies, so the source pictures
    // and the backup stay without the caption.
    std::vector<std::string> copied;
    for (const std::string& file : work.pictures.files)
        copied.push_back((destination / fs::path(file).filename()).string());
    for (auto _ : state) {
        state.PauseTiming();
        FreshFolder(destination);
        FreshFolder(backup);
        FreshFolder(thumbnails);
        state.ResumeTiming();
        // The trailing "/." makes cp copy the folder's contents rather than the folder itself, so
        // the files land directly in the destination, as the paths in copied expect.
        const std::string from = work.pictures.pictures.string() + "/.";
        // Without -overwrite_original exiftool keeps the old version beside each file, and 12
        // pictures would be counted as 24 files.
        std::vector<std::string> captions{"/usr/bin/exiftool", "-q", "-overwrite_original",
                                          "-XMP-dc:Description=Harbour at dawn"};
        captions.insert(captions.end(), copied.begin(), copied.end());
        // The size reads "320x320", and vipsthumbnail replaces %s with the input's name without
        // its extension.
        std::vector<std::string> thumbs{"/usr/bin/vipsthumbnail", "--size",
                                        std::to_string(kThumbnailSide) + "x" + std::to_string(kThumbnailSide), "-o",
                                        (thumbnails / "%s.jpg").string()};
        thumbs.insert(thumbs.end(), copied.begin(), copied.end());
        if (!orquil::bench::QuietTool({"/usr/bin/cp", "-p", "-r", from, destination.string()}).Run().succeeded ||
            !orquil::bench::QuietTool({"/usr/bin/cp", "-p", "-r", from, backup.string()}).Run().succeeded)
            return state.SkipWithError("cp failed");
        // One process takes all the files, so exiftool's start-up is paid once a round.
        if (!orquil::bench::QuietTool(captions).Run().succeeded)
            return state.SkipWithError("exiftool did not run (package libimage-exiftool-perl)");
        if (!orquil::bench::QuietTool(thumbs).Run().succeeded)
            return state.SkipWithError("vipsthumbnail did not run (package libvips-tools)");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * FileCount());
    // Once: as many pictures copied, backed up and given a thumbnail on both sides.
    if (orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("pictures copied", OursArrived().copied,
                                                                      FilesIn(destination))) &&
        orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("pictures backed up", OursArrived().backedUp,
                                                                      FilesIn(backup))))
        orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("thumbnails", static_cast<long long>(FileCount()),
                                                                      FilesIn(thumbnails)));
}
// Benchmarks run in the order they are registered, so this one finds the import's counts in place.
// Real time is needed because the work happens in child processes.
BENCHMARK(BM_ImportIntoCatalogue_Tools)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("import-into-catalogue", "BM_ImportIntoCatalogue_Ours", "BM_ImportIntoCatalogue_Tools", Wall);

} // namespace
