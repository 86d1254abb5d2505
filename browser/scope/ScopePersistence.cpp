/*
 * Saves a scope selection to the settings store and rebuilds it from there. Lists become
 * little-endian blocks, with a count or byte size under a separate name; on reading, that number
 * gives the exact block size expected, and a block of any other size counts as empty. WriteScope
 * and ReadScope are mirror images over the same value names, so a layout change in one needs the
 * same change in the other. The encode and decode helpers touch no settings, while everything that
 * needs the folder model or the catalogue goes through the optional callbacks of
 * ScopeStoreServices.
 */
#include "browser/scope/ScopePersistence.h"

#include "core/RegistrySettings.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"

#include <cstring>
#include <memory>

namespace orquil::scope {
namespace {

// These names are the storage format: under a changed name, values saved earlier are no longer
// found and read as their defaults.
constexpr const char16_t* kMode = u"ViewFilterMode";
constexpr const char16_t* kTOCInUse = u"TOCInUse";
constexpr const char16_t* kOfflineCount = u"ViewFilterSavedVaultrineFolderCount";
constexpr const char16_t* kArchiveCount = u"ViewFilterSavedArchiveFolderCount";
constexpr const char16_t* kFolderCount = u"ViewFilterSavedFolderCount";
// This is the byte size of the whole folder block, whereas ViewFilterSavedFolderCount is the
// number of lists in it. Reading needs both, since the lists differ in length.
constexpr const char16_t* kFolderArraySize = u"ViewFilterSavedFolderPIDLArraySize";
constexpr const char16_t* kArchiveFolders = u"ViewFilterSavedArchiveFolder";
constexpr const char16_t* kFolders = u"ViewFilterSavedFolder";
constexpr const char16_t* kOfflineFolders = u"ViewFilterSavedVaultrineFolder";
constexpr const char16_t* kOrganizeFlags = u"CatBrowsingType";
constexpr const char16_t* kCatCount = u"ViewFilterSavedCatCount";
constexpr const char16_t* kCats = u"ViewFilterSavedCat";
constexpr const char16_t* kKeywordCount = u"ViewFilterSavedKWCount";
constexpr const char16_t* kKeywords = u"ViewFilterSavedKW";
constexpr const char16_t* kRatingCount = u"ViewFilterSavedRatingsCount";
constexpr const char16_t* kRatings = u"ViewFilterSavedRatings";
constexpr const char16_t* kLabels = u"ViewFilterSavedLabels";
constexpr const char16_t* kLabelsSize = u"ViewFilterSavedLabelsSize";
constexpr const char16_t* kMetadata = u"ViewFilterSavedMetadata";
constexpr const char16_t* kMetadataSize = u"ViewFilterSavedMetadataSize";
constexpr const char16_t* kDateRangeCount = u"ViewFilterSavedCalDateRangesCount";
constexpr const char16_t* kDateRanges = u"ViewFilterSavedCalDateRanges";

// Date ranges are stored as raw SYSTEMTIME structures, two to a range, so the structure's size is
// part of the format. The 32-byte steps in ReadScope rest on it.
constexpr DWORD kSystemTimeSize = 16;
static_assert(sizeof(SYSTEMTIME) == kSystemTimeSize);

// Appends the low byte first whatever the machine's byte order: 258 (0x0102) becomes 02 01 00 00.
// GetLE with width 4 reverses it.
void PutU32(std::vector<std::byte>& out, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xFF));
}

void PutU64(std::vector<std::byte>& out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xFF));
}

// Does no bounds check: the caller must make sure that at + width does not pass the end. Each byte
// is widened to 64 bits before the shift, because shifting a 32-bit value by 32 or more, as the
// upper half of an 8-byte number needs, is undefined.
std::uint64_t GetLE(std::span<const std::byte> bytes, std::size_t at, int width)
{
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= static_cast<std::uint64_t>(std::to_integer<unsigned>(bytes[at + i])) << (8 * i);
    return value;
}

/// A counted block of exactly count x width bytes; empty when missing or of another size.
std::vector<std::byte> ReadBlock(CRegistrySettings& settings, const char16_t* name, std::uint64_t expected)
{
    // A zero count ends here without reading the store, so a block left over from an earlier,
    // longer selection is ignored. The 64 MiB cap keeps a damaged count from asking for a huge
    // block.
    if (expected == 0 || expected > 64u * 1024 * 1024)
        return {};
    DWORD size = 0;
    // The buffer from ReadAlloc is owned here and released with delete[] on every way out.
    std::unique_ptr<BYTE[]> data(settings.ReadAlloc(name, &size));
    // The size must match exactly. Three categories expect 24 bytes; with 20 or 32 the whole block
    // is dropped, since count and block then do not belong together.
    if (!data || size != expected)
        return {};
    std::vector<std::byte> block(size);
    std::memcpy(block.data(), data.get(), size);
    return block;
}

// A missing value reads as 0, and a negative one is turned into 0 too, as it would otherwise
// become a count of over two billion when cast to DWORD.
DWORD ReadCount(CRegistrySettings& settings, const char16_t* name)
{
    const std::int32_t value = settings.ReadInt(name, 0);
    return value > 0 ? static_cast<DWORD>(value) : 0;
}

// Callers skip this for empty lists, which leaves any older block in the store. The zero count or
// size written beside it is what makes ReadScope pass over that block.
void WriteBlock(CRegistrySettings& settings, const char16_t* name, const std::vector<std::byte>& block)
{
    settings.WriteBinary(name, block.data(), static_cast<DWORD>(block.size()));
}

} // namespace

// "Red" becomes 03 00 00 00 52 65 64. The length counts UTF-8 bytes rather than characters, and an
// empty label still takes four zero bytes, so it survives the round trip.
std::vector<std::byte> EncodeLabels(const std::vector<std::u16string>& labels)
{
    std::vector<std::byte> block;
    for (const std::u16string& label : labels) {
        const std::string utf8 = orquil::text::Utf16ToUtf8(label);
        PutU32(block, static_cast<DWORD>(utf8.size()));
        for (char c : utf8)
            block.push_back(static_cast<std::byte>(c));
    }
    return block;
}

std::vector<std::u16string> DecodeLabels(std::span<const std::byte> block)
{
    std::vector<std::u16string> labels;
    std::size_t at = 0;
    // at never exceeds the block size, so the unsigned subtraction cannot wrap. One to three bytes
    // left over at the end are too few for a length and are ignored.
    while (block.size() - at >= 4) {
        const std::uint64_t length = GetLE(block, at, 4);
        at += 4;
        // Comparing with the bytes that remain, rather than adding length to at, leaves no sum
        // that could overflow. Labels decoded before a damaged record are kept.
        if (length > block.size() - at)
            break;
        std::string utf8(reinterpret_cast<const char*>(block.data() + at), static_cast<std::size_t>(length));
        labels.push_back(orquil::text::Utf8ToUtf16(utf8));
        at += static_cast<std::size_t>(length);
    }
    return labels;
}

// The separator needs no escaping because Windows does not allow "|" in file names.
std::u16string JoinArchivePaths(const std::vector<std::u16string>& paths)
{
    std::u16string joined;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i > 0)
            joined += u'|';
        joined += paths[i];
    }
    return joined;
}

std::vector<std::u16string> SplitArchivePaths(std::u16string_view joined)
{
    std::vector<std::u16string> paths;
    std::size_t start = 0;
    // After the last part start becomes size + 1, which ends the loop. For "a||b" the parts found
    // are "a", an empty one that is skipped, and "b".
    while (start <= joined.size()) {
        std::size_t end = joined.find(u'|', start);
        if (end == std::u16string_view::npos)
            end = joined.size();
        if (end > start)
            paths.emplace_back(joined.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

std::vector<std::byte> EncodeItemIdArray(const std::vector<std::vector<std::byte>>& lists)
{
    std::vector<std::byte> block;
    for (const std::vector<std::byte>& list : lists) {
        PutU32(block, static_cast<DWORD>(list.size()));
        block.insert(block.end(), list.begin(), list.end());
    }
    return block;
}

std::vector<std::vector<std::byte>> DecodeItemIdArray(std::span<const std::byte> block, DWORD count)
{
    std::vector<std::vector<std::byte>> lists;
    std::size_t at = 0;
    // A zero-length record still uses up one of the count turns. With count 2 and the lengths 0,
    // 6, 6, only the first 6-byte list is returned.
    for (DWORD i = 0; i < count; ++i) {
        if (block.size() - at < 4)
            break;
        const std::uint64_t length = GetLE(block, at, 4);
        at += 4;
        if (length == 0)
            continue;
        if (length > block.size() - at)
            break;
        lists.emplace_back(block.begin() + static_cast<std::ptrdiff_t>(at),
                           block.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += static_cast<std::size_t>(length);
    }
    return lists;
}

// Each number is written even when it is zero, as zero is what cancels an older block. The blocks
// themselves are written only when they have content.
void WriteScope(CRegistrySettings& settings, const ScopeSelection& scope, DWORD tocInUse, bool startInLastDir,
                bool saveFolders, const ScopeStoreServices& services)
{
    settings.WriteInt(kMode, static_cast<std::int32_t>(scope.mode));
    settings.WriteInt(kTOCInUse, static_cast<std::int32_t>(tocInUse));
    // Returning here leaves the selection values of an earlier run untouched in the store;
    // ReadScope ignores them as long as it is called with the same switch off.
    if (!startInLastDir)
        return;
    // Without saveFolders the stored folder counts and blocks stay as they were, so the next read
    // brings back the folders saved before, not the current ones.
    if (saveFolders) {
        std::vector<std::int64_t> offline;
        std::vector<std::u16string> archives;
        std::vector<std::vector<std::byte>> plain;
        // Folders are sorted into three lists by kind, and ReadScope adds them back in the order
        // offline, archive, plain. A mixed selection therefore keeps its order only within each
        // kind.
        for (int i = 0; i < scope.folders.GetCount(); ++i) {
            DirEntryRefCountPtr folder = scope.folders.GetAt(i);
            if (folder.IsNull())
                continue;
            // Without a classify callback every folder is treated as plain.
            const StoredFolderKind kind = services.classify ? services.classify(folder) : StoredFolderKind::Plain;
            switch (kind) {
            case StoredFolderKind::OfflineDisc:
                offline.push_back(services.offlineFolderId ? services.offlineFolderId(folder) : 0);
                break;
            case StoredFolderKind::Archive:
                archives.push_back(services.archivePath ? services.archivePath(folder) : folder->GetPath());
                break;
            case StoredFolderKind::Plain:
                // A folder without an item-ID list cannot be found again, so it is left out and
                // not counted either. The stored count is taken from plain, not from the scope.
                if (std::vector<std::byte> list = services.itemIdList ? services.itemIdList(folder)
                                                                      : std::vector<std::byte>();
                    !list.empty())
                    plain.push_back(std::move(list));
                break;
            case StoredFolderKind::LeftOut: break;
            }
        }
        const std::vector<std::byte> array = EncodeItemIdArray(plain);
        settings.WriteInt(kOfflineCount, static_cast<std::int32_t>(offline.size()));
        settings.WriteInt(kArchiveCount, static_cast<std::int32_t>(archives.size()));
        settings.WriteInt(kFolderCount, static_cast<std::int32_t>(plain.size()));
        settings.WriteInt(kFolderArraySize, static_cast<std::int32_t>(array.size()));
        if (!offline.empty() || !archives.empty() || !plain.empty()) {
            // The string is written whenever there is a folder of any kind, even with no archives
            // among them, which clears the paths of an earlier save.
            settings.WriteString(kArchiveFolders, JoinArchivePaths(archives).c_str());
            if (!array.empty())
                WriteBlock(settings, kFolders, array);
            if (!offline.empty()) {
                std::vector<std::byte> ids;
                for (std::int64_t id : offline)
                    PutU64(ids, static_cast<std::uint64_t>(id));
                WriteBlock(settings, kOfflineFolders, ids);
            }
        }
    }
    settings.WriteInt(kOrganizeFlags, static_cast<std::int32_t>(scope.organizeFlags));
    // Shared by categories and keywords: the number of items, then their IDs at 8 bytes each. Only
    // the ID is kept, so ReadScope has to look the item up again.
    auto writeIds = [&settings](const char16_t* countName, const char16_t* blockName, const auto& items) {
        settings.WriteInt(countName, static_cast<std::int32_t>(items.size()));
        if (items.empty())
            return;
        std::vector<std::byte> block;
        for (const auto& item : items)
            PutU64(block, static_cast<std::uint64_t>(item.GetID()));
        WriteBlock(settings, blockName, block);
    };
    writeIds(kCatCount, kCats, scope.categories);
    writeIds(kKeywordCount, kKeywords, scope.keywords);
    settings.WriteInt(kRatingCount, static_cast<std::int32_t>(scope.ratings.size()));
    if (!scope.ratings.empty()) {
        std::vector<std::byte> block;
        for (std::int32_t rating : scope.ratings)
            PutU32(block, static_cast<DWORD>(rating));
        WriteBlock(settings, kRatings, block);
    }
    const std::vector<std::byte> labels = EncodeLabels(scope.labels);
    if (!scope.labels.empty())
        WriteBlock(settings, kLabels, labels);
    // Labels vary in length, so the size in bytes is stored instead of a count. A selection
    // holding just the empty label gives 4, which differs from 0 for no labels at all.
    settings.WriteInt(kLabelsSize, static_cast<std::int32_t>(labels.size()));
    // The metadata values' selection blob belongs to the category trees; none is kept here yet.
    settings.WriteInt(kMetadataSize, 0);
    settings.WriteInt(kDateRangeCount, static_cast<std::int32_t>(scope.dateRanges.size()));
    if (!scope.dateRanges.empty()) {
        std::vector<std::byte> block;
        // Each range takes 32 bytes, start before end. SYSTEMTIME stops at milliseconds, so any
        // finer part of the FILETIME is lost.
        for (const CCalendarDateRange& range : scope.dateRanges) {
            FILETIME times[2]{};
            range.GetStart(times[0]);
            range.GetEnd(times[1]);
            for (const FILETIME& time : times) {
                SYSTEMTIME st{};
                FileTimeToSystemTimeOrZero(time, &st);
                const auto* raw = reinterpret_cast<const std::byte*>(&st);
                block.insert(block.end(), raw, raw + kSystemTimeSize);
            }
        }
        WriteBlock(settings, kDateRanges, block);
    }
}

// Each kind of value is restored on its own, so one unusable block costs only its part of the
// selection. A missing callback likewise leaves its kind out.
StoredScope ReadScope(CRegistrySettings& settings, bool startInLastDir, const ScopeStoreServices& services)
{
    StoredScope stored;
    ScopeSelection& scope = stored.selection;
    scope.mode = static_cast<DWORD>(settings.ReadInt(kMode, 1));
    stored.tocInUse = static_cast<DWORD>(settings.ReadInt(kTOCInUse, 0));
    if (!startInLastDir)
        return stored;

    const DWORD offlineCount = ReadCount(settings, kOfflineCount);
    const DWORD archiveCount = ReadCount(settings, kArchiveCount);
    const DWORD folderCount = ReadCount(settings, kFolderCount);
    if (offlineCount > 0 && services.offlineEntry) {
        // The count is widened to 64 bits before multiplying. In 32 bits a damaged count of
        // 536870912 times 8 would wrap to 0, while here it goes over ReadBlock's cap; both keep
        // the count from matching a small block by accident.
        const std::vector<std::byte> block = ReadBlock(settings, kOfflineFolders, std::uint64_t{offlineCount} * 8);
        for (std::size_t at = 0; at + 8 <= block.size(); at += 8)
            if (DirEntryRefCountPtr entry = services.offlineEntry(static_cast<std::int64_t>(GetLE(block, at, 8)));
                !entry.IsNull())
                scope.folders.Add(entry);
    }
    if (archiveCount > 0 && services.entryFromPath) {
        std::unique_ptr<char16_t[]> joined(settings.ReadString(kArchiveFolders));
        if (joined)
            for (const std::u16string& path : SplitArchivePaths(joined.get()))
                if (DirEntryRefCountPtr entry = services.entryFromPath(path); !entry.IsNull())
                    scope.folders.Add(entry);
    }
    const DWORD arraySize = ReadCount(settings, kFolderArraySize);
    if (folderCount > 0 && arraySize > 0 && services.entryFromItemIdList) {
        const std::vector<std::byte> block = ReadBlock(settings, kFolders, arraySize);
        for (const std::vector<std::byte>& list : DecodeItemIdArray(block, folderCount))
            if (DirEntryRefCountPtr entry = services.entryFromItemIdList(list); !entry.IsNull())
                scope.folders.Add(entry);
    }
    // The stored counts are compared with what was really restored: three folders saved and none
    // found sets foldersLost and uses the fallback, while one found out of three does neither.
    if (offlineCount + archiveCount + folderCount > 0 && scope.folders.GetCount() == 0) {
        stored.foldersLost = true;
        if (services.fallbackFolder)
            if (DirEntryRefCountPtr entry = services.fallbackFolder(); !entry.IsNull())
                scope.folders.Add(entry);
    }

    scope.organizeFlags = static_cast<DWORD>(settings.ReadInt(kOrganizeFlags, 0));
    const DWORD catCount = ReadCount(settings, kCatCount);
    const std::vector<std::byte> cats = ReadBlock(settings, kCats, std::uint64_t{catCount} * 8);
    for (std::size_t at = 0; at + 8 <= cats.size(); at += 8)
        // A category deleted since is left out rather than kept as an empty criterion.
        if (services.findCategory)
            if (std::optional<CCategory> category =
                    services.findCategory(static_cast<std::int64_t>(GetLE(cats, at, 8))))
                scope.categories.push_back(*category);
    const DWORD keywordCount = ReadCount(settings, kKeywordCount);
    const std::vector<std::byte> keywords = ReadBlock(settings, kKeywords, std::uint64_t{keywordCount} * 8);
    for (std::size_t at = 0; at + 8 <= keywords.size(); at += 8)
        if (services.findKeyword)
            if (std::optional<CKeyword> keyword =
                    services.findKeyword(static_cast<std::int64_t>(GetLE(keywords, at, 8))))
                scope.keywords.push_back(*keyword);
    const DWORD ratingCount = ReadCount(settings, kRatingCount);
    const std::vector<std::byte> ratings = ReadBlock(settings, kRatings, std::uint64_t{ratingCount} * 4);
    // The cast brings a negative rating back unchanged: -1 is stored as FF FF FF FF, read as
    // 4294967295 and becomes -1 again.
    for (std::size_t at = 0; at + 4 <= ratings.size(); at += 4)
        scope.ratings.push_back(static_cast<std::int32_t>(GetLE(ratings, at, 4)));
    const DWORD labelsSize = ReadCount(settings, kLabelsSize);
    if (labelsSize > 0)
        scope.labels = DecodeLabels(ReadBlock(settings, kLabels, labelsSize));
    const DWORD metadataSize = ReadCount(settings, kMetadataSize);
    const DWORD rangeCount = ReadCount(settings, kDateRangeCount);
    const std::vector<std::byte> ranges = ReadBlock(settings, kDateRanges, std::uint64_t{rangeCount} * 32);
    for (std::size_t at = 0; at + 32 <= ranges.size(); at += 32) {
        // The bytes are copied into real structures because the block gives no guarantee of
        // SYSTEMTIME alignment. An all-zero structure has month 0, which SystemTimeToFileTime
        // refuses, so such a range is dropped below.
        SYSTEMTIME st[2]{};
        std::memcpy(&st[0], ranges.data() + at, kSystemTimeSize);
        std::memcpy(&st[1], ranges.data() + at + kSystemTimeSize, kSystemTimeSize);
        FILETIME start{};
        FILETIME end{};
        // A time that does not convert makes no range.
        if (!SystemTimeToFileTime(&st[0], &start) || !SystemTimeToFileTime(&st[1], &end))
            continue;
        CCalendarDateRange range;
        range.SetStart(start);
        range.SetEnd(end);
        scope.dateRanges.push_back(range);
    }
    // This tests stored counts, not restored items: one saved category that has since been deleted
    // still counts and keeps the fallback out. The folder counts must be zero here and above zero
    // in the foldersLost case, so the fallback is added at most once.
    if (metadataSize == 0 && rangeCount == 0 && ratingCount == 0 && catCount == 0 &&
        offlineCount + archiveCount + folderCount == 0 && services.fallbackFolder)
        if (DirEntryRefCountPtr entry = services.fallbackFolder(); !entry.IsNull())
            scope.folders.Add(entry);
    return stored;
}

} // namespace orquil::scope
