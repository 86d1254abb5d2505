/*
 * Creates option groups on demand, hands out lockable references to them, saves those that exist
 * and takes them down in a fixed order. The getters go through Get, which builds a group under
 * m_createLock on the first call and afterwards returns a copy of the slot's holder. SaveAll
 * passes over empty slots, so saving creates no group. A macro writes the getters whose group
 * needs nothing but the set's key path; those with a longer path or a dependence on another group
 * are written out.
 */
#include "options/COptions.h"

#include <utility>

COptions::COptions(std::u16string keyPath) : m_keyPath(std::move(keyPath)) {}

COptions::~COptions()
{
    // Groups go first, in table order (each saves itself or not), then the set's holders. A window
    // that outlives the set may still hold a group: it gets null from then on, never a freed group.
    auto dropGroup = [](auto& slot) {
        // Detaching has to precede the reset; in the other order a holder elsewhere could still
        // hand out the pointer while the group is being destroyed.
        slot.holder.DetachObject();
        slot.group.reset();
    };
    // A slot missing from this list would still free its group when the members are destroyed, but
    // without detaching the holder first, so a new slot needs a line here.
    dropGroup(m_viewer);
    dropGroup(m_editMode);
    dropGroup(m_developMode);
    dropGroup(m_generic);
    dropGroup(m_display);
    dropGroup(m_folderTree);
    dropGroup(m_categoryTree);
    dropGroup(m_calendarView);
    dropGroup(m_moveCopy);
    dropGroup(m_fileList);
    dropGroup(m_burnBasket);
    dropGroup(m_fileOperation);
    dropGroup(m_browser);
    dropGroup(m_thumbnail);
    dropGroup(m_scanner);
    dropGroup(m_search);
    dropGroup(m_acquire);
    dropGroup(m_colorMgt);
    dropGroup(m_properties);
    dropGroup(m_compare);
    dropGroup(m_rawProcessFileList);
    dropGroup(m_onlineFileList);
    dropGroup(m_onlineThumbnail);
    dropGroup(m_online);
    dropGroup(m_media);
}

template <class T, class Make> LockedSharedRef<T> COptions::Get(Slot<T>& slot, Make make)
{
    // Covers both the test and the creation, so two threads with the same first request end up
    // with one group. If make throws, the slot stays empty and the next call tries again.
    std::lock_guard lock(m_createLock);
    if (slot.holder.IsNull()) {
        slot.group = make();
        // A group that hands itself to others keeps one holder, so that all share its lock.
        if constexpr (requires { slot.group->GetSharedHolder(); })
            slot.holder = slot.group->GetSharedHolder();
        else
            slot.holder.Reset(slot.group.get());
    }
    return slot.holder;
}

// Copies the holder under the creation lock and saves under the group's own lock.
template <class T> void COptions::SaveOne(Slot<T>& slot)
{
    std::unique_lock lock(m_createLock);
    LockedSharedRef<T> holder = slot.holder;
    // The creation lock is given up before the group's lock is requested. Otherwise a thread that
    // holds a group and asks the set for another one could wait for this thread while this thread
    // waits for it.
    lock.unlock();
    if (holder.IsNull())
        return;
    auto guard = holder.GetGuard();
    // Null when the group was detached after the holder was copied.
    if (T* group = guard.Lock())
        group->Save();
}

// Type must be constructible from the key path alone. The lambda runs only while the slot is
// empty; later calls just copy the holder.
#define ORQUIL_OPTION_GETTER(Type, Getter, slot)                                                                   \
    LockedSharedRef<Type> COptions::Getter()                                                                       \
    {                                                                                                              \
        return Get(slot, [this] { return std::make_unique<Type>(m_keyPath); });                                     \
    }

ORQUIL_OPTION_GETTER(CViewerOptions, GetViewerOptions, m_viewer)
ORQUIL_OPTION_GETTER(CEditModeOptions, GetEditModeOptions, m_editMode)
ORQUIL_OPTION_GETTER(CDevelopModeOptions, GetDevelopModeOptions, m_developMode)
ORQUIL_OPTION_GETTER(CGenericOptions, GetGenericOptions, m_generic)
ORQUIL_OPTION_GETTER(CDisplayOptions, GetDisplayOptions, m_display)
ORQUIL_OPTION_GETTER(CFolderTreeOptions, GetFolderTreeOptions, m_folderTree)
ORQUIL_OPTION_GETTER(CCategoryTreeOptions, GetCategoryTreeOptions, m_categoryTree)
ORQUIL_OPTION_GETTER(CCalendarViewOptions, GetCalendarViewOptions, m_calendarView)
ORQUIL_OPTION_GETTER(CMoveCopyOptions, GetMoveCopyOptions, m_moveCopy)
ORQUIL_OPTION_GETTER(CFileListOptions, GetFileListOptions, m_fileList)
ORQUIL_OPTION_GETTER(CFileOperationOptions, GetFileOperationOptions, m_fileOperation)
ORQUIL_OPTION_GETTER(CBrowserOptions, GetBrowserOptions, m_browser)
ORQUIL_OPTION_GETTER(CThumbnailOptions, GetThumbnailOptions, m_thumbnail)
ORQUIL_OPTION_GETTER(CScannerOptions, GetScannerOptions, m_scanner)
ORQUIL_OPTION_GETTER(CSearchOptions, GetSearchOptions, m_search)
ORQUIL_OPTION_GETTER(CAcquireOptions, GetAcquireOptions, m_acquire)
ORQUIL_OPTION_GETTER(CColorMgtOptions, GetColorMgtOptions, m_colorMgt)
ORQUIL_OPTION_GETTER(CPropertiesOptions, GetPropertiesOptions, m_properties)
ORQUIL_OPTION_GETTER(CCompareOptions, GetCompareOptions, m_compare)
ORQUIL_OPTION_GETTER(COnlineOptions, GetOnlineOptions, m_online)
ORQUIL_OPTION_GETTER(CMediaOptions, GetMediaOptions, m_media)
#undef ORQUIL_OPTION_GETTER

LockedSharedRef<CBurnBasketOptions> COptions::GetBurnBasketOptions()
{
    // With the key path A\B this group lives under A\B\BurnBasket.
    return Get(m_burnBasket, [this] { return std::make_unique<CBurnBasketOptions>(m_keyPath + u"\\BurnBasket"); });
}

// Has the same type as the group from GetFileListOptions but its own slot and subkey, so the two
// do not overwrite each other's values.
LockedSharedRef<CFileListOptions> COptions::GetRawProcessFileListOptions()
{
    return Get(m_rawProcessFileList,
               [this] { return std::make_unique<CFileListOptions>(m_keyPath + u"\\RawProcess"); });
}

LockedSharedRef<COnlineFileListOptions> COptions::GetOnlineFileListOptions()
{
    // Held through the whole method, while GetFileListOptions and Get lock the same mutex again;
    // that works only because it is recursive.
    std::lock_guard lock(m_createLock);
    if (!m_onlineFileList.holder.IsNull())
        return m_onlineFileList.holder;
    // The dependent group borrows the frame's own file-list group, which this set keeps alive.
    LockedSharedRef<CFileListOptions> fileList = GetFileListOptions();
    // Get tests the holder again and still finds it null, as the lock was not released in between,
    // so the moved reference reaches the new group.
    return Get(m_onlineFileList,
               [&] { return std::make_unique<COnlineFileListOptions>(m_keyPath, std::move(fileList)); });
}

LockedSharedRef<COnlineThumbnailOptions> COptions::GetOnlineThumbnailOptions()
{
    std::lock_guard lock(m_createLock);
    if (!m_onlineThumbnail.holder.IsNull())
        return m_onlineThumbnail.holder;
    // Requested first, so that the thumbnail group exists before the one that borrows it is built.
    LockedSharedRef<CThumbnailOptions> thumbnails = GetThumbnailOptions();
    return Get(m_onlineThumbnail,
               [&] { return std::make_unique<COnlineThumbnailOptions>(m_keyPath, std::move(thumbnails)); });
}

// Groups are saved in turn, not as one snapshot: a group created after its turn is not saved by
// this call. A new slot needs a line here too.
void COptions::SaveAll()
{
    SaveOne(m_viewer);
    SaveOne(m_developMode);
    SaveOne(m_editMode);
    SaveOne(m_generic);
    SaveOne(m_folderTree);
    SaveOne(m_categoryTree);
    SaveOne(m_calendarView);
    SaveOne(m_moveCopy);
    SaveOne(m_fileList);
    SaveOne(m_burnBasket);
    SaveOne(m_fileOperation);
    SaveOne(m_browser);
    SaveOne(m_thumbnail);
    SaveOne(m_scanner);
    SaveOne(m_search);
    SaveOne(m_acquire);
    SaveOne(m_display);
    SaveOne(m_colorMgt);
    SaveOne(m_properties);
    SaveOne(m_compare);
    SaveOne(m_rawProcessFileList);
    SaveOne(m_onlineFileList);
    SaveOne(m_onlineThumbnail);
    SaveOne(m_online);
    SaveOne(m_media);
}
