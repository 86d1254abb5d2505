/*
 * Deletes one entry's file through the program's file operation and reports whether it is gone
 * from disk. The options and the held keys are first merged into flags, which decide about undo
 * and questions.
 */
#include "tools/compare/CompareDelete.h"

#include "filemodel/data/CDataManager.h"
#include "imageio/CFileOperation.h"
#include "options/COptions.h"
#include "options/FileOperationOptions.h"

#include <QGuiApplication>

#include <filesystem>

namespace orquil::compare {

// Asks for the keyboard's present state, not the state at the last event handled.
DeleteKeys HeldDeleteKeys()
{
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    return {held.testFlag(Qt::ShiftModifier), held.testFlag(Qt::ControlModifier)};
}

std::uint32_t DeleteFlags(COptions* options, DeleteKeys keys)
{
    // These values stay in force without options or when the guard yields no values.
    DWORD useTrash = 1, confirm = 1, confirmReadOnly = 1;
    if (options) {
        auto group = options->GetFileOperationOptions();
        auto guard = group.GetGuard();
        if (const CFileOperationOptions* values = guard.Lock()) {
            useTrash = values->UseRecycleBin;
            confirm = values->ConfirmDelete;
            confirmReadOnly = values->ConfirmReadOnly;
        }
    }
    std::uint32_t flags = 0;
    // Keys can only add flags: Shift bypasses the Trash and Ctrl the question, but neither brings
    // one back that the options turned off. The read-only question depends on the options alone.
    if (!useTrash || keys.shift)
        flags |= CFileOperation::kNoUndo;
    if (!confirm || keys.ctrl)
        flags |= CFileOperation::kNoFileConfirmation;
    if (!confirmReadOnly)
        flags |= CFileOperation::kNoReadOnlyConfirmation;
    return flags;
}

bool DeleteEntryFile(const DirEntryRefCountPtr& entry, CDataManager* manager, COptions* options, HWND owner,
                     DeleteKeys keys)
{
    if (entry.IsNull() || !manager)
        return false;
    const std::u16string path = entry->GetPath(false);
    ISaverDataManager& saver = *manager;
    const SaverEntryPtr source = saver.GetDirEntryFromPath(path);
    if (!source)
        return false;
    CFileOperation set(manager);
    set.ownerWindow = owner;
    set.kind = FileOperationKind::Delete;
    set.flags = DeleteFlags(options, keys);
    set.AddEntry(source);
    set.Delete(true);
    // Whatever the result says, only a file that is gone leaves the comparison.
    std::error_code error;
    // A failed check also answers false, so a file whose state is unknown stays listed.
    return !std::filesystem::exists(std::filesystem::path(path), error) && !error;
}

} // namespace orquil::compare
