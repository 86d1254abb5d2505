// Entry operations over the asset's date taken, type name and colour, metadata values and metadata import.

#include "filemodel/CDirEntry.h"

#include "core/ReplaceFileSafely.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"

#include <vector>

namespace {

// The assets whose records a batch's end has read back and not yet stored, on this thread.
thread_local std::vector<AssetPtr> t_readBackStores;

} // namespace

bool CDirEntry::GetExifDate(FILETIME& date, int mode)
{
    DirEntryRefCountPtr target;
    if (RouteShortcut(true, true, target) == Route::Target)
        return target->GetExifDate(date, mode);
    return m_asset != nullptr && m_asset->GetExifDate(date, mode);
}

bool CDirEntry::SetExifDate(const FILETIME& date, int mode)
{
    DirEntryRefCountPtr target;
    if (RouteShortcut(true, true, target) == Route::Target)
        return target->SetExifDate(date, mode);
    return m_asset != nullptr && m_asset->SetExifDate(date, mode);
}

bool CDirEntry::GetTypeColour(COLORREF& colour, bool resolve)
{
    colour = 0xFFFFFFFF;
    DirEntryRefCountPtr target;
    switch (RouteShortcut(true, resolve, target)) {
    case Route::Target: return target->GetTypeColour(colour, resolve);
    case Route::Zero: return false;
    case Route::Own: break;
    }
    return m_asset != nullptr && m_asset->GetTypeColour(colour);
}

std::u16string CDirEntry::GetTypeName()
{
    return m_asset != nullptr ? m_asset->GetTypeName() : std::u16string();
}

bool CDirEntry::ReadMetadataFromFile(bool allSlots, int* found, bool& exceptionThrown)
{
    exceptionThrown = false;
    return m_asset != nullptr && m_asset->ReadMetadataFromFile(allSlots, found, exceptionThrown);
}

bool CDirEntry::GetMetadata(int tag, MetadataValue& value, int mode, bool follow)
{
    if (tag == 4) {
        // The file name is the entry's own display name, a shortcut's included.
        IEntryDataManager* manager = GetDataManager();
        CMetadataHandler* handler = manager != nullptr ? manager->GetMetadataHandler() : nullptr;
        const MetadataField* field = handler != nullptr ? handler->GetField(4) : nullptr;
        return field != nullptr && value.SetString(field, GetDisplayNameCached());
    }
    // The file fields of a shortcut (type name to hidden) are the shortcut file's own.
    DirEntryRefCountPtr target;
    if (follow && (tag < 7 || tag > 14) && RouteShortcut(true, true, target) == Route::Target)
        return target->GetMetadata(tag, value, mode, false);
    // An offline disc's item is read from the catalogue alone: its file is not at hand.
    if (mode == kReadCatalogThenFile || mode == kReadFileThenStore || mode == kReadFileOnly) {
        DirEntryRefCountPtr parent = GetParent(false);
        if (!parent.IsNull() && parent->GetFolderKind() == kFolderOfflineDisc)
            mode = kReadCatalogOnly;
    }
    return m_asset != nullptr && m_asset->GetMetadataValue(tag, value, mode);
}

bool CDirEntry::SetMetadata(int tag, const MetadataValue& value, int mode, bool follow)
{
    DirEntryRefCountPtr target;
    if (follow && RouteShortcut(true, true, target) == Route::Target)
        return target->SetMetadata(tag, value, mode, false);
    return m_asset != nullptr && m_asset->SetMetadataValue(tag, value, mode, MetadataHandlerArgument(), 0);
}

bool CDirEntry::RemoveGPSLocation(const int* tags, int count)
{
    // The position is the picture's: a shortcut's removal goes to the file it leads to.
    DirEntryRefCountPtr target;
    if (RouteShortcut(true, true, target) == Route::Target)
        return target->RemoveGPSLocation(tags, count);
    return m_asset != nullptr && m_asset->RemoveGPSLocation(tags, count, MetadataHandlerArgument());
}

std::intptr_t CDirEntry::MetadataHandlerArgument()
{
    IEntryDataManager* manager = GetDataManager();
    return reinterpret_cast<std::intptr_t>(manager != nullptr ? manager->GetMetadataHandler() : nullptr);
}

bool CDirEntry::WriteMetadata(const int* tags, int count, bool refresh)
{
    if (m_asset == nullptr || count < 0 || (count > 0 && tags == nullptr))
        return false;
    std::vector<int> slots(tags, tags + count);
    if (!SafeReplaceBatch::IsOpen())
        return m_asset->WriteMetadataToFile(slots, refresh);
    // The batch puts the file's new version in place at its end; what the write changed is read
    // back from it then, and only when it stood (a failed one is the caller's to report).
    std::vector<int> written;
    if (!m_asset->WriteMetadataIntoFile(slots, written))
        return false;
    SafeReplaceBatch::AfterFinish(m_asset->GetPath(), [asset = m_asset, written = std::move(written), refresh](bool stood) {
        if (!stood)
            return;
        // The records read back at the batch's end are stored together once all are read, in
        // an action of the batch's own that follows them.
        const bool batched = SafeReplaceBatch::IsOpen();
        if (!asset->ReadBackMetadataWrite(written, refresh, batched))
            return;
        if (t_readBackStores.empty())
            SafeReplaceBatch::AfterFinish(u"", [](bool) {
                const std::vector<AssetPtr> assets = std::move(t_readBackStores);
                t_readBackStores.clear();
                CAsset::StoreRecordsTogether(assets);
            });
        t_readBackStores.push_back(asset);
    });
    return true;
}
