#pragma once
// Where the frame's commands take their entries from: the entry sources 0 to 9 of the frame
// services and the pane that had the keyboard focus last. The frame owns one over a view of its
// panes; a pane the frame did not make is absent and answers nothing.

#include "filemodel/CDirRefTable.h"
#include "filemodel/DirEntryRefCountPtr.h"

class CSelectionProperties;

namespace orquil::browser {

/// One list pane as the sources see it: the file list, the image basket or the burn basket.
class IEntryListPane {
public:
    /// Appends every entry, or only the selected ones.
    virtual void GetEntries(CDirRefTable& entries, bool selectedOnly) = 0;
    virtual int GetItemCount() = 0;
    virtual int GetSelectedCount() = 0;
    virtual DirEntryRefCountPtr GetFocusedEntry() = 0;
    virtual bool IsVisible() = 0;
    /// Null while the pane has no list control.
    virtual CSelectionProperties* GetSelectionProperties() = 0;

protected:
    ~IEntryListPane() = default;
};

/// One tree pane: the folder tree, the favourites, the private folders or the categories.
class IEntryTreePane {
public:
    /// The tree's current folder or item; null when none.
    virtual DirEntryRefCountPtr GetCurrentItem() = 0;
    /// Null while the pane has no tree control.
    virtual CSelectionProperties* GetSelectionProperties() = 0;

protected:
    ~IEntryTreePane() = default;
};

/// What the frame has of its panes; null for a pane it did not make.
class IBrowserPanes {
public:
    virtual IEntryListPane* GetFileList() = 0;
    virtual IEntryListPane* GetImageBasket() = 0;
    virtual IEntryListPane* GetBurnBasket() = 0;
    /// kPaneFolderTree, kPaneFavorites, kPanePrivateFolders or kPaneCategories.
    virtual IEntryTreePane* GetTree(int pane) = 0;
    /// The focused pane's index, the remembered one when no pane has the focus.
    virtual int GetFocusedPane() = 0;
    virtual DirEntryRefCountPtr GetCurrentFolder() = 0;
    /// Every entry of the scope, copied under the group-table lock.
    virtual void CopyScopeEntries(CDirRefTable& entries) = 0;
    /// The image comparator's entries; false when it is not open.
    virtual bool GetComparatorEntries(CDirRefTable& entries) = 0;

protected:
    ~IBrowserPanes() = default;
};

class CBrowserEntrySources {
public:
    explicit CBrowserEntrySources(IBrowserPanes& panes) : m_panes(panes) {}

    /// The source a command's entries come from once the active view is resolved: sources 6, 7
    /// and 9 name the basket, folder or file list that has the focus; other sources stand.
    int ResolveSource(int source);
    /// Appends the source's entries (selected only where the source has a selection and it is asked).
    void GetEntries(int source, CDirRefTable& entries, bool selectedOnly);
    /// The source's selected count: sources 0, 1, 3 and 6; 0 for the others.
    int GetSelectedCount(int source);
    /// The focused entry of the focused tree or of the source; null when there is none.
    DirEntryRefCountPtr GetFocusedEntry(int source);
    /// The selection summary of the focused pane, the file list's where that pane has none.
    CSelectionProperties* GetSelectionProperties(bool noTree);

private:
    /// The basket has the focus, is visible and is not empty.
    bool IsActiveBasket(IEntryListPane* basket, int pane);
    static bool IsFolderTreePane(int pane);

    IBrowserPanes& m_panes;
};

} // namespace orquil::browser
