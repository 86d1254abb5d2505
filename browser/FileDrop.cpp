// Files dropped on the file list: copied or moved into a folder on disk through the data
// manager's file operations, and the lists that tell the frames what happened.

#include "browser/FileDropBroadcast.h"

#include "browser/CCopyPaste.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/CFileOperation.h"

#include <filesystem>
#include <set>
#include <system_error>

namespace {

std::filesystem::path FileDropPath(const std::u16string& text)
{
    return std::filesystem::path(text).lexically_normal();
}

} // namespace

bool RunFileDrop(CDataManager& manager, HWND owner, const std::vector<std::u16string>& files,
                 const DirEntryRefCountPtr& folder, DROPEFFECT effect, FileDropLists& out, int* resultCode,
                 std::uint32_t flags)
{
    out.Clear();
    if (resultCode)
        *resultCode = -1;
    if ((effect != DROPEFFECT_COPY && effect != DROPEFFECT_MOVE && effect != DROPEFFECT_LINK) || !folder ||
        files.empty())
        return false;
    const std::u16string destination = folder->GetPath(true);
    std::error_code ec;
    // The folder may have gone between the drag over it and the drop.
    if (destination.empty() || !std::filesystem::is_directory(FileDropPath(destination), ec))
        return false;
    const std::filesystem::path destinationPath = FileDropPath(destination);

    ISaverDataManager& saver = manager;
    CFileOperation set(&manager);
    set.ownerWindow = owner;
    set.kind = effect == DROPEFFECT_MOVE   ? FileOperationKind::Move
               : effect == DROPEFFECT_LINK ? FileOperationKind::CreateShortcut
                                           : FileOperationKind::Copy;
    set.flags |= flags;
    set.destination = destination;
    set.destinationEntry = saver.GetDirEntryFromPath(destination);
    if (!set.destinationEntry)
        return false;

    std::set<std::u16string> seen;
    for (const std::u16string& file : files) {
        const std::filesystem::path path = FileDropPath(file);
        if (!path.is_absolute() || !seen.insert(path.u16string()).second)
            continue;
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
            continue;
        // A file already in the folder stays as it is.
        if (path.parent_path() == destinationPath)
            continue;
        SaverEntryPtr source = saver.GetDirEntryFromPath(path.u16string());
        if (!source)
            continue;
        set.AddEntry(source);
        if (DirEntryRefCountPtr entry = manager.GetDirEntryFromPath(path.u16string(), {})) {
            out.sources.Add(entry);
            out.sourcePaths.push_back(path.u16string());
        }
    }
    if (set.GetGroupCount() == 0) {
        out.Clear();
        return false;
    }
    // A folder dropped into itself or below itself is refused before anything is written.
    if (CheckFileOperationDestination(set, destination) != 0) {
        out.Clear();
        return false;
    }

    // A drop asks about taken names and failed steps as Copy to and Paste do.
    CCopyPaste::PrepareOperationProgress(set);
    int result = -1;
    manager.ExecuteOperation(set, nullptr, &result);
    if (resultCode)
        *resultCode = result;

    for (const std::u16string& path : set.CreatedPaths())
        if (DirEntryRefCountPtr entry = manager.GetDirEntryFromPath(path, folder))
            out.added.Add(entry);
    AddReplacedEntries(manager, set, folder, out.replaced);
    if (out.added.GetCount() > 0 || out.replaced.GetCount() > 0)
        out.changed.Add(folder);
    return out.added.GetCount() > 0 || out.replaced.GetCount() > 0;
}
