// Which of a list's entries carry given categories or keywords, for the file list's selection by
// category and keyword. The catalogue answers by asset; entries outside it never match.
#include "filemodel/catalog/CCatalogAccess.h"

#include "catalog/interface/CDBIDVector.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirRefTable.h"

#include <set>

namespace {

/// The asset of each entry (0 outside the catalogue) and the distinct assets among them.
struct MembershipAssets {
    // Runs parallel to the entry list: index i holds the asset of entry i, so entries that share
    // an asset repeat its id here.
    std::vector<std::int64_t> ofEntry;
    // Holds positive ids without duplicates, so the catalogue is asked about an asset once,
    // however many entries show it.
    std::vector<std::int64_t> distinct;
};

// Walks the list once. Entries with ids 7, 0, 7 and 9 give ofEntry {7, 0, 7, 9} and distinct {7,
// 9}.
MembershipAssets CollectMembershipAssets(const CDirRefTable& entries)
{
    MembershipAssets assets;
    std::set<std::int64_t> seen;
    for (int i = 0; i < entries.GetCount(); ++i) {
        DirEntryRefCountPtr entry = entries.GetAt(i);
        const std::int64_t id = entry.IsNull() ? 0 : entry->GetAssetID(1);
        // A slot is pushed even for a null entry or one without a positive id; skipping it would
        // shift later entries against their flags.
        assets.ofEntry.push_back(id > 0 ? id : 0);
        if (id > 0 && seen.insert(id).second)
            assets.distinct.push_back(id);
    }
    return assets;
}

// Spreads an answer given by asset back over the entries. The caller must have sized flags to the
// entry count, because elements are written by index and the vector is not grown here.
void FlagMembers(const MembershipAssets& assets, const std::set<std::int64_t>& matching,
                 std::vector<std::uint32_t>& flags)
{
    // The test for 0 comes first, so an entry outside the catalogue stays unflagged even if the
    // matching set contains 0.
    for (std::size_t i = 0; i < assets.ofEntry.size(); ++i)
        flags[i] = assets.ofEntry[i] != 0 && matching.contains(assets.ofEntry[i]) ? 1 : 0;
}

/// Flags the entries whose asset the status query finds nothing for (no category, no keyword).
template <class StatusQuery>
bool FlagUnmarkedMembers(const MembershipAssets& assets, StatusQuery&& statusOf, std::vector<std::uint32_t>& flags)
{
    std::set<std::int64_t> unmarked;
    for (std::int64_t id : assets.distinct) {
        std::vector<MetadataIDEntry> rows;
        // A failed query returns before any flag is written, so the zeros the caller assigned
        // remain.
        if (!statusOf(id, rows))
            return false;
        if (rows.empty())
            unmarked.insert(id);
    }
    FlagMembers(assets, unmarked, flags);
    return true;
}

/// Flags the entries whose asset belongs to every one of the sets; each set narrows the assets left.
template <class MembershipQuery>
bool FlagMembersOfEverySet(const MembershipAssets& assets, const std::vector<std::vector<std::int64_t>>& sets,
                           MembershipQuery&& assetsIn, std::vector<std::uint32_t>& flags)
{
    // Starts from all assets, so an empty list of sets would flag every catalogued entry; callers
    // return early when no ids were asked for.
    std::set<std::int64_t> matching(assets.distinct.begin(), assets.distinct.end());
    for (const auto& members : sets) {
        std::vector<std::int64_t> found;
        // Only the assets that passed the earlier sets are asked about. If 7, 9 and 12 start and
        // the first set finds 7 and 9, the second query covers just those two.
        if (!assetsIn(std::vector<std::int64_t>(matching.begin(), matching.end()), members, found))
            return false;
        matching = {found.begin(), found.end()};
        // Later sets can only narrow the result, so nothing left means no further query is needed.
        if (matching.empty())
            break;
    }
    FlagMembers(assets, matching, flags);
    return true;
}

} // namespace

// Compares the entries with ids the caller already has, without a catalogue query. A mode other
// than 0 is refused before flags is touched.
bool CCatalogAccess::FlagEntriesWithIds(CCatalogAccess* access, const CDirRefTable& entries,
                                        std::vector<std::uint32_t>& flags, const std::vector<std::int64_t>& ids,
                                        std::uint16_t mode)
{
    (void)access;
    if (mode != 0)
        return false;
    flags.assign(static_cast<std::size_t>(entries.GetCount()), 0);
    const MembershipAssets assets = CollectMembershipAssets(entries);
    FlagMembers(assets, {ids.begin(), ids.end()}, flags);
    return true;
}

// The mode bits are tested in a fixed order: any catalogued entry, then no category, then the
// given ids. An earlier bit wins, and the ids are then ignored.
bool CCatalogAccess::FindEntriesInCategories(const CDirRefTable& entries, std::vector<std::uint32_t>& flags,
                                             const CDBIDVector& categoryIds, short mode)
{
    const auto bits = static_cast<std::uint16_t>(mode);
    flags.assign(static_cast<std::size_t>(entries.GetCount()), 0);
    const MembershipAssets assets = CollectMembershipAssets(entries);
    // With nothing catalogued the answer is already complete: success, all flags 0 and no query.
    if (assets.distinct.empty())
        return true;

    if (bits & kCategoryAnyCatalogued) {
        FlagMembers(assets, {assets.distinct.begin(), assets.distinct.end()}, flags);
        return true;
    }
    if (bits & kCategoryNone)
        return FlagUnmarkedMembers(
            assets, [this](std::int64_t id, std::vector<MetadataIDEntry>& rows) { return GetCategoryStatusList(id, rows); },
            flags);
    // Asking for no category selects nothing. Without this return, match-all would build no sets
    // and flag every catalogued entry.
    if (categoryIds.GetCount() == 0)
        return true;

    // Each asked-for category, with the categories below it when asked.
    std::vector<std::vector<std::int64_t>> sets;
    for (std::int64_t category : categoryIds.Ids()) {
        std::vector<std::int64_t> members{category};
        if (bits & kCategoryIncludeSub) {
            std::vector<CategoryRecord> tree;
            if (!GetCategoryTree(0, category, -1, tree))
                return false;
            // The category itself is already the first member, so its own record in the tree is
            // skipped.
            for (const CategoryRecord& below : tree)
                if (below.CAT_ID != category)
                    members.push_back(below.CAT_ID);
        }
        sets.push_back(std::move(members));
    }
    // Matching any category is the same as belonging to one merged set. Category 5 with 6 below
    // it, and category 8, stay {5, 6} and {8} for match-all but become {5, 6, 8} otherwise.
    if (!(bits & kCategoryMatchAll)) {
        std::vector<std::int64_t> all;
        for (const auto& members : sets)
            all.insert(all.end(), members.begin(), members.end());
        sets = {std::move(all)};
    }

    return FlagMembersOfEverySet(
        assets, sets,
        [this](const std::vector<std::int64_t>& ids, const std::vector<std::int64_t>& members,
               std::vector<std::int64_t>& found) { return AreAssetsInCategories(ids, members, found); },
        flags);
}

// Works like the category search, but has no bit for any catalogued entry and does not add
// keywords below the given ones.
bool CCatalogAccess::FindEntriesWithKeywords(const CDirRefTable& entries, std::vector<std::uint32_t>& flags,
                                             const CDBIDVector& keywordIds, short mode)
{
    const auto bits = static_cast<std::uint16_t>(mode);
    flags.assign(static_cast<std::size_t>(entries.GetCount()), 0);
    const MembershipAssets assets = CollectMembershipAssets(entries);
    if (assets.distinct.empty())
        return true;

    if (bits & kKeywordNone)
        return FlagUnmarkedMembers(
            assets, [this](std::int64_t id, std::vector<MetadataIDEntry>& rows) { return GetKeywordStatusList(id, rows); },
            flags);
    if (keywordIds.GetCount() == 0)
        return true;

    std::vector<std::vector<std::int64_t>> sets;
    // Match-all needs one set per keyword so that each narrows the result; otherwise one set holds
    // them all. Keywords 3 and 4 give {3}, {4} or {3, 4}.
    if (bits & kKeywordMatchAll)
        for (std::int64_t keyword : keywordIds.Ids())
            sets.push_back({keyword});
    else
        sets.push_back(keywordIds.Ids());

    return FlagMembersOfEverySet(
        assets, sets,
        [this](const std::vector<std::int64_t>& ids, const std::vector<std::int64_t>& members,
               std::vector<std::int64_t>& found) { return AreAssetsInKeywords(ids, members, found); },
        flags);
}
