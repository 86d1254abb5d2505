#include "filemodel/DirEntryMetadataView.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "metadata/CMetadataHandler.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <functional>

const std::u16string& DirEntryMetadataReader::GetPath()
{
    if (!m_path)
        m_path = std::make_unique<std::u16string>(m_entry->GetPath(false));
    return *m_path;
}

bool DirEntryMetadataReader::IsFolder(int mode, bool follow)
{
    return m_entry->IsFolder(mode, follow);
}

std::int32_t DirEntryMetadataReader::GetSortOrder(int readMode)
{
    CAsset* asset = m_entry->GetAssetOrNull();
    return asset ? asset->GetSortOrder(readMode) : -1;
}

std::int32_t DirEntryMetadataReader::GetCategorySortOrder()
{
    CAsset* asset = m_entry->GetAssetOrNull();
    return asset ? asset->GetCategorySortOrder() : -1;
}

bool DirEntryMetadataReader::GetWidth(std::int32_t& width, int readMode)
{
    return m_entry->GetWidth(width, readMode);
}
bool DirEntryMetadataReader::GetHeight(std::int32_t& height, int readMode)
{
    return m_entry->GetHeight(height, readMode);
}
bool DirEntryMetadataReader::GetBitDepth(std::int32_t& bits, int readMode)
{
    CAsset* asset = m_entry->GetAssetOrNull();
    return asset && asset->GetBitDepth(bits, readMode);
}
bool DirEntryMetadataReader::GetPageCount(std::int32_t& pages, int readMode)
{
    CAsset* asset = m_entry->GetAssetOrNull();
    return asset && asset->GetPageCount(pages, readMode);
}
bool DirEntryMetadataReader::GetImageFormatCode(std::uint32_t& code, int readMode)
{
    CAsset* asset = m_entry->GetAssetOrNull();
    return asset && asset->GetImageFormatCode(code, readMode);
}
bool DirEntryMetadataReader::GetFileSize(std::uint64_t& size, int readMode)
{
    return m_entry->GetFileSize(size, readMode);
}
std::int32_t DirEntryMetadataReader::GetRating(int readMode)
{
    CAsset* asset = m_entry->GetAssetOrNull();
    return asset ? asset->GetRating(readMode) : 0;
}
bool DirEntryMetadataReader::IsTagged(int readMode)
{
    CAsset* asset = m_entry->GetAssetOrNull();
    return asset && asset->IsTagged(readMode);
}
bool DirEntryMetadataReader::IsDeveloped(int readMode)
{
    CAsset* asset = m_entry->GetAssetOrNull();
    return asset && asset->IsDeveloped(readMode);
}
bool DirEntryMetadataReader::IsImageEdited(int readMode)
{
    CAsset* asset = m_entry->GetAssetOrNull();
    return asset && asset->IsImageEdited(readMode);
}
bool DirEntryMetadataReader::GetMetadataValue(std::int32_t tag, MetadataValue& value, int readMode)
{
    CAsset* asset = m_entry->GetAssetOrNull();
    return asset && asset->GetMetadataValue(tag, value, readMode);
}

bool DirEntryMetadataReader::GetDateTicks(std::int32_t tag, std::int64_t& ticks, int readMode)
{
    CAsset* asset = m_entry->GetAssetOrNull();
    return asset && asset->GetDateTicks(tag, ticks, readMode);
}

void DirEntryMetadataReader::Prefetch(int level)
{
    if (level == 0)
        m_entry->Prefetch();
    else
        m_entry->PrefetchAsset();
}

bool DirEntryMetadataView::IsFolder(int mode, bool follow)
{
    if (!m_folder || m_folderMode != mode || m_folderFollow != follow) {
        m_folder = DirEntryMetadataReader::IsFolder(mode, follow);
        m_folderMode = mode;
        m_folderFollow = follow;
    }
    return *m_folder;
}

std::int32_t DirEntryMetadataView::GetSortOrder(int readMode)
{
    if (!m_sortOrder)
        m_sortOrder = DirEntryMetadataReader::GetSortOrder(readMode);
    return *m_sortOrder;
}

bool DirEntryMetadataView::GetMetadataValue(std::int32_t tag, MetadataValue& value, int readMode)
{
    if (tag != m_valueTag || readMode != m_valueMode) {
        m_value = MetadataValue();
        m_valueFound = DirEntryMetadataReader::GetMetadataValue(tag, m_value, readMode);
        m_valueTag = tag;
        m_valueMode = readMode;
    }
    if (m_valueFound)
        value = m_value;
    return m_valueFound;
}

namespace {

using EntryOrdering = std::function<std::vector<std::uint32_t>(const std::vector<IMetadataEntry*>&)>;

/// Reorders the list's slots in the order given over readers of its entries; each reference is
/// moved once.
void SortSlots(CDirRefTable& list, const EntryOrdering& ordering)
{
    const int count = list.GetCount();
    if (count < 2)
        return;
    std::vector<DirEntryMetadataReader> readers;
    readers.reserve(static_cast<std::size_t>(count));
    std::vector<IMetadataEntry*> entries;
    entries.reserve(static_cast<std::size_t>(count));
    const DirEntryRefCountPtr* slots = list.begin();
    for (int i = 0; i < count; ++i) {
        // The holders lie apart in memory: ask for them ahead so their fetches overlap.
        if (i + 16 < count)
            slots[i + 16].Prefetch();
        readers.emplace_back(slots[i].GetEntryOrNull());
        entries.push_back(&readers.back());
    }
    list.Permute(ordering(entries));
}

/// A sort by a date: every entry's folder state and date are read in one pass over the list, as the
/// entries' readers would read them but with no reader made per entry; names are asked only when
/// two dates tie.
void SortByDates(CDirRefTable& list, const SortRule& rule)
{
    const int count = list.GetCount();
    if (count < 2)
        return;
    const DirEntryRefCountPtr* slots = list.begin();
    DateSortOrder dates(rule, static_cast<std::size_t>(count));
    const bool folders = rule.foldersFirst != 0;
    // Holders, entries and assets lie apart in memory: each is asked for a few reads ahead of its
    // own, holder first, so that their fetches overlap.
    constexpr int kAhead = 8;
    for (int i = 0; i < count; ++i) {
        if (i + 3 * kAhead < count)
            slots[i + 3 * kAhead].Prefetch();
        if (i + 2 * kAhead < count) {
            if (const CDirEntry* ahead = slots[i + 2 * kAhead].GetEntryOrNull())
                ahead->Prefetch();
        }
        if (i + kAhead < count) {
            if (const CDirEntry* ahead = slots[i + kAhead].GetEntryOrNull())
                ahead->PrefetchAsset();
        }
        CDirEntry* entry = slots[i].GetEntryOrNull();
        CAsset* asset = entry ? entry->GetAssetOrNull() : nullptr;
        const bool folder = folders && entry && entry->IsFolder(rule.folderTestArgument, false);
        std::int64_t ticks = 0;
        const bool dated = asset && asset->GetDateTicks(rule.key, ticks, rule.readMode);
        dates.Add(dated, ticks, folder);
    }
    const SortEntryNames names{
        [slots](std::uint32_t i) {
            CDirEntry* entry = slots[i].GetEntryOrNull();
            return entry ? entry->GetPath(false) : std::u16string();
        },
        [slots](std::uint32_t a, std::uint32_t b) { return slots[a].GetEntryOrNull() == slots[b].GetEntryOrNull(); },
    };
    list.Permute(dates.Sorted(names));
}

} // namespace

void LoadSortOrders(CDirRefTable& list, IEntryDataManager* dataManager)
{
    ICatalogAccess* catalog = dataManager ? dataManager->GetCatalogAccess() : nullptr;
    if (!catalog)
        return;
    // Every record stays locked from collection to the answer, and is unlocked whatever it is. The
    // records are locked in one order whatever the list's, each once, so two lists sorted at once
    // never wait on each other.
    std::vector<AssetPtr> assets;
    for (int i = 0; i < list.GetCount(); ++i) {
        DirEntryRefCountPtr entry = list.GetAt(i);
        if (AssetPtr asset = entry ? entry->GetAsset() : nullptr)
            assets.push_back(std::move(asset));
    }
    std::sort(assets.begin(), assets.end());
    assets.erase(std::unique(assets.begin(), assets.end()), assets.end());
    std::vector<AssetPtr> locked;
    std::vector<AssetRecord*> records;
    for (const AssetPtr& asset : assets) {
        if (AssetRecord* record = asset->LockRecord()) {
            locked.push_back(asset);
            records.push_back(record);
        }
    }
    if (!records.empty())
        catalog->GetSortOrders(records);
    for (const AssetPtr& asset : locked)
        asset->UnlockRecord();
}

void SortEntryList(CDirRefTable& list, IEntryDataManager* dataManager, int key, bool descending,
                   int folderTestArgument, bool foldersFirst, bool customOrder, bool categoryOrder, int readMode)
{
    const bool custom = customOrder || categoryOrder || key == kSortKeyCustomPosition;
    if ((customOrder && !categoryOrder) || key == kSortKeyCustomPosition)
        LoadSortOrders(list, dataManager);
    CMetadataHandler* handler = dataManager ? dataManager->GetMetadataHandler() : nullptr;
    int valueType = key == kSortKeyFileName ? kFieldTypeString
                    : categoryOrder         ? kFieldTypeInteger
                    : handler               ? handler->GetFieldType(key)
                                            : kFieldTypeString;
    if (key == 9) {
        key = 8;
        valueType = kFieldTypeDouble;
    }
    const bool numericAware = dataManager ? dataManager->IsLogicalSortOn() : true;
    const SortRule rule(key, descending, custom, categoryOrder, folderTestArgument, foldersFirst, numericAware,
                        valueType, readMode);
    if (SortsByDate(rule)) {
        SortByDates(list, rule);
        return;
    }
    SortSlots(list, [&](const std::vector<IMetadataEntry*>& entries) { return SortedEntryOrder(entries, rule); });
}

void SortEntryListByPath(CDirRefTable& list)
{
    SortSlots(list, [](const std::vector<IMetadataEntry*>& entries) {
        std::vector<std::pair<std::u16string, std::uint32_t>> keyed;
        keyed.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i)
            keyed.emplace_back(orquil::text::FoldCase(entries[i]->GetPath()), static_cast<std::uint32_t>(i));
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::uint32_t> order;
        order.reserve(keyed.size());
        for (const auto& [path, index] : keyed)
            order.push_back(index);
        return order;
    });
}

void HandOverEmbeddedCategories(const DirEntryRefCountPtr& entry, std::string_view xmlUtf8)
{
    if (IEntryDataManager* manager = entry ? entry->GetDataManager() : nullptr)
        manager->OnEmbeddedCategories(entry, xmlUtf8);
}

void HandOverEmbeddedKeywords(const DirEntryRefCountPtr& entry, const std::vector<std::u16string>& paths)
{
    if (IEntryDataManager* manager = entry ? entry->GetDataManager() : nullptr)
        manager->OnEmbeddedKeywords(entry, paths);
}
