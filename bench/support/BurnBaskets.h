#pragma once
// What the burn basket benchmarks share: one basket of LargeBasket() files set beside kSmallBaskets
// baskets of the same files (so that linear growth reads 1.0), the counts both sides are checked
// by, writing a basket to a disc image file through libburn's file pseudo-drive, and the check that
// the image holds every file. The program including it defines ORQUIL_BURN_DISC_MODULE, the disc
// module's path.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/DiscImageFiles.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirRefTable.h"
#include "output/burn/BurnBackend.h"
#include "output/burn/BurnDiscLayout.h"
#include "output/burn/BurnEngine.h"
#include "output/burn/BurnModel.h"
#include "platform/base/Text.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <utility>
#include <string>
#include <vector>

namespace orquil::bench {

/// 20,000 files at full size; a quick run's baskets only have to build, run and agree.
inline int LargeBasket()
{
    return FullSize() ? 20000 : 2000;
}
inline constexpr int kSmallBaskets = 10;

/// The other side of a tenfold pair: ten baskets for one, one for ten.
inline int OtherBaskets(int baskets)
{
    return baskets == 1 ? kSmallBaskets : 1;
}

/// The files a basket holds, in every folder.
inline long long BasketFiles(const CBurnFolder* folder)
{
    long long files = static_cast<long long>(folder->GetFiles().size());
    for (const CBurnFolder* sub = folder->GetFirstSubfolder(); sub; sub = sub->GetNextFolder())
        files += BasketFiles(sub);
    return files;
}

/// What a side's baskets held together; files -1 when one could not be made or read.
struct BasketTotals {
    long long files = 0;
    long long bytes = 0;
};

/// Both sides hold every file and count the same bytes.
inline bool BasketsHold(benchmark::State& state, const BasketTotals& ours, const BasketTotals& other)
{
    return SidesAgree(state, CompareCounts("files in the baskets", ours.files, LargeBasket())) &&
           SidesAgree(state, CompareCounts("files in the other baskets", other.files, LargeBasket())) &&
           SidesAgree(state, CompareCounts("bytes counted", ours.bytes, other.bytes));
}

/// The same entries split in order into that many baskets.
inline std::vector<CDirRefTable> SplitIntoBaskets(const std::vector<DirEntryRefCountPtr>& entries, int baskets)
{
    std::vector<CDirRefTable> tables(static_cast<std::size_t>(baskets));
    const std::size_t each = std::max<std::size_t>(1, entries.size() / static_cast<std::size_t>(baskets));
    for (std::size_t i = 0; i < entries.size(); ++i)
        tables[std::min(i / each, tables.size() - 1)].Add(entries[i]);
    return tables;
}

/// The entries split into that many baskets, made once per list and count.
inline const std::vector<CDirRefTable>& BasketsOf(const std::vector<DirEntryRefCountPtr>& entries, int baskets)
{
    static std::map<std::pair<const void*, int>, std::vector<CDirRefTable>> made;
    auto found = made.find({&entries, baskets});
    if (found == made.end())
        found = made.emplace(std::make_pair(&entries, baskets), SplitIntoBaskets(entries, baskets)).first;
    return found->second;
}

/// Writes the basket as an image file through libburn's file pseudo-drive, as a burn to a disc
/// would; false when any step fails.
inline bool WriteDiscImage(CBurnModel& model, const std::filesystem::path& image)
{
    std::error_code ignored;
    std::filesystem::remove(image, ignored);
    LibBurnOptions options;
    options.scanSystemDrives = false;
    options.extraDrives = {"stdio:" + image.string()};
    SetLibBurnModule(orquil::text::Utf8ToUtf16(ORQUIL_BURN_DISC_MODULE));
    auto engine = CBurnEngine::Create(MakeLibBurnBackend(options));
    std::int32_t attention = 0;
    BurnLayoutResult layout;
    const bool written = engine && engine->EnumerateDrives() && engine->OpenDrive(0) &&
                         engine->ReadDiscInfo(attention) && BuildDiscTree(*engine, model, false, {}, layout) &&
                         engine->PrepareWrite(u"BENCH", -1, "Orquil Vantor 7", false) &&
                         engine->WriteTree(nullptr, nullptr);
    if (engine) {
        engine->ResetDrive();
        engine->Shutdown();
    }
    return written;
}

/// Checked once after a side's first image, before its time counts: the image holds every file.
inline bool ImageHoldsEveryFile(benchmark::State& state, const char* side, const std::filesystem::path& image,
                                long long files)
{
    if (!HasXorriso())
        return true; // nothing to read the image with; the reference side stops for the same reason
    return SidesAgree(state,
                      CompareCounts(std::string("files on ") + side + " image", DiscImageFileCount(image), files));
}

} // namespace orquil::bench
