#pragma once
// The view-mode table of a file-list control: for each view mode, its list-view style and the
// large and small image lists whose image size spaces the items. The thumbnail list is the
// control's own; the tiles and thumbnail-details lists are shared by every control and counted,
// so a control going away never frees a list another one still shows.

#include "platform/base/WinTypes.h"

#include <array>
#include <memory>

class SystemImageList;

/// An image list of cell-sized images: only its image size matters to the list view.
struct FileListCellImages {
    SIZE imageSize{0, 0};
    int capacity = 4;
};
using FileListCellImagesPtr = std::shared_ptr<FileListCellImages>;

/// One of a descriptor's two lists: the system's icons or a cell list.
struct FileListImageList {
    SystemImageList* system = nullptr;
    FileListCellImagesPtr cells;
    bool IsNull() const { return system == nullptr && !cells; }
};

struct FileListViewDescriptor {
    int viewMode = 0;
    FileListImageList large;
    FileListImageList small;
    /// 0 icon, 1 report, 3 list.
    int style = 0;
};

class FileListImageLists {
public:
    FileListImageLists();
    ~FileListImageLists();
    FileListImageLists(const FileListImageLists&) = delete;
    FileListImageLists& operator=(const FileListImageLists&) = delete;

    /// Null for a mode outside 0-5.
    const FileListViewDescriptor* FindByViewMode(int mode) const;
    static const FileListImageList& GetList(const FileListViewDescriptor& descriptor, BOOL large);

    /// The thumbnail list: replaces the previous own list in descriptor 0.
    void SetOwnList(FileListCellImagesPtr list);
    /// Replaces the shared tiles list (descriptor 4); the tiles list outlives the controls.
    void SetTilesList(FileListCellImagesPtr list);
    /// Replaces the shared thumbnail-details list (descriptor 5).
    void SetThumbDetailsList(FileListCellImagesPtr list);

    const FileListCellImagesPtr& GetOwnList() const { return m_own; }

    /// The lists shared at the moment (null when none is alive); for the controls and tests.
    static FileListCellImagesPtr SharedTilesList();
    static FileListCellImagesPtr SharedThumbDetailsList();

private:
    FileListViewDescriptor& Descriptor(int mode);

    FileListCellImagesPtr m_own;
    std::array<FileListViewDescriptor, 6> m_descriptors;
};
