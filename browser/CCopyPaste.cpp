/*
 * Moves or copies the files named on the clipboard into a target folder and reports the outcome to
 * the frames. Paste takes paths and effect from ReadPastePaths, turns them into a CFileOperation,
 * runs it through the data manager and, after a move, answers the cut's data source. What the
 * operation did is gathered in a FileOperationOutcome, which BroadcastFileOperationOutcome sends
 * out. A progress display installed beforehand through SetOperationProgress is shared by the whole
 * program and is put into the operation before it runs.
 */
#include "browser/CCopyPaste.h"

#include "browser/CViewFilter.h"
#include "browser/FileListCommandServices.h"
#include "browser/FileListDropServices.h"
#include "browser/FileListDropData.h"
#include "browser/IBrowser.h"
#include "browser/ReadOptionGroup.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/CThumbnailCache.h"
#include "imageio/CFileOperation.h"
#include "options/COptions.h"
#include "platform/base/Text.h"
#include "platform/dataxfer/COleDataSource.h"
#include "platform/dataxfer/ClipboardFormats.h"
#include "platform/dataxfer/OleClipboard.h"
#include "platform/dataxfer/OleDragDrop.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QGuiApplication>
#include <QMimeData>

#include <filesystem>
#include <set>
#include <system_error>

namespace {

// std::filesystem takes the name as UTF-8 bytes here, so each path that is checked on disk goes
// through this conversion.
std::filesystem::path PasteNativePath(const std::u16string& path)
{
    return std::filesystem::path(orquil::text::Utf16ToUtf8(path));
}

/// The folder is the item itself or lies below it, on canonical paths (no way round through a link).
bool PasteTargetAtOrBelow(const std::u16string& target, const std::u16string& item)
{
    // Both paths are resolved before they are compared, and one that cannot be resolved counts as
    // not inside. The prefix must end at a slash: with item /a/b, the target /a/b/c matches
    // because the character after the prefix is '/', while /a/bc fails on its 'c'. The item "/"
    // already ends in a slash, so it covers every absolute target.
    std::error_code ec;
    const std::string t = std::filesystem::weakly_canonical(PasteNativePath(target), ec).string();
    if (ec)
        return false;
    const std::string i = std::filesystem::weakly_canonical(PasteNativePath(item), ec).string();
    if (ec || i.empty())
        return false;
    return t == i || (t.size() > i.size() && t.compare(0, i.size(), i) == 0 && (i.back() == '/' || t[i.size()] == '/'));
}

// Keeps the order of the paths and drops single unfit ones; PasteUriList, by contrast, gives up
// the whole list.
std::vector<std::u16string> PasteCleanPaths(const std::vector<std::u16string>& paths)
{
    std::vector<std::u16string> clean;
    for (const std::u16string& path : paths)
        if (IsCleanDroppedPath(path))
            clean.push_back(path);
    return clean;
}

/// The local files of a URI list, or none when any line names something else: a list that mixes
/// in another program's addresses pastes nothing.
std::vector<std::u16string> PasteUriList(const QByteArray& list)
{
    // Counts the lines that ought to name a file, leaving out blank lines and '#' comments. Two
    // file URLs and one web address give three lines but only two paths, and the mismatch clears
    // the result.
    std::size_t lines = 0;
    for (const QByteArray& raw : list.split('\n')) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if (!line.isEmpty() && !line.startsWith('#'))
            ++lines;
    }
    std::vector<std::u16string> paths = ParseDroppedUriList(list);
    if (paths.size() != lines)
        paths.clear();
    return paths;
}

// The slot is built at the first call, so it can be set at any point of the program's start. Until
// then it holds an empty function, which tests as false.
CCopyPaste::OperationProgress& OperationProgressSlot()
{
    static CCopyPaste::OperationProgress progress;
    return progress;
}

} // namespace

void CCopyPaste::SetOperationProgress(OperationProgress progress) { OperationProgressSlot() = std::move(progress); }

void CCopyPaste::PrepareOperationProgress(CFileOperation& operation)
{
    // Taken by reference, so a display that replaces itself while it runs would change the
    // function being called.
    if (const auto& progress = OperationProgressSlot())
        progress(operation);
}

// Tries the sources in a fixed order, and each later one is read only when the earlier ones gave
// no path. The effect is worked out separately, so a path list from one format can go with the cut
// mark of another.
bool ReadPastePaths(const QMimeData& data, std::vector<std::u16string>& paths, DWORD& effect)
{
    paths.clear();
    effect = DROPEFFECT_COPY;
    std::vector<std::u16string> block;
    const QString ownList = RegisterClipboardFormat(dataxfer::kFormatFilesToCategory);
    const QString dropList = RegisterClipboardFormat(dataxfer::kFormatHDrop);
    if (data.hasFormat(ownList) && dataxfer::ParseDropFilesBlock(data.data(ownList), block))
        paths = PasteCleanPaths(block);
    if (paths.empty() && data.hasFormat(dropList) && dataxfer::ParseDropFilesBlock(data.data(dropList), block))
        paths = PasteCleanPaths(block);
    // Read ahead of the path lists because the mark also decides the effect below, even when the
    // paths came from elsewhere. It is empty when the clipboard lacks the format.
    const QByteArray marks = data.data(QString::fromLatin1(dataxfer::kGnomeCopiedFilesMimeType));
    if (paths.empty() && data.hasFormat(QString::fromLatin1(dataxfer::kUriListMimeType)))
        paths = PasteUriList(data.data(QString::fromLatin1(dataxfer::kUriListMimeType)));
    if (paths.empty() && !marks.isEmpty()) {
        // The file managers' own list: the mark line, then one URL a line.
        const qsizetype firstLine = marks.indexOf('\n');
        if (firstLine > 0)
            paths = PasteUriList(marks.mid(firstLine + 1));
    }
    const QString preferred = RegisterClipboardFormat(dataxfer::kFormatPreferredDropEffect);
    DWORD offered = 0;
    // A readable effect block outranks the file managers' mark. Only the exact move value moves: a
    // combination such as copy and move together (3) is taken as a copy, which leaves the sources
    // in place.
    if (data.hasFormat(preferred) && dataxfer::ParseEffectBlock(data.data(preferred), offered))
        effect = offered == DROPEFFECT_MOVE ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    else if (marks.startsWith("cut\n") || marks == "cut")
        effect = DROPEFFECT_MOVE;
    return !paths.empty();
}

bool CCopyPaste::Paste(CDataManager* manager, IBrowser* browser, HWND parent, const DirEntryRefCountPtr& target,
                       int* resultFlags, bool refresh)
{
    // Cleared ahead of the early returns, so a caller never reads flags left from before.
    if (resultFlags)
        *resultFlags = 0;
    const QMimeData* data = OleGetClipboard();
    if (!data || !manager || !target)
        return false;
    std::vector<std::u16string> paths;
    DWORD effect = DROPEFFECT_COPY;
    if (!ReadPastePaths(*data, paths, effect))
        return false;
    const bool move = effect == DROPEFFECT_MOVE;
    const std::u16string destination = target->GetPath(true);

    // The operation works with the saver interface's entries, while the lists work with the
    // manager's own. Both are looked up from the same path.
    ISaverDataManager& saver = *manager;
    CFileOperation set(manager);
    set.ownerWindow = parent;
    set.kind = move ? FileOperationKind::Move : FileOperationKind::Copy;
    set.destination = destination;
    set.destinationEntry = saver.GetDirEntryFromPath(destination);
    if (!set.destinationEntry)
        return false;
    CDirRefTable listed;
    std::vector<std::u16string> listedPaths;
    std::set<std::u16string> seen;
    for (const std::u16string& path : paths) {
        // A path named twice on the clipboard is pasted once.
        if (!seen.insert(path).second)
            continue;
        DirEntryRefCountPtr entry = manager->GetDirEntryFromPath(path, {});
        SaverEntryPtr source = entry ? saver.GetDirEntryFromPath(path) : SaverEntryPtr();
        // A path that either lookup does not know is skipped, and the rest are still pasted.
        if (!entry || !source)
            continue;
        // One such item refuses the whole paste. Nothing has been carried out yet, since the
        // operation only runs after this loop. The message needs a parent window; without one the
        // refusal is silent.
        if (PasteTargetAtOrBelow(destination, path)) {
            if (parent) {
                const std::u16string text = orquil::lang::LoadString(kPasteIntoItselfString);
                const std::u16string caption = QGuiApplication::applicationDisplayName().toStdU16String();
                MessageBoxW(parent, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
            }
            return false;
        }
        // The entry and its path are added together, because the search for moved sources further
        // down reads both lists with one index.
        set.AddEntry(source);
        listed.Add(entry);
        listedPaths.push_back(path);
    }
    if (listed.GetCount() == 0)
        return false;
    // A copy takes the catalogue information along only while the frame's option says so.
    if (!move && browser && browser->GetOptions() &&
        ReadOptionGroup(
            browser->GetOptions()->GetFileOperationOptions(),
            [](const CFileOperationOptions& o) { return o.CopyPreserveDBInfo; }, 1u) == 0)
        set.flags |= CFileOperation::kNoCatalogCopy;
    PrepareOperationProgress(set);
    if (resultFlags) {
        // Done before the operation, while the sources are still in their old place. The loop
        // stops once both flags are set (1 | 2 = 3), as further entries cannot change the result.
        for (int i = 0; i < listed.GetCount() && *resultFlags != (kPastedFile | kPastedFolder); ++i) {
            const DirEntryRefCountPtr entry = listed.GetAt(i);
            *resultFlags |= entry->IsFolder(0, false) ? kPastedFolder : kPastedFile;
        }
    }

    if (browser)
        browser->BeginFileOperation();
    // Starts as a failure, so the paste only counts as successful when the operation itself
    // reports 0.
    int code = -1;
    manager->ExecuteOperation(set, nullptr, &code);
    if (browser)
        browser->EndFileOperation();
    const bool succeeded = code == 0;

    if (move) {
        // A failed move reports "none", so the window that cut is told that nothing was performed.
        const QByteArray done = dataxfer::BuildEffectBlock(succeeded ? DROPEFFECT_MOVE : DROPEFFECT_NONE);
        COleDataSource* cutter = OleGetClipboardSource();
        if (cutter) {
            // In this program the cutter hears of it itself; it empties the clipboard, and itself
            // with it, so it is not touched after.
            cutter->SetData(RegisterClipboardFormat(dataxfer::kFormatPasteSucceeded), done);
            // This format has to come last: CCutPasteDataSource answers it by emptying the
            // clipboard.
            cutter->SetData(RegisterClipboardFormat(dataxfer::kFormatPerformedDropEffect), done);
        }
        // Another program's clipboard cannot be written to: emptying it ends that cut here.
        else
            EmptyClipboard();
    }

    FileOperationOutcome outcome;
    outcome.destination = target;
    CDirRefTable& added = outcome.added;
    CDirRefTable& changed = outcome.changed;
    // Asked for whatever the result code was, so files made before a failure still reach the
    // lists.
    for (const std::u16string& path : set.CreatedPaths())
        if (DirEntryRefCountPtr entry = manager->GetDirEntryFromPath(path, target))
            added.Add(entry);
    AddReplacedEntries(*manager, set, target, outcome.replaced);
    if (move)
        for (int i = 0; i < listed.GetCount(); ++i) {
            std::error_code ec;
            // Only sources that are gone from disk are reported as deleted; one the move left
            // behind stays in the lists. The status is that of a link itself, so a link whose
            // target is missing still counts as present.
            if (!std::filesystem::exists(std::filesystem::symlink_status(PasteNativePath(listedPaths[i]), ec)))
                outcome.deleted.Add(listed.GetAt(i));
        }
    // A paste that only overwrote files leaves added empty, but the target is still entered as
    // changed and so can refresh the browse below.
    if (added.GetCount() > 0 || outcome.replaced.GetCount() > 0)
        changed.Add(target);
    BroadcastFileOperationOutcome(browser, outcome);
    if (browser) {
        if (refresh && (added.GetCount() > 0 || changed.GetCount() > 0))
            if (CViewFilter* scope = browser->GetViewFilter(); scope && (scope->GetKind() & (1u | 16u))) {
                const CDirRefTable& folders = scope->GetFolders();
                for (int i = 0; i < folders.GetCount(); ++i)
                    if (folders.GetAt(i) && folders.GetAt(i)->IsSameAsset(target)) {
                        // One matching folder is enough, and the loop ends at once so that the
                        // browse runs only once and the folder list is not read after the refresh.
                        browser->Refresh();
                        break;
                    }
            }
    }
    return succeeded;
}

void AddReplacedEntries(CDataManager& manager, CFileOperation& set, const DirEntryRefCountPtr& destination,
                        CDirRefTable& replaced)
{
    // Skips null entries and those already in the table, including ones the caller put there, so a
    // file named by both sources below appears once.
    const auto add = [&replaced](const DirEntryRefCountPtr& entry) {
        if (!entry.IsNull() && replaced.Find(entry) < 0)
            replaced.Add(entry);
    };
    // An overwritten file a list shows is the one that must be drawn anew.
    CDirEntryDeletedTracker& tracker = set.Tracker();
    // The tracker keeps the position of this walk itself, so nothing inside the loop may start
    // another one on it.
    for (SaverEntryPtr item = tracker.GetFirstReplaced(); item; item = tracker.GetNextReplaced())
        add(manager.EntryOf(item));
    for (const std::u16string& path : set.ReplacedPaths())
        add(manager.GetDirEntryFromPath(path, destination));
}

void BroadcastFileOperationOutcome(IBrowser* browser, const FileOperationOutcome& outcome)
{
    // Every frame hears of it through the program's broadcasts; without them, this frame alone.
    FileListCommandServices& commands = GetFileListCommandServices();
    FileListDropServices& drops = GetFileListDropServices();
    // Each of the four tables is handled alike: an empty one sends nothing, an installed broadcast
    // is preferred, and the browser is called directly only when there is no broadcast.
    if (outcome.replaced.GetCount() > 0) {
        if (drops.broadcastReplaced) {
            drops.broadcastReplaced(outcome.replaced);
        } else if (browser) {
            std::int32_t flag = 0;
            // The value left in flag is not used.
            browser->OnDirEntriesReplaced(outcome.replaced, &flag);
        }
    }
    if (outcome.added.GetCount() > 0) {
        if (commands.broadcastAdded)
            commands.broadcastAdded(outcome.destination, outcome.added, 1);
        else if (browser)
            browser->OnDirEntriesAdded(outcome.destination, outcome.added, 1);
    }
    if (outcome.deleted.GetCount() > 0) {
        if (commands.broadcastDeleted)
            commands.broadcastDeleted(outcome.deleted);
        else if (browser)
            browser->OnDirEntriesDeleted(outcome.deleted);
    }
    if (outcome.changed.GetCount() > 0) {
        // Only this browser's thumbnail cache is cleared, and without a browser that step is
        // skipped.
        CThumbnailCache* thumbnails = browser ? browser->GetThumbnailCache() : nullptr;
        for (int i = 0; i < outcome.changed.GetCount(); ++i) {
            if (thumbnails)
                thumbnails->RemoveEntry(outcome.changed.GetAt(i));
            // Done before the message goes out, since a list that redraws on it would otherwise
            // meet the old state. Entries in changed must not be null, as they are used here
            // unchecked.
            outcome.changed.GetAt(i)->InvalidateFolderCache();
        }
        if (commands.broadcastChanged)
            commands.broadcastChanged(outcome.changed);
        else if (browser)
            browser->OnDirEntriesChanged(outcome.changed);
    }
}
