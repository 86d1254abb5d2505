#pragma once
// What the frame's entry sources see of the Manage frame's panes: the file list, the baskets and
// the trees as the frame has them. A pane the frame did not make is absent.

#include "browser/CFileListController.h"
#include "manage/CBrowser.h"
#include "manage/CBrowserEntrySources.h"
#include "manage/CFramePaneBar.h"

#include <optional>

namespace orquil::browser::detail {

/// The file list as the entry sources see it.
class FileListPane final : public IEntryListPane {
public:
    explicit FileListPane(CFileListController* list) : m_list(list) {}
    bool Wraps(const CFileListController* list) const { return m_list == list; }
    void GetEntries(CDirRefTable& entries, bool selectedOnly) override
    {
        m_list->GetEntries(entries, !selectedOnly, true);
    }
    int GetItemCount() override { return m_list->GetItemCount(TRUE); }
    int GetSelectedCount() override { return m_list->GetSelectedCount(); }
    DirEntryRefCountPtr GetFocusedEntry() override { return m_list->GetFocusedEntry(); }
    bool IsVisible() override { return true; }
    CSelectionProperties* GetSelectionProperties() override { return &m_list->GetSelectionProperties(); }

private:
    CFileListController* m_list;
};

/// A basket pane: its entries, none of them selected; it has no list control yet.
template <class Basket> class BasketPane final : public IEntryListPane {
public:
    explicit BasketPane(Basket* basket) : m_basket(basket) {}
    void GetEntries(CDirRefTable& entries, bool selectedOnly) override
    {
        if (!selectedOnly)
            for (const DirEntryRefCountPtr& entry : m_basket->GetEntries())
                entries.Add(entry);
    }
    int GetItemCount() override { return static_cast<int>(m_basket->GetEntries().size()); }
    int GetSelectedCount() override { return 0; }
    DirEntryRefCountPtr GetFocusedEntry() override { return {}; }
    bool IsVisible() override { return m_basket->isVisible(); }
    CSelectionProperties* GetSelectionProperties() override { return nullptr; }

private:
    Basket* m_basket;
};

/// A tree pane without items yet: no current item, no tree selection.
class EmptyTreePane final : public IEntryTreePane {
public:
    DirEntryRefCountPtr GetCurrentItem() override { return {}; }
    CSelectionProperties* GetSelectionProperties() override { return nullptr; }
};

} // namespace orquil::browser::detail

/// What the entry sources see of the frame's panes; a pane the frame did not make is absent.
class CBrowser::PaneView final : public orquil::browser::IBrowserPanes {
public:
    explicit PaneView(CBrowser& frame) : m_frame(frame) {}

    orquil::browser::IEntryListPane* GetFileList() override
    {
        if (!m_frame.m_fileList)
            return nullptr;
        // Made once per controller: a caller may hold the view while it asks again.
        if (!m_fileList || !m_fileList->Wraps(m_frame.m_fileList.get()))
            m_fileList.emplace(m_frame.m_fileList.get());
        return &*m_fileList;
    }
    orquil::browser::IEntryListPane* GetImageBasket() override
    {
        if (!m_frame.m_imageBasket)
            return nullptr;
        if (!m_imageBasket)
            m_imageBasket.emplace(m_frame.m_imageBasket);
        return &*m_imageBasket;
    }
    orquil::browser::IEntryListPane* GetBurnBasket() override
    {
        if (!m_frame.m_burnBasket)
            return nullptr;
        if (!m_burnBasket)
            m_burnBasket.emplace(m_frame.m_burnBasket);
        return &*m_burnBasket;
    }
    orquil::browser::IEntryTreePane* GetTree(int pane) override
    {
        const bool exists = (pane == kPaneFolderTree && m_frame.m_folderTree) ||
                            (pane == kPaneFavorites && m_frame.m_favorites) ||
                            (pane == kPanePrivateFolders && m_frame.m_privateFolders) ||
                            (pane == kPaneCategories && m_frame.m_categoryTree);
        return exists ? &m_tree : nullptr;
    }
    int GetFocusedPane() override { return m_frame.GetFocusedPane(); }
    DirEntryRefCountPtr GetCurrentFolder() override { return m_frame.m_currentFolder; }
    void CopyScopeEntries(CDirRefTable& entries) override
    {
        if (m_frame.m_fileList)
            m_frame.m_fileList->GetEntries(entries, true, true);
    }
    bool GetComparatorEntries(CDirRefTable& entries) override { return m_frame.GetComparatorEntries(entries); }

private:
    CBrowser& m_frame;
    std::optional<orquil::browser::detail::FileListPane> m_fileList;
    std::optional<orquil::browser::detail::BasketPane<CImageBasketBar>> m_imageBasket;
    std::optional<orquil::browser::detail::BasketPane<CBurnBasketBar>> m_burnBasket;
    orquil::browser::detail::EmptyTreePane m_tree;
};
