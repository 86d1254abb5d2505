// Sorting a browse result's entries by name (digits compared as numbers) and by date taken, with
// the values already in the records (read mode 3), side by side with std::sort over plain structs
// of the same keys and with sort -V on the names. Both sides copy their input and let go of it
// outside the time. A first sort of each side, untimed, must put the names in the same order as
// ours (sort -V's lines, the plain structs' names); ours' first sort also reports the most resident
// memory it added (sort_peak_extra_bytes).

#include "bench/BenchFolder.h"
#include "bench/filemodel/BenchDataManager.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/QuietTool.h"
#include "core/SystemVersion.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/DirEntryMetadataView.h"
#include "metadata/CMetadataHandler.h"
#include "platform/base/Text.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

namespace {

/// Field definitions only: the date taken is a date.
class SortBenchCatalog final : public IMetadataCatalog {
public:
    bool GetClientIDMaps(ClientID2DBFSFMap& fields, std::vector<ClientIDLookupListIDPair>&) override
    {
        fields[83] = {83, kFieldTypeDateTime};
        return true;
    }
    bool GetFieldSetFields(std::vector<FieldSetFieldRecord>&) override { return false; }
    bool SetFieldClientID(std::int64_t, std::int32_t) override { return false; }
    bool GetLookupListItems(std::int64_t, std::vector<MetadataLookupItem>&) override { return false; }
    void RegisterFileTypes(CMetadataHandler&) override {}
    bool AddLookupListItem(MetadataLookupItem&) override { return false; }
    bool DeleteLookupListItem(std::int64_t) override { return false; }
    bool GetLookupListItem(std::int64_t, MetadataLookupItem&) override { return false; }
    bool UpdateLookupListItem(const MetadataLookupItem&) override { return false; }
    bool GetKeywordInfo(std::int64_t, std::u16string&, std::int64_t&) override { return false; }
    bool GetCategoryInfo(std::int64_t, std::u16string&, std::int64_t&) override { return false; }
    std::vector<FormatMetadataKinds> GetDecoderMetadataKinds() override { return {}; }
};

/// Every picture's format carries EXIF, so the date taken in the record is its value.
class SortBenchImageTypes final : public IImageTypeTable {
public:
    bool FindFileTypeItemByID(std::int64_t, ImageTypeItem&) override { return false; }
    bool FindFileTypeItemByKey(std::uint32_t, ImageTypeItem&) override { return false; }
    std::vector<GUID> GetSupportedMetadataKinds(std::uint32_t) override { return {MetadataKind::Exif}; }
};

class SortBenchManager final : public orquil::bench::BenchDataManager {
public:
    SortBenchManager() { handler.Build(); }
    CMetadataHandler* GetMetadataHandler() override { return &handler; }
    IImageTypeTable* GetImageTypeTable() override { return &types; }

    SortBenchCatalog catalog;
    CMetadataHandler handler{&catalog};
    SortBenchImageTypes types;
};

struct PlainEntry {
    std::u16string name;
    std::uint64_t date;
};

int EntryCount() { return orquil::bench::FullSize() ? 100000 : 5000; }

/// The names and dates in shuffled order, the same every run.
const std::vector<PlainEntry>& Plain()
{
    static const std::vector<PlainEntry> entries = [] {
        std::vector<PlainEntry> made;
        std::mt19937 random(7);
        for (int i = 0; i < EntryCount(); ++i) {
            const std::string name = "img" + std::to_string(random() % 200000) + ".jpg";
            made.push_back({orquil::text::Utf8ToUtf16(name), 129446725200000000ull + random() % 10000000000000ull});
        }
        return made;
    }();
    return entries;
}

struct EntrySet {
    SortBenchManager manager;
    DirEntryRefCountPtr folder;
    CDirRefTable list;
};

EntrySet& Entries()
{
    static EntrySet* set = [] {
        auto* made = new EntrySet;
        auto folderAsset = std::make_shared<CAsset>(u"/photos", DirEntryRefCountPtr(), DirEntryRefCountPtr(),
                                                    &made->manager, true, false);
        made->folder = MakeDirEntry(std::move(folderAsset), {}, &made->manager);
        for (const PlainEntry& plain : Plain()) {
            WIN32_FIND_DATAW found{};
            std::copy_n(plain.name.begin(), std::min<std::size_t>(plain.name.size(), 255), found.cFileName);
            auto asset = std::make_shared<CAsset>(found, made->folder, DirEntryRefCountPtr(), &made->manager, false);
            asset->SetMetadataKinds(1, 1);
            AssetRecord* record = asset->LockRecord();
            FILETIME date{};
            date.dwLowDateTime = static_cast<DWORD>(plain.date & 0xFFFFFFFFu);
            date.dwHighDateTime = static_cast<DWORD>(plain.date >> 32);
            record->EXIFDATE = date;
            record->MarkLoaded(kFieldExifDate);
            asset->UnlockRecord();
            made->list.Add(MakeDirEntry(std::move(asset), made->folder, &made->manager));
        }
        return made;
    }();
    return *set;
}

/// The names of a sorted list, one a line, as the other sides are compared with ours.
std::string NameLines(const CDirRefTable& list)
{
    std::string lines;
    for (int i = 0; i < list.GetCount(); ++i)
        lines += orquil::text::Utf16ToUtf8(list.GetAt(i).GetEntry().GetName()) + '\n';
    return lines;
}

std::string NameLines(const std::vector<PlainEntry>& entries)
{
    std::string lines;
    for (const PlainEntry& entry : entries)
        lines += orquil::text::Utf16ToUtf8(entry.name) + '\n';
    return lines;
}

std::string CompareOrder(std::string_view what, const std::string& ours, const std::string& reference)
{
    return orquil::bench::CompareBytes(what, ours.data(), ours.size(), reference.data(), reference.size());
}

/// The resident memory of the process (VmRSS) or its peak since the last reset (VmHWM), in bytes.
double ResidentBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::strlen(field))) * 1024.0;
    }
    return 0;
}

/// Hands freed memory back to the system and starts the peak again from what is resident now, so
/// the peak after a sort is what the sort itself made resident.
void ResetPeakResident()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

/// The plain structs sorted by name (key 4) or by date taken, then name.
void SortPlain(std::vector<PlainEntry>& entries, int key)
{
    if (key == 83)
        std::sort(entries.begin(), entries.end(), [](const PlainEntry& a, const PlainEntry& b) {
            if (a.date != b.date)
                return a.date < b.date;
            return CompareNamesLogical(a.name.c_str(), b.name.c_str()) < 0;
        });
    else
        std::sort(entries.begin(), entries.end(), [](const PlainEntry& a, const PlainEntry& b) {
            return CompareNamesLogical(a.name.c_str(), b.name.c_str()) < 0;
        });
}

std::vector<PlainEntry> SortedPlain(int key)
{
    std::vector<PlainEntry> entries = Plain();
    SortPlain(entries, key);
    return entries;
}

/// Ours' names sorted by the key, from a copy of the entries.
std::string OursSortedNames(int key)
{
    EntrySet& set = Entries();
    CDirRefTable list(set.list);
    SortEntryList(list, &set.manager, key, false, 0, true, false, false, kReadRecordOnly);
    return NameLines(list);
}

void SortOurs(benchmark::State& state, int key)
{
    EntrySet& set = Entries();
    CDirRefTable list(set.list);
    ResetPeakResident();
    const double before = ResidentBytes("VmRSS:");
    SortEntryList(list, &set.manager, key, false, 0, true, false, false, kReadRecordOnly);
    // What the sort itself holds at its peak, beyond the entries and the list.
    state.counters["sort_peak_extra_bytes"] = ResidentBytes("VmHWM:") - before;
    if (!orquil::bench::SidesAgree(state, CompareOrder("names in sorted order", NameLines(list),
                                                       NameLines(SortedPlain(key)))))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        list = set.list; // the last round's copy is let go of here, outside the time
        state.ResumeTiming();
        SortEntryList(list, &set.manager, key, false, 0, true, false, false, kReadRecordOnly);
        benchmark::DoNotOptimize(list.GetAt(0).GetEntryOrNull());
    }
    state.SetItemsProcessed(state.iterations() * EntryCount());
}

void BM_SortByName_Ours(benchmark::State& state) { SortOurs(state, 4); }
void BM_SortByDate_Ours(benchmark::State& state) { SortOurs(state, 83); }

void BM_SortByName_PlainStructs(benchmark::State& state)
{
    std::vector<PlainEntry> entries;
    for (auto _ : state) {
        state.PauseTiming();
        entries = Plain();
        state.ResumeTiming();
        SortPlain(entries, 4);
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * EntryCount());
}

void BM_SortByDate_PlainStructs(benchmark::State& state)
{
    std::vector<PlainEntry> entries;
    for (auto _ : state) {
        state.PauseTiming();
        entries = Plain();
        state.ResumeTiming();
        SortPlain(entries, 83);
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * EntryCount());
}

void BM_SortByName_SortV(benchmark::State& state)
{
    const std::filesystem::path input = orquil::bench::ScratchFolder("filemodel") / "sort-names.txt";
    {
        std::ofstream out(input);
        for (const PlainEntry& entry : Plain())
            out << orquil::text::Utf16ToUtf8(entry.name) << '\n';
    }
    const std::vector<std::string> arguments{"/usr/bin/sort", "-V", input.string()};
    const std::optional<std::string> sorted = orquil::bench::ToolOutput(arguments);
    if (!sorted) {
        state.SkipWithError("sort cannot be started");
        return;
    }
    if (!orquil::bench::SidesAgree(state, CompareOrder("names in sorted order", OursSortedNames(4), *sorted)))
        return;
    orquil::bench::QuietTool sort(arguments);
    for (auto _ : state) {
        if (!sort.Run().succeeded) {
            state.SkipWithError("sort cannot be started");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * EntryCount());
}

BENCHMARK(BM_SortByName_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortByDate_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortByName_PlainStructs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortByDate_PlainStructs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortByName_SortV)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("sort_entries_by_name_vs_plain_structs", "BM_SortByName_Ours", "BM_SortByName_PlainStructs", Wall);
ORQUIL_BENCH_RATIO("sort_entries_by_date_vs_plain_structs", "BM_SortByDate_Ours", "BM_SortByDate_PlainStructs", Wall);
ORQUIL_BENCH_RATIO("sort_entries_by_name_vs_sort_v", "BM_SortByName_Ours", "BM_SortByName_SortV", Wall);

} // namespace
