#pragma once
// What a file drop tells the frames: the lists the drop handler filled, sorted into what was
// replaced, deleted, added and changed.

#include "browser/CMyDropTarget.h"
#include "filemodel/CDirRefTable.h"

struct FileDropBroadcast {
    CDirRefTable replaced;
    CDirRefTable deleted;
    CDirRefTable added;
    CDirRefTable changed;
    bool any = false; // false: nothing to tell and no refresh
};

/// A copy keeps its sources, so it deletes nothing; a move reports deleted only the sources whose
/// files are gone. Effects other than copy and move tell nothing.
FileDropBroadcast ComputeFileDropBroadcast(DROPEFFECT effect, const CDirRefTable& changed, const CDirRefTable& sources,
                                           const CDirRefTable& added, const CDirRefTable& replaced);
