#pragma once
// The favourites tree: the favourites folder's shortcuts shown as the folders they point to; a
// click browses the targets, and folders or files dropped on the pane become new favourites. The
// private-folder tree is built the same way over the private-folder root, with its password
// asked before anything is browsed or dropped.

#include "browser/CBaseFolderTreeCtrl.h"
#include "browser/CMyDropTarget.h"

#include <functional>
#include <string>
#include <vector>

class CDataManager;

class CFavoritesTreeCtrl : public CBaseFolderTreeCtrl, public CMyDropTargetHandler {
public:
    static constexpr UINT_PTR kTimerKeyboardBrowse = 102;
    static constexpr UINT kKeyboardBrowseDelay = 300;
    static constexpr DWORD kFavouritesMenu = 399;

    CFavoritesTreeCtrl(IBrowser* browser, CFolderTree* folderTree, QWidget* parent = nullptr,
                       DWORD styleFlags = kFavouritesStyle);
    ~CFavoritesTreeCtrl() override;

    /// Makes the window and registers it for drops.
    BOOL CreateTree(const RECT& rect, QWidget* parent, int id);

    /// The selection as the browse request takes it: folders kept, shortcuts replaced by their
    /// targets, shortcuts whose target is gone left out.
    CDirRefTable BrowseList();
    /// Browses the selection (multi set when it came from the keyboard timer).
    virtual void BrowseFavourites(int multi);

    // Drops of paths (files or folders).
    DROPEFFECT DragOverPaths(const std::vector<std::u16string>& paths, DWORD keyState, POINT point);
    /// A link dropped on the favourites folder makes a favourite of every path; true when one was made.
    virtual BOOL DropPaths(const std::vector<std::u16string>& paths, DROPEFFECT effect, POINT point);
    /// The entry a drop at the point goes to: a shortcut's target, the favourites folder over
    /// empty space, none for a null point.
    DirEntryRefCountPtr HitTestTarget(const POINT* point, HTREEITEM* item = nullptr);
    /// The drop framework's hit test over the same entries; moves or removes the drop highlight.
    void HitTestTarget(DirEntryRefCountPtr& target, const POINT* point, int effect, int kind) override;

    /// The menu the context menu shows (sub-menu 0), with the items the state does not offer
    /// removed; null without the resource.
    virtual std::unique_ptr<QMenu> BuildContextMenu();
    void ShowContextMenu(POINT clientPoint);

    BOOL OnTimerEvent(UINT_PTR id) override;

    // The file commands the frame routes to the pane while it is the active one. They act on the
    // current item: a favourite's delete and rename act on its shortcut, never on the folder it
    // points to; copy and paste act on that folder.
    /// The rights of the current item's entry.
    CSelectionProperties CurrentSummary();
    virtual void DeleteCurrent();
    virtual bool CanDeleteCurrent();
    void RenameCurrent();
    virtual bool CanRenameCurrent();
    bool CanCreateItems();
    bool CanCopyCurrent();
    /// A favourite is not cut: that would move the folder it only points to.
    bool CanCutCurrent();
    virtual bool CanPasteIntoCurrent();
    bool CopyCurrent(bool cut);
    /// Pastes without browsing again, even into the folder being browsed.
    bool PasteIntoCurrent();
    /// The new-shortcut wizard on a placeholder in the current folder (owner: the tree's window
    /// when none is given); true when it ran.
    bool NewShortcut(HWND owner = nullptr);
    /// The folder the current item stands for: a favourite's target, else the item's entry.
    DirEntryRefCountPtr CurrentFolder();

protected:
    static constexpr DWORD kFavouritesStyle = 18;

    /// A favourite's label hides the shortcut's ".lnk", and a rename keeps it.
    std::u16string ShownName(CFolderTreeNode* node) override;

    BOOL OnNotify(NMHDR* header, LRESULT* result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// The base effect of a drop over a folder of the tree, before the pane's rules.
    virtual DROPEFFECT BaseEffect(DWORD keyState, POINT point);
    /// Whether every path is outside an archive (a favourite cannot point into one).
    bool PathsOutsideArchives(const std::vector<std::u16string>& paths);

public:
    /// Whether the entries are there and none lies in an archive.
    static bool EntriesOutsideArchives(const CDirRefTable& entries);

protected:
    /// A keyboard move browses once the caret has rested (the private tree browses at once).
    virtual bool BrowsesAfterKeyboardRest() const { return true; }
    /// The tree's own top item (the favourites folder).
    virtual HTREEITEM TopItem() { return FindFavouritesItem(); }
    /// Whether paths may be dropped on the top item or an item without a node.
    virtual bool AcceptsOverTop(const std::vector<std::u16string>& paths) { return PathsOutsideArchives(paths); }
    /// The effect of a drop on empty space.
    virtual DROPEFFECT EmptySpaceEffect(const std::vector<std::u16string>& paths)
    {
        return PathsOutsideArchives(paths) ? DROPEFFECT_LINK : DROPEFFECT_NONE;
    }
    CDataManager* DataManager();

    CMyDropTarget m_dropTarget;
    HTREEITEM m_pendingKeyboardItem = nullptr;
    DWORD m_previousKeyState = 0;
    std::vector<std::u16string> m_draggedPaths;
};

/// Makes a favourite (a shortcut in the favourites folder) pointing to the entry, named name
/// (or the entry's own name); a name already used gets " (2)", " (3)", ... The shortcut's path,
/// empty when it could not be made.
std::u16string CreateFavourite(CDataManager* dataManager, const DirEntryRefCountPtr& entry, std::u16string name = {});
/// Asks the name of each entry's favourite and makes it; the number of favourites made.
int AddEntriesToFavourites(IBrowser* browser, QWidget* parent, const CDirRefTable& entries);

class CPrivateFolderTreeCtrl : public CFavoritesTreeCtrl {
public:
    static constexpr DWORD kPrivateFolderMenu = 21255;
    static constexpr UINT PFT_OPENPRIVATEFOLDER = 21256;
    static constexpr UINT PFT_CLOSEPRIVATEFOLDER = 21257;
    static constexpr UINT PFT_UNLOCKPRIVATEFOLDER = 21258;

    CPrivateFolderTreeCtrl(IBrowser* browser, CFolderTree* folderTree, QWidget* parent = nullptr);

    DirEntryRefCountPtr GetPrivateFolderRoot();
    bool IsUnlocked();
    /// Asks for the password when the private folder is locked; true when it is unlocked.
    bool EnsureUnlocked();
    /// Lists the private folder again (after it was opened or closed).
    void RefreshModel();

    void BrowseFavourites(int multi) override;
    BOOL DropPaths(const std::vector<std::u16string>& paths, DROPEFFECT effect, POINT point) override;
    std::unique_ptr<QMenu> BuildContextMenu() override;
    /// The private-folder root asks first and deletes the whole private folder, closing it in
    /// every frame; anything else is deleted as in the folder pane.
    void DeleteCurrent() override;
    /// Nothing is deleted or pasted while the private folder is locked.
    bool CanDeleteCurrent() override;
    bool CanPasteIntoCurrent() override;
    /// Items inside the containers are not renamed from the tree.
    bool CanRenameCurrent() override;
    /// Deletes the whole private folder (after the frames have closed it); replaceable by tests.
    using PrivateFolderCloser = std::function<void()>;
    static void SetPrivateFolderCloser(PrivateFolderCloser closer);
    /// What a drop of these paths becomes: a move from a removable or optical volume copies.
    DROPEFFECT EffectForSources(const std::vector<std::u16string>& paths, DROPEFFECT effect);

protected:
    DROPEFFECT BaseEffect(DWORD keyState, POINT point) override;
    bool BrowsesAfterKeyboardRest() const override { return false; }
    HTREEITEM TopItem() override { return GetRootItem(); }
    bool AcceptsOverTop(const std::vector<std::u16string>&) override { return true; }
    DROPEFFECT EmptySpaceEffect(const std::vector<std::u16string>&) override { return DROPEFFECT_NONE; }
};
