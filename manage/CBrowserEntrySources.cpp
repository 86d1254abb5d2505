#include "manage/CBrowserEntrySources.h"

#include "browser/IBrowser.h"

namespace orquil::browser {

bool CBrowserEntrySources::IsFolderTreePane(int pane)
{
    return pane == kPaneFolderTree || pane == kPaneFavorites || pane == kPanePrivateFolders;
}

bool CBrowserEntrySources::IsActiveBasket(IEntryListPane* basket, int pane)
{
    return basket && m_panes.GetFocusedPane() == pane && basket->IsVisible() && basket->GetItemCount() > 0;
}

int CBrowserEntrySources::ResolveSource(int source)
{
    if (source == kSourceBurnBasketOrActiveView)
        source = IsActiveBasket(m_panes.GetBurnBasket(), kPaneBurnBasket) ? kSourceBurnBasket : kSourceActiveView;
    if (source == kSourceActiveView || source == kSourceActiveViewNoTree) {
        if (IsActiveBasket(m_panes.GetImageBasket(), kPaneImageBasket))
            return kSourceImageBasket;
        if (source == kSourceActiveView && IsFolderTreePane(m_panes.GetFocusedPane()))
            return kSourceFocusedFolder;
        return kSourceFileList;
    }
    return source;
}

void CBrowserEntrySources::GetEntries(int source, CDirRefTable& entries, bool selectedOnly)
{
    if (source == kSourceScope) {
        m_panes.CopyScopeEntries(entries);
        return;
    }
    if (source == kSourceComparator && m_panes.GetComparatorEntries(entries))
        return;
    source = ResolveSource(source);
    IEntryListPane* list = nullptr;
    switch (source) {
    case kSourceFileList: list = m_panes.GetFileList(); break;
    case kSourceImageBasket: list = m_panes.GetImageBasket(); break;
    case kSourceBurnBasket: list = m_panes.GetBurnBasket(); break;
    case kSourceCurrentFolder:
        if (const DirEntryRefCountPtr folder = m_panes.GetCurrentFolder(); !folder.IsNull())
            entries.Add(folder);
        return;
    case kSourceFocusedFolder: {
        const int pane = m_panes.GetFocusedPane();
        IEntryTreePane* tree = IsFolderTreePane(pane) ? m_panes.GetTree(pane) : nullptr;
        if (!tree)
            return;
        if (const DirEntryRefCountPtr item = tree->GetCurrentItem(); !item.IsNull())
            entries.Add(item);
        return;
    }
    default: return;
    }
    if (list)
        list->GetEntries(entries, selectedOnly);
}

int CBrowserEntrySources::GetSelectedCount(int source)
{
    IEntryListPane* fileList = m_panes.GetFileList();
    IEntryListPane* imageBasket = m_panes.GetImageBasket();
    switch (source) {
    case kSourceActiveView:
        if (IsActiveBasket(imageBasket, kPaneImageBasket))
            return imageBasket->GetItemCount();
        return fileList ? fileList->GetSelectedCount() : 0;
    case kSourceImageBasket: return imageBasket && imageBasket->IsVisible() ? imageBasket->GetItemCount() : 0;
    case kSourceCurrentFolder: return m_panes.GetCurrentFolder().IsNull() ? 0 : 1;
    case kSourceFileList: return fileList ? fileList->GetSelectedCount() : 0;
    default: return 0;
    }
}

DirEntryRefCountPtr CBrowserEntrySources::GetFocusedEntry(int source)
{
    const int pane = m_panes.GetFocusedPane();
    if ((pane == kPaneFolderTree && source != kSourceActiveViewNoTree) || pane == kPaneFavorites ||
        pane == kPanePrivateFolders) {
        IEntryTreePane* tree = m_panes.GetTree(pane);
        return tree ? tree->GetCurrentItem() : DirEntryRefCountPtr();
    }
    IEntryListPane* list = nullptr;
    switch (source) {
    case kSourceFileList: list = m_panes.GetFileList(); break;
    case kSourceImageBasket: list = m_panes.GetImageBasket(); break;
    case kSourceBurnBasket: list = m_panes.GetBurnBasket(); break;
    case kSourceActiveView:
    case kSourceActiveViewNoTree:
        if (IsActiveBasket(m_panes.GetImageBasket(), kPaneImageBasket))
            list = m_panes.GetImageBasket();
        else if (IsActiveBasket(m_panes.GetBurnBasket(), kPaneBurnBasket))
            list = m_panes.GetBurnBasket();
        else
            list = m_panes.GetFileList();
        break;
    default: break;
    }
    return list ? list->GetFocusedEntry() : DirEntryRefCountPtr();
}

CSelectionProperties* CBrowserEntrySources::GetSelectionProperties(bool noTree)
{
    const int pane = m_panes.GetFocusedPane();
    CSelectionProperties* properties = nullptr;
    if (IsFolderTreePane(pane)) {
        if (!noTree) {
            IEntryTreePane* tree = m_panes.GetTree(pane);
            return tree ? tree->GetSelectionProperties() : nullptr;
        }
    } else if (pane == kPaneCategories) {
        if (!noTree)
            if (IEntryTreePane* tree = m_panes.GetTree(pane))
                properties = tree->GetSelectionProperties();
    } else if (pane == kPaneImageBasket || pane == kPaneBurnBasket) {
        IEntryListPane* basket = pane == kPaneImageBasket ? m_panes.GetImageBasket() : m_panes.GetBurnBasket();
        if (basket)
            properties = basket->GetSelectionProperties();
    }
    if (properties)
        return properties;
    IEntryListPane* fileList = m_panes.GetFileList();
    return fileList ? fileList->GetSelectionProperties() : nullptr;
}

} // namespace orquil::browser
