/*
 * Builds each control's table of view modes and keeps the cell lists that controls have in common.
 * A new control copies whatever is shared at that moment into its descriptors; a setter then
 * replaces both the shared entry and the descriptors of its own control. Other controls go on
 * holding their earlier list until they are given a new one. One mutex guards the shared entries,
 * but not the descriptors.
 */
#include "browser/FileListImageLists.h"

#include "core/ui/BitmapFunctions.h"

#include <mutex>

namespace {

struct SharedCellLists {
    std::mutex lock;
    /// Kept for the next control even when none shows it.
    FileListCellImagesPtr tiles;
    /// Freed with its last user.
    std::weak_ptr<FileListCellImages> thumbDetails;
};

SharedCellLists& SharedLists()
{
    static SharedCellLists lists;
    return lists;
}

FileListImageList CellList(const FileListCellImagesPtr& cells)
{
    FileListImageList list;
    list.cells = cells;
    return list;
}

FileListImageList SystemList(bool large)
{
    FileListImageList list;
    list.system = GetSystemImageList(!large);
    return list;
}

} // namespace

FileListImageLists::FileListImageLists()
{
    FileListCellImagesPtr tiles;
    FileListCellImagesPtr details;
    {
        SharedCellLists& shared = SharedLists();
        // The lock is held only while the pointers are copied; these copies then keep the lists
        // alive while the table is filled. The details list comes back null if its last user has
        // gone.
        const std::lock_guard guard(shared.lock);
        tiles = shared.tiles;
        details = shared.thumbDetails.lock();
    }
    m_descriptors[0] = {0, {}, {}, 0};
    // Position and view mode differ here: position 1 holds mode 2 and position 2 holds mode 1.
    // Look descriptors up by mode, never by index.
    m_descriptors[1] = {2, SystemList(true), SystemList(false), 3};
    m_descriptors[2] = {1, SystemList(true), SystemList(false), 1};
    m_descriptors[3] = {3, SystemList(true), SystemList(false), 0};
    m_descriptors[4] = {4, CellList(tiles), CellList(tiles), 0};
    m_descriptors[5] = {5, CellList(details), CellList(details), 1};
}

FileListImageLists::~FileListImageLists() = default;

const FileListViewDescriptor* FileListImageLists::FindByViewMode(int mode) const
{
    for (const FileListViewDescriptor& d : m_descriptors)
        if (d.viewMode == mode)
            return &d;
    return nullptr;
}

const FileListImageList& FileListImageLists::GetList(const FileListViewDescriptor& descriptor, BOOL large)
{
    return large ? descriptor.large : descriptor.small;
}

FileListViewDescriptor& FileListImageLists::Descriptor(int mode)
{
    // The mode must be 0-5, as a failed search would be dereferenced. Casting const away is
    // allowed because this method runs only on a non-const table.
    return *const_cast<FileListViewDescriptor*>(FindByViewMode(mode));
}

void FileListImageLists::SetOwnList(FileListCellImagesPtr list)
{
    m_own = std::move(list);
    Descriptor(0).large = Descriptor(0).small = CellList(m_own);
}

void FileListImageLists::SetTilesList(FileListCellImagesPtr list)
{
    {
        SharedCellLists& shared = SharedLists();
        const std::lock_guard guard(shared.lock);
        shared.tiles = list;
    }
    Descriptor(4).large = Descriptor(4).small = CellList(list);
}

void FileListImageLists::SetThumbDetailsList(FileListCellImagesPtr list)
{
    {
        SharedCellLists& shared = SharedLists();
        const std::lock_guard guard(shared.lock);
        // The shared entry does not own the list. The parameter keeps it alive until the
        // descriptors below take their references, which then decide its lifetime.
        shared.thumbDetails = list;
    }
    Descriptor(5).large = Descriptor(5).small = CellList(list);
}

FileListCellImagesPtr FileListImageLists::SharedTilesList()
{
    SharedCellLists& shared = SharedLists();
    const std::lock_guard guard(shared.lock);
    return shared.tiles;
}

FileListCellImagesPtr FileListImageLists::SharedThumbDetailsList()
{
    SharedCellLists& shared = SharedLists();
    const std::lock_guard guard(shared.lock);
    // The returned pointer counts as a user, so the list cannot vanish while the caller holds it.
    return shared.thumbDetails.lock();
}
