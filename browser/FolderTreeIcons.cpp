/*
 * Maps entries to indexes in the system image list and turns those indexes back into icons for the
 * tree controls. Each icon slot is looked up on first use and its index kept in an atomic table
 * that all callers share, so later requests take no lock. Warming fills the whole table in advance
 * through the same lookup.
 */
#include "browser/FolderTreeEntries.h"

#include "core/ui/BitmapFunctions.h"
#include "platform/widgets/CTreeCtrl.h"

#include <QIcon>

#include <array>
#include <atomic>
#include <mutex>

namespace orquil::trees {
namespace {

// The values index both kIconTypes and g_icons, so the three must keep one order. A new slot also
// needs its own -2 in g_icons: a value left at 0 would pass for an index already found.
enum IconSlot { kIconFolder, kIconArchive, kIconComputer, kIconNetwork, kIconDesktop, kIconHome, kIconCount };

const std::array<const char*, kIconCount> kIconTypes = {"inode/directory", "application/zip", "computer",
                                                         "network-workgroup", "user-desktop", "user-home"};

// Serialises the image list lookups made here; the stored indexes are read without it.
std::mutex g_iconLock;
// -2: not asked yet.
std::array<std::atomic<int>, kIconCount> g_icons{-2, -2, -2, -2, -2, -2};

int IconOf(IconSlot slot)
{
    int index = g_icons[slot].load(std::memory_order_acquire);
    if (index != -2)
        return index;
    // The desktop's folders are folders: without a theme icon of their own they take the folder's,
    // not the page a file of an unknown type would get.
    if (slot != kIconFolder && slot != kIconArchive && !QIcon::hasThemeIcon(QString::fromLatin1(kIconTypes[slot]))) {
        // Runs before the lock is taken, since std::mutex cannot be locked again by the same
        // thread. The folder slot is exempt from this branch, which ends the recursion.
        index = IconOf(kIconFolder);
        g_icons[slot].store(index, std::memory_order_release);
        return index;
    }
    std::lock_guard guard(g_iconLock);
    SystemImageList* list = GetSystemImageList(true);
    // Without an image list -1 is stored, and as it differs from -2 the lookup is not tried again.
    index = list ? list->IndexOfMimeType(kIconTypes[slot]) : -1;
    g_icons[slot].store(index, std::memory_order_release);
    return index;
}

} // namespace

void WarmTreeIcons()
{
    // Slot 0 is the folder, so a later slot that falls back to it finds its index already stored.
    for (int slot = 0; slot < kIconCount; ++slot)
        IconOf(static_cast<IconSlot>(slot));
}

int GetTreeIconIndex(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return IconOf(kIconFolder);
    // The kind is decided before the archive test, so a special root keeps its own icon.
    switch (entry->GetKind()) {
    case kEntryComputer:
        return IconOf(kIconComputer);
    case kEntryNetwork:
        return IconOf(kIconNetwork);
    case kEntryDesktop:
        return IconOf(kIconDesktop);
    case kEntryProfile:
        return IconOf(kIconHome);
    default:
        break;
    }
    if (entry->IsArchive(false))
        return IconOf(kIconArchive);
    return IconOf(kIconFolder);
}

void InstallTreeIconProvider()
{
    static std::once_flag once;
    // Later calls do nothing. The provider fetches the list on each request and gives a null icon
    // for a negative index such as the stored -1.
    std::call_once(once, [] {
        CTreeCtrl::SetIconProvider([](int index) {
            SystemImageList* list = GetSystemImageList(true);
            return list && index >= 0 ? list->Icon(index) : QIcon();
        });
    });
}

} // namespace orquil::trees
