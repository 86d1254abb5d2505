// Reading, writing, clearing and copying an entry's database information.

#include "filemodel/EntryDatabaseInfo.h"

#include "filemodel/CAsset.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/data/CDataManager.h"

#include "metadata/CMetadataList.h"
#include "platform/base/TimeConv.h"

#include <algorithm>

namespace {

// Callers dereference GetAsset() without another check once this is true. The null test has to
// come first, because the handle's arrow operator reads through its holder and a null handle has
// none.
bool InsideCatalogue(const DirEntryRefCountPtr& entry)
{
    return !entry.IsNull() && entry->GetAsset() != nullptr && !entry->IsOutsideCatalog(0, true);
}

/// Equal when both are empty, or of one count with every current ID among the wanted ones.
bool SameIds(const std::vector<MetadataIDEntry>& current, const std::vector<MetadataIDEntry>& wanted)
{
    if (current.empty() && wanted.empty())
        return true;
    // Order and assignment state play no part: {3, 7} equals {7, 3}. With equal sizes, looking in
    // one direction is enough as long as the current list repeats no ID.
    if (current.size() != wanted.size())
        return false;
    return std::all_of(current.begin(), current.end(), [&](const MetadataIDEntry& id) {
        return std::any_of(wanted.begin(), wanted.end(), [&](const MetadataIDEntry& w) { return w.id == id.id; });
    });
}

void ReadStatusLists(const DirEntryRefCountPtr& entry, const EntryTreeManagers& managers,
                     std::vector<MetadataIDEntry>& categories, std::vector<MetadataIDEntry>& keywords)
{
    // Both lists are emptied first, so a missing manager yields an empty list and not the caller's
    // old content.
    categories.clear();
    keywords.clear();
    if (managers.keywords != nullptr)
        managers.keywords->GetKeywordStatusList({entry}, keywords);
    if (managers.categories != nullptr)
        managers.categories->GetCategoryStatusList({entry}, categories);
}

} // namespace

EntryTreeManagers TreeManagersOf(const DirEntryRefCountPtr& entry)
{
    // The cast of a null pointer is null too, so a null handle, an entry without a data manager
    // and one with another kind of manager all end in two null managers.
    auto* manager = entry.IsNull() ? nullptr : dynamic_cast<CDataManager*>(entry->GetDataManager());
    if (manager == nullptr)
        return {};
    return {manager->GetKeywordManager(), manager->GetCategoryManager()};
}

// True means only that the entry passed the catalogue test; the results of the single getters are
// not looked at.
bool ReadDatabaseInfo(const DirEntryRefCountPtr& entry, EntryDatabaseInfo& info, const EntryTreeManagers& managers)
{
    if (!InsideCatalogue(entry))
        return false;
    CAsset& asset = *entry->GetAsset();
    asset.GetCaption(info.caption, kReadCatalogThenFile);
    info.rating = asset.GetRating(kReadCatalogThenFile);
    asset.GetNotes(info.notes, kReadCatalogThenFile);
    asset.GetAuthor(info.author, kReadCatalogThenFile);
    asset.GetLabel(info.label, kReadCatalogThenFile);
    asset.GetDatabaseDate(info.databaseDate, kReadCatalogThenFile);
    // The flag starts as false, so a query that leaves it alone is stored as 0.
    bool pending = false;
    asset.IsEmbedPending(pending, kReadCatalogThenFile);
    info.embedPending = pending ? 1 : 0;
    ReadStatusLists(entry, managers, info.categories, info.keywords);
    return true;
}

bool WriteDatabaseInfo(const DirEntryRefCountPtr& entry, const EntryDatabaseInfo& info, const EntryTreeManagers& managers)
{
    if (!InsideCatalogue(entry))
        return false;
    CAsset& asset = *entry->GetAsset();
    // The setters run in record-only mode, and the one SaveRecord call after them stores the
    // fields together. A new field has to be set before that call.
    asset.SetCaption(info.caption, kUpdateRecordOnly, false);
    asset.SetRating(info.rating, kUpdateRecordOnly, false);
    asset.SetNotes(info.notes, kUpdateRecordOnly, false);
    asset.SetAuthor(info.author, kUpdateRecordOnly, false);
    asset.SetLabel(info.label, kUpdateRecordOnly, false);
    asset.SetDatabaseDate(info.databaseDate, kUpdateRecordOnly, false);
    asset.SetEmbedPending(info.embedPending != 0);
    asset.SaveRecord(false, false);

    std::vector<MetadataIDEntry> categories, keywords;
    ReadStatusLists(entry, managers, categories, keywords);
    // Equal lists end the work here, which spares the removals and additions below. If just one
    // list differs, both are rebuilt.
    if (SameIds(categories, info.categories) && SameIds(keywords, info.keywords))
        return true;
    if (managers.categories != nullptr) {
        // Every current category is taken away before the wanted ones are added: with {3, 7}
        // present and {7, 9} wanted, 3 and 7 go, then 7 and 9 come. The loop runs over a local
        // copy, so the removals cannot disturb it.
        for (const MetadataIDEntry& id : categories)
            managers.categories->RemoveEntriesFromCategory(id.id, {entry});
        // When the last categories go and none replace them, the entry becomes pending even if the
        // info said 0 and that was set above.
        if (!categories.empty() && info.categories.empty())
            asset.SetEmbedPending(true);
        for (const MetadataIDEntry& id : info.categories)
            managers.categories->AddEntriesToCategory(id.id, {entry}, nullptr);
    }
    if (managers.keywords != nullptr) {
        for (const MetadataIDEntry& id : keywords)
            managers.keywords->RemoveKeywordFromEntries(id.id, {entry});
        // Keywords are judged by their own lists, so losing all of them marks the entry even while
        // categories remain.
        if (!keywords.empty() && info.keywords.empty())
            asset.SetEmbedPending(true);
        for (const MetadataIDEntry& id : info.keywords)
            managers.keywords->AssignKeywordToEntries(id.id, {entry}, nullptr);
    }
    return true;
}

bool ClearDatabaseInfo(const DirEntryRefCountPtr& entry, const EntryTreeManagers& managers)
{
    if (!InsideCatalogue(entry))
        return false;
    CAsset& asset = *entry->GetAsset();
    // Each setter here is given the store mode, unlike in WriteDatabaseInfo, and no SaveRecord
    // call follows.
    asset.SetCaption(u"", kUpdateStore, false);
    asset.SetNotes(u"", kUpdateStore, false);
    asset.SetAuthor(u"", kUpdateStore, false);
    asset.SetRating(0, kUpdateStore, false);
    asset.SetDatabaseDate(FILETIME{}, kUpdateStore, false);
    asset.SetEmbedPending(false);
    std::vector<MetadataIDEntry> categories, keywords;
    ReadStatusLists(entry, managers, categories, keywords);
    for (const MetadataIDEntry& id : keywords)
        if (managers.keywords != nullptr)
            managers.keywords->RemoveKeywordFromEntries(id.id, {entry});
    for (const MetadataIDEntry& id : categories)
        if (managers.categories != nullptr)
            managers.categories->RemoveEntriesFromCategory(id.id, {entry});
    return true;
}

bool CopyDatabaseInfoBetweenEntries(const DirEntryRefCountPtr& source, const DirEntryRefCountPtr& target,
                                    const EntryTreeManagers& managers)
{
    // Both entries must pass before their assets are compared, since the comparison dereferences
    // the source's asset. One set of managers serves both sides, for reading the source and
    // changing the target.
    if (!InsideCatalogue(source) || !InsideCatalogue(target) || source->GetAsset()->IsSameAsset(target->GetAsset()))
        return false;
    EntryDatabaseInfo info;
    // The target is left untouched when the source cannot be read.
    return ReadDatabaseInfo(source, info, managers) && WriteDatabaseInfo(target, info, managers);
}

namespace {

/// The format carries the program's own fields; false when the format or the table is unknown.
bool FormatCarriesOwnFields(IEntryDataManager* manager, std::uint32_t formatCode)
{
    IImageTypeTable* table = manager != nullptr ? manager->GetImageTypeTable() : nullptr;
    if (table == nullptr)
        return false;
    for (const GUID& kind : table->GetSupportedMetadataKinds(formatCode))
        if (kind == MetadataKind::ProgramFields)
            return true;
    return false;
}

/// Whether what the source's row holds can have reached the target inside the file itself.
bool InformationTravelsInFile(const DirEntryRefCountPtr& source, const DirEntryRefCountPtr& target)
{
    // Both entries must have assets, which the caller has checked. A RAW source is answered at
    // once, whatever its format code.
    if (source->IsRAW())
        return false;
    CAsset& sourceAsset = *source->GetAsset();
    std::uint32_t sourceCode = 0;
    const bool sourceKnown = sourceAsset.GetImageFormatCode(sourceCode, kReadCatalogThenFile);
    // Only a known code can rule the file out; an unknown one counts as no obstacle. A known code
    // without an image-type table does rule it out.
    if (sourceKnown && !FormatCarriesOwnFields(source->GetDataManager(), sourceCode))
        return false;
    std::uint32_t targetCode = 0;
    if (target->GetAsset()->GetImageFormatCode(targetCode, kReadCatalogThenFile) &&
        !FormatCarriesOwnFields(target->GetDataManager(), targetCode))
        return false;
    return true;
}

} // namespace

bool CopyAssetRecordToEntry(const DirEntryRefCountPtr& source, const DirEntryRefCountPtr& target)
{
    if (!InsideCatalogue(source) || !InsideCatalogue(target))
        return true;
    // From here on, each missing piece ends the work quietly with true, so the result does not
    // tell whether a row was copied.
    const std::int64_t sourceId = source->GetAssetID(1);
    if (sourceId <= 0)
        return true;
    DirEntryRefCountPtr parent = target->GetParent();
    IEntryDataManager* manager = target->GetDataManager();
    ICatalogAccess* catalog = manager != nullptr ? manager->GetCatalogAccess() : nullptr;
    std::int64_t folderId = 0;
    // The tests run left to right: the parent is used only once it is known not to be null, and
    // its folder ID is compared only after the look-up has filled it.
    if (parent.IsNull() || catalog == nullptr || !parent->EnsureFolderCatalogID(folderId, true) || folderId <= 0)
        return true;
    catalog->CopyAsset(sourceId, folderId, target->GetName());

    bool pending = false;
    source->GetAsset()->IsEmbedPending(pending, kReadCatalogThenFile);
    // A source that is itself pending ends the work without touching the target's flag here.
    if (pending || InformationTravelsInFile(source, target))
        return true;

    CAsset& asset = *target->GetAsset();
    FILETIME date{};
    // A date counts only when it was read and is not empty.
    const bool dated = asset.GetDatabaseDate(date, kReadCatalogThenFile) && !IsFileTimeEmpty(date);
    bool holdsInformation = asset.GetRating(kReadCatalogThenFile) > 0 || dated || asset.IsTagged(kReadCatalogThenFile);
    if (!holdsInformation) {
        // What the asset keeps is forgotten before the wider queries, so that they do not answer
        // from its state before the row was copied.
        asset.ForgetCatalogueInfo();
        holdsInformation = asset.HasCatalogueInfo(false) != 0 || asset.HasCategories(false, true) != 0 ||
                           asset.HasKeywords(false, true) != 0;
    }
    // For example, a rating of 3 on a target whose known format lacks the program's fields leads
    // here and marks it pending.
    if (holdsInformation)
        asset.SetEmbedPending(true);
    return true;
}

bool GetEntryModifiedTime(const DirEntryRefCountPtr& entry, SYSTEMTIME& time)
{
    // Cleared before any test, so a refused entry or an unreadable time leaves zeros and not the
    // caller's old value.
    time = SYSTEMTIME{};
    if (!InsideCatalogue(entry))
        return false;
    FILETIME modified{};
    if (!entry->GetModifiedTime(modified, kReadCatalogThenFile))
        return false;
    return FileTimeToSystemTime(&modified, &time) != 0;
}
