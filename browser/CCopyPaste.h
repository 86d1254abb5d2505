#pragma once
// Paste of entries from the clipboard into a folder: a cut moves (and tells the cutter), a copy
// copies; the program's own lists first, then a DROPFILES list, then a URI list with the file
// managers' cut or copy mark.

#include "filemodel/CDirRefTable.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "platform/base/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

class CDataManager;
class CFileOperation;
class IBrowser;
class QMimeData;

/// Shown when a folder would be pasted into itself or below itself.
inline constexpr UINT kPasteIntoItselfString = 625;
/// Result flags of a paste.
inline constexpr int kPastedFile = 1;
inline constexpr int kPastedFolder = 2;

/// The clipboard's paths and effect (1 copy, 2 move); false when it offers no usable path. Paths
/// that are not clean absolute local paths are left out.
bool ReadPastePaths(const QMimeData& data, std::vector<std::u16string>& paths, DWORD& effect);

/// What a copy, move, paste or extraction did.
struct FileOperationOutcome {
    /// The folder the added entries went into.
    DirEntryRefCountPtr destination;
    CDirRefTable replaced;
    CDirRefTable added;
    CDirRefTable deleted;
    CDirRefTable changed;
};

/// Adds the entries whose files a finished operation overwrote: those the data manager knew
/// (the operation's deleted tracker) and those it did not (its replaced paths), each once.
void AddReplacedEntries(CDataManager& manager, CFileOperation& set, const DirEntryRefCountPtr& destination,
                        CDirRefTable& replaced);

/// Tells every frame through the program's broadcasts (this browser alone without them), in this
/// order: the replaced files, the added ones, the deleted ones and the changed ones, which first
/// lose their cached thumbnails and cached state so that the lists show them anew.
void BroadcastFileOperationOutcome(IBrowser* browser, const FileOperationOutcome& outcome);

class CCopyPaste {
public:
    virtual ~CCopyPaste() = default;

    /// Pastes into the target folder; true when a paste was performed (the operation's result).
    /// refresh re-runs the browse when the target is one of the scope's folders.
    static bool Paste(CDataManager* manager, IBrowser* browser, HWND parent, const DirEntryRefCountPtr& target,
                      int* resultFlags, bool refresh);

    /// Gives a paste's or a drop's copy or move the program's progress display, which also asks
    /// what to do with an item whose name is taken at the destination. Without one, such an item
    /// is kept.
    using OperationProgress = std::function<void(CFileOperation& operation)>;
    static void SetOperationProgress(OperationProgress progress);
    /// Puts the installed progress display into an operation's call-backs; nothing without one.
    static void PrepareOperationProgress(CFileOperation& operation);
};
