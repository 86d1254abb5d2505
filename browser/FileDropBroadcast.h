#pragma once
// What a file drop tells the frames: the lists the drop handler filled, sorted into what was
// replaced, deleted, added and changed.

#include "browser/CMyDropTarget.h"
#include "filemodel/CDirRefTable.h"

#include <string>
#include <vector>

struct FileDropBroadcast {
    CDirRefTable replaced;
    CDirRefTable deleted;
    CDirRefTable added;
    CDirRefTable changed;
    bool any = false; // false: nothing to tell and no refresh
};

/// A copy or link keeps its sources, so it deletes nothing; a move reports deleted only the sources
/// whose files are gone. Other effects tell nothing.
FileDropBroadcast ComputeFileDropBroadcast(DROPEFFECT effect, const CDirRefTable& changed, const CDirRefTable& sources,
                                           const CDirRefTable& added, const CDirRefTable& replaced);
/// The same with each source's path as it was when dropped: a moved entry may already carry its
/// new path.
FileDropBroadcast ComputeFileDropBroadcast(DROPEFFECT effect, const CDirRefTable& changed, const CDirRefTable& sources,
                                           const std::vector<std::u16string>& sourcePaths, const CDirRefTable& added,
                                           const CDirRefTable& replaced);

class CDataManager;

/// The lists a file drop fills: the destination folder when its contents changed, the entries of
/// the dropped files, the entries made in the folder, and the files that were overwritten.
struct FileDropLists {
    CDirRefTable changed;
    CDirRefTable sources;
    /// The path of each source when it was dropped.
    std::vector<std::u16string> sourcePaths;
    CDirRefTable added;
    CDirRefTable replaced;
    void Clear()
    {
        changed.RemoveAll();
        sources.RemoveAll();
        sourcePaths.clear();
        added.RemoveAll();
        replaced.RemoveAll();
    }
};

/// Copies, moves or links the dropped local files into the folder through the data manager's file
/// operations. False, with nothing changed, when the effect is none of copy, move and link, the folder
/// is gone, or no dropped file exists outside it. The operation's result code goes to result
/// (-1 when none ran); flags are added to the operation's (`CFileOperation::kNoCatalogCopy`).
bool RunFileDrop(CDataManager& manager, HWND owner, const std::vector<std::u16string>& files,
                 const DirEntryRefCountPtr& folder, DROPEFFECT effect, FileDropLists& out, int* result = nullptr,
                 std::uint32_t flags = 0);
