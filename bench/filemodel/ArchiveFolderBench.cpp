// A zip of 20,000 members as a folder: opening and listing it into entries, and extracting every
// member, side by side with bsdtar and unzip doing the same from the command line; and, as a
// scale run, listing a zip of a million empty members beside bsdtar (without ORQUIL_BENCH_FULL=1,
// 500 members and 10,000). Before a tool is timed it must have named every member in its listing,
// or extracted every member into its folder; ours counts its entries and the members it extracted.

#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/QuietTool.h"
#include "filemodel/folders/CArchiveFolder.h"
#include "filemodel/roots/CRootDataManager.h"
#include "platform/base/Text.h"
#include "plugins/AM_PlugIn.h"

#include <benchmark/benchmark.h>

#include <zip.h>

namespace {

namespace fs = std::filesystem;
using orquil::bench::ScratchFolder;

int MemberCount()
{
    return orquil::bench::FullSize() ? 20000 : 500;
}

/// A zip of count members named after the pictures, each holding body, made once.
fs::path MakeZip(const std::string& fileName, int count, const std::string& body)
{
    const fs::path zip = ScratchFolder("archives") / fileName;
    int error = 0;
    zip_t* archive = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (int i = 0; i < count; ++i) {
        const std::string name = "IMG_" + std::to_string(100000 + i) + ".jpg";
        const zip_int64_t added =
            zip_file_add(archive, name.c_str(), zip_source_buffer(archive, body.data(), body.size(), 0), 0);
        if (body.empty() && added >= 0)
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(added), ZIP_CM_STORE, 0);
    }
    zip_close(archive);
    return zip;
}

const fs::path& Zip()
{
    static const std::string body(4096, 'p');
    static const fs::path path = MakeZip("photos.zip", MemberCount(), body);
    return path;
}

/// The scale run: a million empty members at full size.
int ManyMemberCount()
{
    return orquil::bench::FullSize() ? 1000000 : 10000;
}

const fs::path& ManyMembersZip()
{
    static const fs::path path = MakeZip("many.zip", ManyMemberCount(), {});
    return path;
}

class ZipOnly final : public IArchivePlugInHost {
public:
    ZipOnly()
    {
        m_zip.SetPath(orquil::text::Utf8ToUtf16(AM_ZIP_PATH));
        m_zip.Load();
        SetArchivePlugInHost(this);
    }
    AM_PlugIn* FindArchiver(const std::u16string&) override { return &m_zip; }

private:
    AM_PlugIn m_zip;
};

ZipOnly& PlugIns()
{
    static ZipOnly plugIns;
    return plugIns;
}

/// Lists the archive file (in the scratch folder) into its entries on every iteration.
void ListArchive(benchmark::State& state, const fs::path& zip, int members)
{
    PlugIns();
    CRootDataManager manager;
    const std::u16string root = orquil::text::Utf8ToUtf16(zip.parent_path().string());
    const std::u16string name = orquil::text::Utf8ToUtf16(zip.filename().string());
    DirEntryRefCountPtr entry = manager.Roots().GetDirEntryFromPath(root + u"/" + name);
    if (entry.IsNull()) {
        state.SkipWithError("the archive has no entry");
        return;
    }
    for (auto _ : state) {
        CArchiveFolder folder(&manager, root, name, {});
        CDirRefTable table(members);
        if (!folder.ListContents(entry, table, {}, nullptr) || table.GetCount() != members) {
            state.SkipWithError("the listing failed");
            break;
        }
        benchmark::DoNotOptimize(table.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * members);
}

void BM_ArchiveListing_Ours(benchmark::State& state)
{
    ListArchive(state, Zip(), MemberCount());
}
BENCHMARK(BM_ArchiveListing_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArchiveExtract_Ours(benchmark::State& state)
{
    PlugIns();
    CRootDataManager manager;
    const std::u16string root = orquil::text::Utf8ToUtf16(Zip().parent_path().string());
    const fs::path destination = ScratchFolder("archives") / "ours";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(destination);
        fs::create_directories(destination);
        state.ResumeTiming();
        CArchiveFolder folder(&manager, root, u"photos.zip", {});
        CArchiveFolder::ExtractAllResult result;
        if (!folder.ExtractAll(orquil::text::Utf8ToUtf16(destination.string()), result) ||
            result.extracted != MemberCount()) {
            state.SkipWithError("the extraction failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * MemberCount());
}
BENCHMARK(BM_ArchiveExtract_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Runs a tool once per iteration, its output thrown away; before each run (untimed) the
/// destination folder, when given, is made empty. A first, untimed run checks the tool's work: a
/// listing names every member, an extraction leaves every member in the folder.
void RunTool(benchmark::State& state, std::vector<std::string> args, const fs::path& destination = {},
             int members = MemberCount())
{
    if (!fs::exists(args[0])) {
        state.SkipWithError("the tool is not installed");
        return;
    }
    if (destination.empty()) {
        if (!orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("members " + args[0] + " listed",
                                                                           orquil::bench::ToolLinesWith(args, "IMG_"),
                                                                           members)))
            return;
    } else {
        fs::remove_all(destination);
        fs::create_directories(destination);
        if (!orquil::bench::QuietTool(args).Run().succeeded) {
            state.SkipWithError("the tool failed");
            return;
        }
        if (!orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("members " + args[0] + " extracted",
                                                                           orquil::bench::FilesIn(destination), members)))
            return;
    }
    orquil::bench::QuietTool tool(std::move(args));
    for (auto _ : state) {
        if (!destination.empty()) {
            state.PauseTiming();
            fs::remove_all(destination);
            fs::create_directories(destination);
            state.ResumeTiming();
        }
        if (!tool.Run().succeeded) {
            state.SkipWithError("the tool failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * members);
}

void BM_ArchiveListing_Bsdtar(benchmark::State& state)
{
    RunTool(state, {"/usr/bin/bsdtar", "-tvf", Zip().string()});
}
BENCHMARK(BM_ArchiveListing_Bsdtar)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArchiveListing_Unzip(benchmark::State& state)
{
    RunTool(state, {"/usr/bin/unzip", "-l", Zip().string()});
}
BENCHMARK(BM_ArchiveListing_Unzip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArchiveExtract_Bsdtar(benchmark::State& state)
{
    const fs::path destination = ScratchFolder("archives") / "bsdtar";
    RunTool(state, {"/usr/bin/bsdtar", "-xf", Zip().string(), "-C", destination.string()}, destination);
}
BENCHMARK(BM_ArchiveExtract_Bsdtar)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArchiveExtract_Unzip(benchmark::State& state)
{
    const fs::path destination = ScratchFolder("archives") / "unzip";
    RunTool(state, {"/usr/bin/unzip", "-q", "-o", Zip().string(), "-d", destination.string()}, destination);
}
BENCHMARK(BM_ArchiveExtract_Unzip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ManyMemberListing_Ours(benchmark::State& state)
{
    ListArchive(state, ManyMembersZip(), ManyMemberCount());
}
BENCHMARK(BM_ManyMemberListing_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ManyMemberListing_Bsdtar(benchmark::State& state)
{
    RunTool(state, {"/usr/bin/bsdtar", "-tvf", ManyMembersZip().string()}, {}, ManyMemberCount());
}
BENCHMARK(BM_ManyMemberListing_Bsdtar)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("archive_listing_vs_bsdtar", "BM_ArchiveListing_Ours", "BM_ArchiveListing_Bsdtar", Wall);
ORQUIL_BENCH_RATIO("archive_listing_vs_unzip", "BM_ArchiveListing_Ours", "BM_ArchiveListing_Unzip", Wall);
ORQUIL_BENCH_RATIO("archive_extract_vs_bsdtar", "BM_ArchiveExtract_Ours", "BM_ArchiveExtract_Bsdtar", Wall);
ORQUIL_BENCH_RATIO("many_member_listing_vs_bsdtar", "BM_ManyMemberListing_Ours", "BM_ManyMemberListing_Bsdtar", Wall);
ORQUIL_BENCH_RATIO("archive_extract_vs_unzip", "BM_ArchiveExtract_Ours", "BM_ArchiveExtract_Unzip", Wall);

} // namespace
