#pragma once
// The browse state a window family carries between its frames: when the user leaves the Manage
// mode the browser's view is captured here, the viewer records the entry it shows last, and the
// browser comes back showing that entry in the folder the viewer ended in. One per family, used on
// the user-interface thread only.

#include "browser/CFileListController.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/DirEntryRefCountPtr.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orquil::browser {

/// What a tree pane keeps of itself across a mode switch, and what the restore asks of it.
class TreeState {
public:
    /// The pane's own data; only stored and handed back.
    std::any paneData;
    /// The folder the tree selects when it takes the state back; null: its own choice.
    DirEntryRefCountPtr selectFolder;
    /// 0 none, 2 the viewer left the folder alone, 3 the view did not change.
    int applyMode = 0;

    bool IsEmpty() const { return !paneData.has_value() && selectFolder.IsNull() && applyMode == 0; }
    void Clear()
    {
        paneData.reset();
        selectFolder.Release();
        applyMode = 0;
    }
};

/// Keys of the snapshot's tree states.
inline constexpr int kFolderTreeState = 1;
inline constexpr int kPrivateFolderTreeState = 2;
inline constexpr int kFavoritesTreeState = 4;

/// Parts of a snapshot, by bit.
inline constexpr std::uint32_t kPartTrees = 0x01;
inline constexpr std::uint32_t kPartListSelection = 0x02;
inline constexpr std::uint32_t kPartScope = 0x04;
inline constexpr std::uint32_t kPartScopeControl = 0x08;
inline constexpr std::uint32_t kPartCategoryTree = 0x10;
inline constexpr std::uint32_t kPartCalendar = 0x20;
inline constexpr std::uint32_t kPartSearchPane = 0x40;
inline constexpr std::uint32_t kPartImageBasket = 0x80;

/// The scope's mode bits the restore sets and keeps aside.
inline constexpr std::uint32_t kScopeFolders = 0x01;
inline constexpr std::uint32_t kScopeSelective = 0x10;

/// The entry kind of a folder inside the private folders.
inline constexpr int kPrivateFolderKind = 8;

struct ListSelectionState {
    SelectionSnapshot selection;
    int positions[2] = {0, 0};
    std::uint32_t mode = 256;
    bool valid = false;
};

struct ScopeState {
    std::uint32_t mode = 0;
    /// Bit 0x10 of the mode, kept aside when the restore makes a folder scope of its own.
    std::uint32_t keptAside = 0;
    CDirRefTable folders;
    bool valid = false;
};

struct ScopeControlState {
    std::vector<int> values;
    int index = -2;
    std::u16string text;
    int first = -1;
    int second = 0;
    std::uint32_t mode = 256;
    bool IsEmpty() const { return values.empty() && text.empty(); }
};

struct ImageBasketState {
    CDirRefTable entries;
    std::vector<int> selected;
    int index = -1;
};

/// What a browser frame offers for capturing and applying its view. A pane the frame lacks answers
/// false or null when asked and ignores what it is given.
class IBrowseStateHost {
public:
    /// The tree pane's state (kFolderTreeState, kPrivateFolderTreeState, kFavoritesTreeState); null
    /// when the pane gives none or does not exist.
    virtual std::shared_ptr<TreeState> CaptureTreeState(int key) = 0;
    virtual void ApplyTreeState(int key, const TreeState& state) = 0;
    virtual void CaptureListSelection(ListSelectionState& state) = 0;
    /// keepMemory: the list keeps the selection for its next refill as well.
    virtual void ApplyListSelection(const ListSelectionState& state, bool keepMemory) = 0;
    /// Whether the file list has rows for the entry.
    virtual bool ListShows(const DirEntryRefCountPtr& entry) = 0;
    virtual bool CaptureScope(ScopeState& state) = 0;
    virtual void ApplyScope(const ScopeState& state) = 0;
    virtual bool CaptureScopeControl(ScopeControlState& state) = 0;
    virtual void ApplyScopeControl(const ScopeControlState& state) = 0;
    virtual bool CaptureCategoryTree(std::any& state) = 0;
    virtual void ApplyCategoryTree(const std::any& state) = 0;
    virtual bool CaptureCalendar(std::any& state) = 0;
    virtual void ApplyCalendar(const std::any& state) = 0;
    /// The search pane's shared state; null when it holds nothing.
    virtual std::shared_ptr<void> CaptureSearchPane() = 0;
    virtual void ApplySearchPane(const std::shared_ptr<void>& state) = 0;
    virtual bool CaptureImageBasket(ImageBasketState& state) = 0;
    virtual void ApplyImageBasket(const ImageBasketState& state) = 0;
    /// The selection the frame would make after its next browse is forgotten.
    virtual void ClearPendingSelection() = 0;
    virtual bool IsHostedView() = 0;
    /// Makes the folder the scope, recording it in the history.
    virtual void BrowseFolderEntry(const DirEntryRefCountPtr& folder) = 0;
    /// Restores the scope from the history (an empty history record).
    virtual void InvokeEmptyHistory() = 0;
    /// The entry kind of a folder (kPrivateFolderKind inside the private folders).
    virtual int GetFolderKind(const DirEntryRefCountPtr& folder) = 0;
    /// The private-folder root when the folder's parent is the root's linked folder, else the folder.
    virtual DirEntryRefCountPtr MapPrivateFolderEntry(const DirEntryRefCountPtr& folder) = 0;

protected:
    ~IBrowseStateHost() = default;
};

/// The captured view of a browser frame.
class BrowseStateSnapshot {
public:
    BrowseStateSnapshot();

    /// Every part emptied, every tree state cleared.
    void Clear();
    /// Drops one part (a kPart... bit).
    void DropPart(std::uint32_t part);
    bool IsEmpty() const { return !nonEmpty; }
    bool Holds(std::uint32_t part) const { return (flags & part) != 0; }
    /// Recomputes the trees bit from the stored tree states.
    void RecomputeTrees();

    void CaptureFrom(IBrowseStateHost& host);
    /// Applies every held part in order, then clears the snapshot.
    void ApplyTo(IBrowseStateHost& host, bool changed);

    bool nonEmpty = false;
    std::uint32_t flags = 0;
    std::map<int, std::shared_ptr<TreeState>> trees;
    ListSelectionState list;
    ScopeState scope;
    ScopeControlState scopeControl;
    std::any categoryTree;
    std::any calendar;
    std::shared_ptr<void> searchPane;
    ImageBasketState imageBasket;

    /// Marks a part held or not, and whether anything is held.
    void SetPart(std::uint32_t part, bool held);
};

/// Where an entry is re-resolved from: the data manager's special roots and its path lookup.
struct EntryRebaseRoots {
    std::vector<DirEntryRefCountPtr> roots;
    std::function<DirEntryRefCountPtr(const std::u16string& path)> resolve;
};

class ModeHandOverState {
public:
    static constexpr int kFlagReturnRequest = 1;
    static constexpr int kFlagCaptured = 2;
    static constexpr int kFlagViewerEntry = 4;
    /// The origin of a capture from a browser hosted in the online frame.
    static constexpr int kHostedOrigin = 4;

    /// The mode hand-over of a browser about to leave the Manage mode: the return flag, no return
    /// entry, bit 1, then the capture (origin 4 for a hosted view).
    void HandOverFrom(IBrowseStateHost& browser, bool returnFlag);
    void CaptureBrowserState(IBrowseStateHost& browser, int origin);
    /// The viewer's last entry. With rebase both are re-resolved below the nearest special root.
    /// With origin 4 and the family's browser, the image basket is captured from it again.
    void RecordViewerEntry(const DirEntryRefCountPtr& entry, int origin, bool rebase,
                           const EntryRebaseRoots* roots = nullptr, IBrowseStateHost* familyBrowser = nullptr);
    /// Brings the browser back to what was captured and what the viewer reported, then resets.
    void RestoreBrowserState(IBrowseStateHost& browser, int origin);
    void ResetModeHandOver();

    /// The entry and its parent folder re-resolved below the nearest special root; both null when
    /// no root is reached.
    static void RebaseEntryToRoot(DirEntryRefCountPtr& entry, DirEntryRefCountPtr& folder,
                                  const EntryRebaseRoots& roots);

    int flags = 0;
    IBrowseStateHost* capturedBy = nullptr;
    int origin = 0;
    BrowseStateSnapshot snapshot;
    DirEntryRefCountPtr viewerEntry;
    DirEntryRefCountPtr viewerFolder;
    int returnFlag = 0;
    DirEntryRefCountPtr returnEntry;
};

} // namespace orquil::browser
