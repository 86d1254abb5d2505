#include "filemodel/DirEntryMetadataView.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "metadata/CMetadataHandler.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <deque>
#include <functional>

const std::u16string& DirEntryMetadataView::GetPath()
{
    if (!m_path)
        m_path = m_entry->GetPath(false);
    return *m_path;
}

bool DirEntryMetadataView::IsFolder(int mode, bool follow)
{
    if (!m_folder || m_folderMode != mode || m_folderFollow != follow) {
        m_folder = m_entry->IsFolder(mode, follow);
        m_folderMode = mode;
        m_folderFollow = follow;
    }
    return *m_folder;
}

std::int32_t DirEntryMetadataView::GetSortOrder(int readMode)
{
    if (!m_sortOrder) {
        AssetPtr asset = m_entry->GetAsset();
        m_sortOrder = asset ? asset->GetSortOrder(readMode) : -1;
    }
    return *m_sortOrder;
}

std::int32_t DirEntryMetadataView::GetCategorySortOrder()
{
    AssetPtr asset = m_entry->GetAsset();
    return asset ? asset->GetCategorySortOrder() : -1;
}

bool DirEntryMetadataView::GetWidth(std::int32_t& width, int readMode) { return m_entry->GetWidth(width, readMode); }
bool DirEntryMetadataView::GetHeight(std::int32_t& height, int readMode)
{
    return m_entry->GetHeight(height, readMode);
}
bool DirEntryMetadataView::GetBitDepth(std::int32_t& bits, int readMode)
{
    AssetPtr asset = m_entry->GetAsset();
    return asset && asset->GetBitDepth(bits, readMode);
}
bool DirEntryMetadataView::GetPageCount(std::int32_t& pages, int readMode)
{
    AssetPtr asset = m_entry->GetAsset();
    return asset && asset->GetPageCount(pages, readMode);
}
bool DirEntryMetadataView::GetImageFormatCode(std::uint32_t& code, int readMode)
{
    AssetPtr asset = m_entry->GetAsset();
    return asset && asset->GetImageFormatCode(code, readMode);
}
bool DirEntryMetadataView::GetFileSize(std::uint64_t& size, int readMode)
{
    return m_entry->GetFileSize(size, readMode);
}
std::int32_t DirEntryMetadataView::GetRating(int readMode)
{
    AssetPtr asset = m_entry->GetAsset();
    return asset ? asset->GetRating(readMode) : 0;
}
bool DirEntryMetadataView::IsTagged(int readMode)
{
    AssetPtr asset = m_entry->GetAsset();
    return asset && asset->IsTagged(readMode);
}
bool DirEntryMetadataView::IsDeveloped(int readMode)
{
    AssetPtr asset = m_entry->GetAsset();
    return asset && asset->IsDeveloped(readMode);
}
bool DirEntryMetadataView::IsImageEdited(int readMode)
{
    AssetPtr asset = m_entry->GetAsset();
    return asset && asset->IsImageEdited(readMode);
}
bool DirEntryMetadataView::GetMetadataValue(std::int32_t tag, MetadataValue& value, int readMode)
{
    if (tag != m_valueTag || readMode != m_valueMode) {
        AssetPtr asset = m_entry->GetAsset();
        m_value = MetadataValue();
        m_valueFound = asset && asset->GetMetadataValue(tag, m_value, readMode);
        m_valueTag = tag;
        m_valueMode = readMode;
    }
    if (m_valueFound)
        value = m_value;
    return m_valueFound;
}

namespace {

struct IndexedView : DirEntryMetadataView {
    IndexedView(CDirEntry* entry, int index) : DirEntryMetadataView(entry), index(index) {}
    int index;
};

/// Reorders the list's slots as the views were sorted; each reference is moved once.
void SortSlots(CDirRefTable& list, const std::function<void(std::vector<IMetadataEntry*>&)>& sort)
{
    const int count = list.GetCount();
    if (count < 2)
        return;
    std::deque<IndexedView> views;
    std::vector<IMetadataEntry*> order;
    for (int i = 0; i < count; ++i) {
        views.emplace_back(list.GetAt(i).GetEntryOrNull(), i);
        order.push_back(&views.back());
    }
    sort(order);
    std::vector<DirEntryRefCountPtr> sorted;
    sorted.reserve(static_cast<std::size_t>(count));
    for (IMetadataEntry* view : order)
        sorted.push_back(list.GetAt(static_cast<IndexedView*>(view)->index));
    for (int i = 0; i < count; ++i)
        list.SetAt(i, sorted[static_cast<std::size_t>(i)]);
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
    SortSlots(list, [&](std::vector<IMetadataEntry*>& entries) { SortMetadataEntries(entries, rule); });
}

void SortEntryListByPath(CDirRefTable& list)
{
    SortSlots(list, [](std::vector<IMetadataEntry*>& entries) {
        std::vector<std::pair<std::u16string, IMetadataEntry*>> keyed;
        for (IMetadataEntry* entry : entries)
            keyed.emplace_back(orquil::text::FoldCase(entry->GetPath()), entry);
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < keyed.size(); ++i)
            entries[i] = keyed[i].second;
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
