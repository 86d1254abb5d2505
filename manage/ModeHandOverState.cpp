/*
 * Carries a browser's state across a switch to the viewer and back. HandOverFrom or
 * CaptureBrowserState fills a snapshot, RecordViewerEntry notes the entry the viewer ended on, and
 * RestoreBrowserState merges the two, applies the result to a browser and resets everything. Two
 * sets of flags steer this: the snapshot's bits tell which parts hold data, and the hand-over's
 * flags tell which of these steps took place. A part's value counts only while its bit is set.
 */
#include "manage/ModeHandOverState.h"

#include "filemodel/CDirEntry.h"

#include <algorithm>

namespace orquil::browser {

namespace {

constexpr int kTreeKeys[] = {kFolderTreeState, kPrivateFolderTreeState, kFavoritesTreeState};

} // namespace

// ---- The snapshot ----

BrowseStateSnapshot::BrowseStateSnapshot()
{
    // Each tree state exists from the start, because CaptureFrom and RestoreBrowserState use some
    // of these pointers without a null check.
    for (int key : kTreeKeys)
        trees[key] = std::make_shared<TreeState>();
}

// Changes the bit and the nonEmpty summary but not the part's value, so a failed capture may leave
// data behind that ApplyTo ignores.
void BrowseStateSnapshot::SetPart(std::uint32_t part, bool held)
{
    if (held)
        flags |= part;
    else
        flags &= ~part;
    nonEmpty = flags != 0;
}

// All trees share one bit, so it has to be worked out again after any one tree changes.
void BrowseStateSnapshot::RecomputeTrees()
{
    const bool any = std::any_of(trees.begin(), trees.end(),
                                 [](const auto& tree) { return tree.second && !tree.second->IsEmpty(); });
    SetPart(kPartTrees, any);
}

void BrowseStateSnapshot::DropPart(std::uint32_t part)
{
    switch (part) {
    case kPartTrees:
        // Emptied in place rather than reset, which keeps the pointers usable for the next
        // capture.
        for (auto& [key, tree] : trees)
            if (tree)
                tree->Clear();
        break;
    case kPartListSelection: list = ListSelectionState(); break;
    case kPartScope: scope = ScopeState(); break;
    case kPartScopeControl: scopeControl = ScopeControlState(); break;
    case kPartCategoryTree: categoryTree.reset(); break;
    case kPartCalendar: calendar.reset(); break;
    case kPartSearchPane: searchPane.reset(); break;
    case kPartImageBasket: imageBasket = ImageBasketState(); break;
    // An unknown part leaves the flags as they were.
    default: return;
    }
    SetPart(part, false);
}

void BrowseStateSnapshot::Clear()
{
    // Doubles the bit each round, so a part is reached only if its bit lies between kPartTrees and
    // kPartImageBasket.
    for (std::uint32_t part = kPartTrees; part <= kPartImageBasket; part <<= 1)
        DropPart(part);
    flags = 0;
    nonEmpty = false;
}

void BrowseStateSnapshot::CaptureFrom(IBrowseStateHost& host)
{
    // Removes the previous capture first, so a part the host does not fill cannot show older data.
    Clear();
    for (int key : kTreeKeys) {
        std::shared_ptr<TreeState> state = host.CaptureTreeState(key);
        if (state)
            trees[key] = std::move(state);
        else
            trees[key]->Clear();
    }
    RecomputeTrees();

    host.CaptureListSelection(list);
    // Held even when nothing is selected, unlike the trees, which need at least one that is not
    // empty.
    list.valid = true;
    SetPart(kPartListSelection, true);

    SetPart(kPartScope, host.CaptureScope(scope) && scope.valid);
    SetPart(kPartScopeControl, host.CaptureScopeControl(scopeControl) && !scopeControl.IsEmpty());
    SetPart(kPartCategoryTree, host.CaptureCategoryTree(categoryTree));
    SetPart(kPartCalendar, host.CaptureCalendar(calendar));
    searchPane = host.CaptureSearchPane();
    SetPart(kPartSearchPane, searchPane != nullptr);
    SetPart(kPartImageBasket, host.CaptureImageBasket(imageBasket));
}

void BrowseStateSnapshot::ApplyTo(IBrowseStateHost& host, bool changed)
{
    // An unchanged browser drops its pending selection before any part is applied.
    if (!changed)
        host.ClearPendingSelection();
    if (Holds(kPartTrees))
        for (int key : kTreeKeys)
            if (const auto& tree = trees[key]; tree && !tree->IsEmpty())
                host.ApplyTreeState(key, *tree);
    if (Holds(kPartListSelection))
        host.ApplyListSelection(list, changed);
    if (Holds(kPartScope))
        host.ApplyScope(scope);
    if (Holds(kPartScopeControl))
        host.ApplyScopeControl(scopeControl);
    if (Holds(kPartCategoryTree))
        host.ApplyCategoryTree(categoryTree);
    if (Holds(kPartCalendar))
        host.ApplyCalendar(calendar);
    if (Holds(kPartSearchPane))
        host.ApplySearchPane(searchPane);
    if (Holds(kPartImageBasket))
        host.ApplyImageBasket(imageBasket);
    // The snapshot is used up by applying it; a second call finds no parts.
    Clear();
}

// ---- The hand-over ----

void ModeHandOverState::HandOverFrom(IBrowseStateHost& browser, bool returnRequested)
{
    returnFlag = returnRequested ? 1 : 0;
    returnEntry.Release();
    // Set for either value of returnRequested, so that RestoreBrowserState can tell a hand-over
    // that asked for no return from one that never took place.
    flags |= kFlagReturnRequest;
    CaptureBrowserState(browser, browser.IsHostedView() ? kHostedOrigin : 0);
}

void ModeHandOverState::CaptureBrowserState(IBrowseStateHost& browser, int captureOrigin)
{
    snapshot.CaptureFrom(browser);
    flags |= kFlagCaptured;
    capturedBy = &browser;
    origin = captureOrigin;
}

// Finds the entry again below one of the given roots, using that root's own path. Example: with
// root "/photos" and the entry "a.jpg" in "2024/May" below it, the names gathered are May, 2024;
// read backwards they give "/photos/2024/May", which is resolved as the folder and then, with
// "/a.jpg" added, as the entry. On return either both are set or both are null.
void ModeHandOverState::RebaseEntryToRoot(DirEntryRefCountPtr& entry, DirEntryRefCountPtr& folder,
                                          const EntryRebaseRoots& roots)
{
    const auto isRoot = [&](const DirEntryRefCountPtr& candidate) {
        return std::any_of(roots.roots.begin(), roots.roots.end(), [&](const DirEntryRefCountPtr& root) {
            return !root.IsNull() && (root == candidate || candidate->IsSameAsset(root));
        });
    };
    std::vector<std::u16string> names;
    DirEntryRefCountPtr root;
    for (DirEntryRefCountPtr at = entry.IsNull() ? DirEntryRefCountPtr() : entry->GetParent(); !at.IsNull();
         at = at->GetParent()) {
        if (isRoot(at)) {
            root = at;
            break;
        }
        names.push_back(at->GetName());
    }
    if (root.IsNull() || !roots.resolve) {
        entry.Release();
        folder.Release();
        return;
    }
    std::u16string path = root->GetPath();
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        // A root path that already ends in a slash gets no second one.
        if (path.empty() || path.back() != u'/')
            path += u'/';
        path += *name;
    }
    const std::u16string entryName = entry->GetName();
    folder = roots.resolve(path);
    if (path.empty() || path.back() != u'/')
        path += u'/';
    entry = folder.IsNull() ? DirEntryRefCountPtr() : roots.resolve(path + entryName);
    if (entry.IsNull())
        folder.Release();
}

// A null entry is recorded too, as is one that could not be rebased; RestoreBrowserState then
// drops the list selection.
void ModeHandOverState::RecordViewerEntry(const DirEntryRefCountPtr& entry, int recordOrigin, bool rebase,
                                          const EntryRebaseRoots* roots, IBrowseStateHost* familyBrowser)
{
    viewerEntry = entry;
    viewerFolder = entry.IsNull() ? DirEntryRefCountPtr() : entry->GetParent();
    if (rebase && roots && !viewerEntry.IsNull())
        RebaseEntryToRoot(viewerEntry, viewerFolder, *roots);
    // Replaces the basket of the earlier capture with its present state, or drops that part when
    // the capture fails.
    if (recordOrigin == kHostedOrigin && familyBrowser)
        snapshot.SetPart(kPartImageBasket, familyBrowser->CaptureImageBasket(snapshot.imageBasket));
    flags |= kFlagViewerEntry;
}

void ModeHandOverState::RestoreBrowserState(IBrowseStateHost& browser, int restoreOrigin)
{
    const bool sameOrigin = capturedBy != nullptr && origin == restoreOrigin;
    // Worked out before the viewer's entry is merged in, since that step adds parts to the
    // snapshot and may set kFlagCaptured, which would make it look as if a browser had been
    // captured.
    const bool captured = (flags & kFlagCaptured) && !snapshot.IsEmpty();
    const bool useReturnEntry = ((flags & kFlagReturnRequest) && returnFlag) || !captured;
    bool changed = false;

    if (flags & kFlagViewerEntry) {
        if (viewerEntry.IsNull()) {
            snapshot.DropPart(kPartListSelection);
            changed = origin != restoreOrigin;
        } else if (browser.ListShows(viewerEntry)) {
            // A multi-selection made before the switch outlives the viewer's walk through it.
            SelectionSnapshot& selection = snapshot.list.selection;
            // With none or one selected, the viewer's entry becomes the selection; with two or
            // more, the selection and its focus stay as captured.
            if (selection.ids.size() <= 1) {
                selection.ids.clear();
                selection.ids[viewerEntry->GetUniqueID()] = viewerEntry->GetUniqueID();
                selection.focus = viewerEntry->GetUniqueID();
                selection.valid = true;
                snapshot.list.valid = true;
                snapshot.flags |= kPartListSelection;
                snapshot.nonEmpty = true;
            }
            changed = origin != restoreOrigin;
        } else {
            // The viewer went elsewhere: the browser follows it there.
            DirEntryRefCountPtr folder = viewerFolder;
            const bool privateFolder = !folder.IsNull() && browser.GetFolderKind(folder) == kPrivateFolderKind;
            // The mapped entry serves the private tree and the scope, while returnEntry further
            // down takes the unmapped viewerFolder.
            if (privateFolder)
                folder = browser.MapPrivateFolderEntry(folder);
            auto& tree = snapshot.trees[privateFolder ? kPrivateFolderTreeState : kFolderTreeState];
            if (!tree)
                tree = std::make_shared<TreeState>();
            tree->selectFolder = folder;
            snapshot.RecomputeTrees();

            ScopeState scope;
            // The selective bits of the old mode are put aside before the mode becomes folders
            // alone.
            scope.keptAside = snapshot.scope.mode & kScopeSelective;
            scope.mode = kScopeFolders;
            if (!folder.IsNull())
                scope.folders.Add(folder);
            scope.valid = true;
            snapshot.scope = scope;
            snapshot.flags |= kPartScope;

            ListSelectionState list;
            list.selection.ids[viewerEntry->GetUniqueID()] = viewerEntry->GetUniqueID();
            list.selection.focus = viewerEntry->GetUniqueID();
            list.selection.valid = true;
            list.valid = true;
            snapshot.list = list;
            snapshot.flags |= kPartListSelection;
            snapshot.nonEmpty = true;

            if (useReturnEntry) {
                returnEntry = viewerFolder;
                // BrowseFolderEntry below opens the folder itself, so the scope is not applied on
                // top of it.
                snapshot.DropPart(kPartScope);
            }
            // Lets the apply step below run even if no browser was captured.
            flags |= kFlagCaptured;
            changed = true;
        }
    }

    if ((flags & kFlagReturnRequest) && !returnFlag) {
        snapshot.trees[kFolderTreeState]->applyMode = 2;
        snapshot.RecomputeTrees();
    }

    if (useReturnEntry) {
        if (returnEntry.IsNull()) {
            // With no folder to return to and an empty snapshot, the browser is left as it is.
            if (!snapshot.IsEmpty())
                browser.InvokeEmptyHistory();
        } else {
            browser.BrowseFolderEntry(returnEntry);
        }
        changed = true;
    }

    if (flags & kFlagCaptured) {
        if (sameOrigin) {
            // The browser still shows them.
            snapshot.DropPart(kPartCategoryTree);
            snapshot.DropPart(kPartCalendar);
            snapshot.DropPart(kPartSearchPane);
        }
        // The same browser with nothing moved keeps its scope; what remains to apply is the trees
        // in mode 3, the list selection and the basket.
        if (!changed) {
            for (auto& [key, tree] : snapshot.trees)
                if (tree)
                    tree->applyMode = 3;
            snapshot.RecomputeTrees();
            snapshot.DropPart(kPartScope);
            snapshot.DropPart(kPartScopeControl);
        }
        snapshot.ApplyTo(browser, changed);
    }
    // A second restore without a new capture does nothing: no flags, no return entry and an empty
    // snapshot.
    ResetModeHandOver();
}

// Also releases the held entries, so no reference to a folder or picture outlives the hand-over.
void ModeHandOverState::ResetModeHandOver()
{
    flags = 0;
    capturedBy = nullptr;
    origin = 0;
    snapshot.Clear();
    viewerEntry.Release();
    viewerFolder.Release();
    returnFlag = 0;
    returnEntry.Release();
}

} // namespace orquil::browser
