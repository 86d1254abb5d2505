// Pasting the copied IPTC fields and GPS position of one picture into 200 catalogued JPEG copies
// (20 in the quick run) through the paste worker, beside one exiftool -tagsFromFile run over as
// many copies. Each run starts from fresh copies without metadata. After the timed runs, every copy
// of the last run of each side must hold each IPTC and GPS value of the picture copied.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/MetadataPlugIns.h"
#include "bench/support/SampleMetadata.h"
#include "core/ThreadLib.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CMetadataClipboard.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "imaging/CDIBFactory.h"
#include "metadata/XmpNamespaces.h"
#include "panes/CPasteMetadataWorker.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestJpeg.h"

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// Times two ways of writing one picture's metadata into many copies and then counts, through
// libexiv2, the copies that took every value. Both benchmarks share one temporary folder, built on
// first use and removed at exit. Our side swaps the folder's copies for newly named, catalogued
// ones before each run, while the exiftool side rewrites whichever copies the folder lists at that
// moment. Making the copies happens with the timer paused, and the check follows the last run, so
// neither is part of the measured time.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Read by the folder, the setup and the final check alike, so the number of copies made and the
// number expected cannot drift apart.
int PasteFileCount() { return orquil::bench::FullSize() ? 200 : 20; }

// Owns the temporary directory. The constructor returns early on failure and leaves ok false, so
// callers must test ok before they use the paths. The destructor still removes what was made up to
// then.
struct PasteBenchFolder {
    fs::path root;
    fs::path pictures;
    fs::path source;
    std::string blank;
    std::vector<fs::path> copies;
    bool ok = false;

    PasteBenchFolder()
    {
        // A writable array, because mkdtemp replaces the X characters in place; the result is the
        // directory's real name.
        char pattern[] = "/tmp/orquil-paste-bench-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        root = pattern;
        // The pictures lie below root / "catalogue", the directory on which PasteSetup opens its
        // catalogue.
        pictures = root / "catalogue" / "volume" / "pics";
        fs::create_directories(pictures);
        source = pictures / "source.jpg";
        if (!orquil::test::WriteTestJpeg(source, 64, 48, 0))
            return;
        auto image = Exiv2::ImageFactory::open(source.string());
        image->readMetadata();
        orquil::bench::SetSampleMetadata(*image, 0);
        image->writeMetadata();
        const fs::path first = pictures / "copy0000.jpg";
        if (!orquil::test::WriteTestJpeg(first, 64, 48, 1))
            return;
        std::ifstream in(first, std::ios::binary);
        // Holds the bytes of a whole JPEG before any metadata is written to it. Later copies are
        // made from this string, so no run depends on what an earlier one left on disk.
        blank.assign(std::istreambuf_iterator<char>(in), {});
        for (int i = 0; i < PasteFileCount(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "copy%04d.jpg", i);
            copies.push_back(pictures / name);
        }
        Restore();
        ok = true;
    }
    ~PasteBenchFolder()
    {
        // The overload taking an error code keeps a failed removal from throwing out of the
        // destructor. An empty root means mkdtemp failed and there is nothing to remove.
        std::error_code error;
        if (!root.empty())
            fs::remove_all(root, error);
    }
    // Truncates and rewrites the files now listed in copies, whose names change once MakeCopies
    // has run.
    void Restore() const
    {
        for (const fs::path& path : copies)
            std::ofstream(path, std::ios::binary | std::ios::trunc) << blank;
    }
};

// Built on the first call and shared by both benchmarks. It is complete before the static
// PasteSetup is constructed, so it is destroyed after it: the catalogue goes before its directory
// does.
PasteBenchFolder& Folder()
{
    static PasteBenchFolder folder;
    return folder;
}

bool StartPlugIns()
{
    return orquil::bench::StartMetadataPlugIns(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER);
}

/// The same EXIF value: rationals by what they stand for (ours writes 18/1 as 18000000/1000000),
/// anything else by its text.
bool SameExifValue(const Exiv2::Exifdatum& a, const Exiv2::Exifdatum& b)
{
    if (a.typeId() != Exiv2::unsignedRational || b.typeId() != Exiv2::unsignedRational)
        return a.toString() == b.toString();
    if (a.count() != b.count())
        return false;
    for (std::size_t i = 0; i < a.count(); ++i) {
        // Cross-multiplying compares the fractions without rounding: 18/1 and 18000000/1000000
        // both give 18000000. The products are taken in 64 bits because two 32-bit factors can
        // exceed 32 bits.
        const Exiv2::Rational x = a.toRational(static_cast<long>(i)), y = b.toRational(static_cast<long>(i));
        if (static_cast<long long>(x.first) * y.second != static_cast<long long>(y.first) * x.second)
            return false;
    }
    return true;
}

/// The copies holding every IPTC value and GPS position of the source, with its hemisphere letters,
/// as libexiv2 reads them.
long long CopiesWithSourceValues(const PasteBenchFolder& folder)
{
    auto source = Exiv2::ImageFactory::open(folder.source.string());
    source->readMetadata();
    long long holding = 0;
    for (const fs::path& path : folder.copies) {
        auto copy = Exiv2::ImageFactory::open(path.string());
        copy->readMetadata();
        // Stays true only while each source value is found with an equal value. The comparison
        // runs one way: fields that only the copy has are not looked at.
        bool all = true;
        for (const Exiv2::Iptcdatum& datum : source->iptcData()) {
            const auto found = copy->iptcData().findKey(Exiv2::IptcKey(datum.key()));
            // The test against end() must come before found is dereferenced; && stops there when
            // the key is missing.
            all = all && found != copy->iptcData().end() && found->toString() == datum.toString();
        }
        for (const Exiv2::Exifdatum& datum : source->exifData()) {
            // Only the GPS group of the EXIF data is pasted, so other fields of the source, absent
            // from the copies, must not count against them.
            if (datum.groupName() != "GPSInfo")
                continue;
            const auto found = copy->exifData().findKey(Exiv2::ExifKey(datum.key()));
            all = all && found != copy->exifData().end() && SameExifValue(*found, datum);
        }
        holding += all ? 1 : 0;
    }
    return holding;
}

/// Every copy holds the values copied.
bool CopiesHoldTheValues(benchmark::State& state, const char* what, const PasteBenchFolder& folder)
{
    return orquil::bench::SidesAgree(
        state, orquil::bench::CompareCounts(what, CopiesWithSourceValues(folder), PasteFileCount()));
}

// Fills the bracket the worker's context asks for with empty steps, so it adds no work of its own
// to the timed paste.
class NoBracket : public IPasteMetadataBracket {
public:
    void Begin() override {}
    void End(const CDirRefTable&) override {}
};

/// The catalogue with the copies in it and the copied metadata, made once: the benchmark runs
/// several times in one process.
struct PasteSetup {
    // Declared before clipboard, so it is destroyed after it: the clipboard was built on handlers
    // that belong to this catalogue's manager.
    std::unique_ptr<orquil::test::TestCatalogVolume> catalogue;
    std::unique_ptr<CMetadataClipboard> clipboard;
    bool ok = false;

    explicit PasteSetup(PasteBenchFolder& folder)
    {
        catalogue = std::make_unique<orquil::test::TestCatalogVolume>(folder.root / "catalogue");
        CDataManager& manager = catalogue->Manager();
        clipboard = std::make_unique<CMetadataClipboard>(manager.GetMetadataHandler(), manager.GetKeywordManager(),
                                                         manager.GetCategoryManager());
        clipboard->CopyFrom(manager.GetDirEntryFromPath(folder.source.u16string(), {}), true, false, true);
        DirEntryRefCountPtr parent = manager.GetDirEntryFromPath(folder.pictures.u16string(), {});
        // The null test guards the call after it. That call also receives folderId, under which
        // MakeCopies later adds the files.
        ok = !parent.IsNull() && parent->EnsureFolderCatalogID(folderId, true) && clipboard->IsIptcHeld() &&
             clipboard->IsGpsHeld();
    }

    /// Fresh catalogued copies for one run: the entries of an earlier run remember their files.
    bool MakeCopies(PasteBenchFolder& folder, CDirRefTable& entries)
    {
        CDataManager& manager = catalogue->Manager();
        std::error_code error;
        for (const fs::path& path : folder.copies)
            fs::remove(path, error);
        folder.copies.clear();
        // The number becomes part of each name, copy0000-1.jpg and then copy0000-2.jpg, so no path
        // comes back in a later run. It lives in the static setup and keeps counting when the
        // benchmark function is called again.
        ++run;
        for (int i = 0; i < PasteFileCount(); ++i) {
            char name[48];
            std::snprintf(name, sizeof name, "copy%04d-%d.jpg", i, run);
            const fs::path path = folder.pictures / name;
            // The temporary stream closes at the end of the statement, so the file is complete
            // before it is catalogued and its entry is asked for.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << folder.blank;
            std::int64_t id = 0;
            if (!manager.GetCatalogGateway()->AddAsset(path.filename().u16string(), folderId, id, 2))
                return false;
            DirEntryRefCountPtr entry = manager.GetDirEntryFromPath(path.u16string(), {});
            entry->GetAssetID(1);
            entries.Add(entry);
            folder.copies.push_back(path);
        }
        return true;
    }

    std::int64_t folderId = 0;
    int run = 0;
};

void Ours_PasteIntoCopies(benchmark::State& state)
{
    PasteBenchFolder& folder = Folder();
    if (!folder.ok || !StartPlugIns()) {
        state.SkipWithError("the pictures or the standard plug-in are missing");
        return;
    }
    // Constructed only after the folder and plug-ins have been checked, and kept for later calls
    // of this function.
    static PasteSetup setup(folder);
    if (!setup.ok) {
        state.SkipWithError("nothing was copied, or the copies are not catalogued");
        return;
    }
    // Lives outside the loop, so a line logged in any run is still there for the check after the
    // last one.
    std::vector<PasteMetadataLogLine> log;
    for (auto _ : state) {
        state.PauseTiming();
        CDirRefTable entries;
        if (!setup.MakeCopies(folder, entries)) {
            state.SkipWithError("the copies could not be catalogued");
            return;
        }
        NoBracket bracket;
        PasteMetadataContext context{{}, setup.clipboard.get(), &entries, &bracket, &log};
        state.ResumeTiming();
        PasteMetadataWorker(&context);
    }
    if (!log.empty())
        return state.SkipWithError("a copy was not written");
    CopiesHoldTheValues(state, "copies our paste wrote the values into", folder);
}
BENCHMARK(Ours_PasteIntoCopies)->Unit(benchmark::kMillisecond)->UseRealTime();

void Exiftool_TagsFromFile(benchmark::State& state)
{
    PasteBenchFolder& folder = Folder();
    if (!folder.ok || !fs::exists("/usr/bin/exiftool")) {
        state.SkipWithError("the pictures or exiftool are missing");
        return;
    }
    std::vector<std::string> args = {"/usr/bin/exiftool", "-q", "-overwrite_original", "-tagsFromFile",
                                      folder.source.string(), "-IPTC:all", "-GPS:all"};
    // All copies go into one command line, so each run pays for starting exiftool once, not once
    // per file.
    for (const fs::path& path : folder.copies)
        args.push_back(path.string());
    // Holds pointers into the strings of args, so args must be complete first: a later push_back
    // could move the strings and leave the pointers dangling. The closing null ends the list for
    // posix_spawn.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        folder.Restore();
        state.ResumeTiming();
        pid_t child = 0;
        int status = 0;
        // The order matters: there is no child to wait for unless the spawn succeeded, and the
        // exit code means something only after a normal exit.
        if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
            waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("exiftool failed");
            return;
        }
    }
    CopiesHoldTheValues(state, "copies exiftool wrote the values into", folder);
}
// Wall time is needed here, as the work happens in a child process and would not show in this
// process's own CPU time.
BENCHMARK(Exiftool_TagsFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("paste_vs_exiftool", "Ours_PasteIntoCopies", "Exiftool_TagsFromFile", Wall);
