/*
 * Decides what a drag over the folder tree may do and passes accepted drops to the tree, with one
 * handler for local files and one for online items. OnDragEnter decodes the dragged data into
 * m_items; the later calls ignore their data argument and work from that list, so it has to come
 * first. Both handlers check the items again at the drop and then clear the drop highlight.
 */
#include "online/filelist/bars/OnlineFolderDrops.h"

#include "filemodel/CDirEntry.h"
#include "online/filelist/bars/COnlineFolderTreeCtrl.h"
#include "online/model/OnlineDragFormat.h"

#include <QMimeData>
#include <QUrl>

namespace online_folder_tree {

// ---- local files ----

DROPEFFECT LocalItemsDropHandler::OnDragEnter(const QMimeData& data, DWORD keyState, POINT point)
{
    m_items = DecodeDragItems(data, OnlineDropFormat::LocalFiles);
    if (m_items.empty())
        return DROPEFFECT_NONE;
    return OnDragOver(data, keyState, point);
}

// Judges the set as a whole: the facts of each item are gathered first, then CanUploadLocalItems
// gives one answer for all of them.
bool LocalItemsDropHandler::Acceptable() const
{
    std::vector<LocalDropItem> facts;
    const OnlineDragItemResolver& resolver = m_tree->GetResolver();
    const auto accepts = [this](const DirEntryRefCountPtr& entry) { return m_tree->AcceptsUpload(entry); };
    for (const OnlineDragItem& item : m_items) {
        DirEntryRefCountPtr entry = resolver.GetEntry(item);
        LocalDropItem fact = UploadFactsOf(entry, accepts);
        // A filter of the tree's own may refuse a folder too.
        fact.RefusedFolder = fact.RefusedFolder || (fact.IsFolder && !m_tree->AcceptsUpload(entry));
        facts.push_back(fact);
    }
    return CanUploadLocalItems(facts);
}

DROPEFFECT LocalItemsDropHandler::OnDragOver(const QMimeData&, DWORD, POINT point)
{
    if (!Acceptable())
        return DROPEFFECT_NONE;
    HTREEITEM item = m_tree->HitTest(point);
    if (!item)
        return DROPEFFECT_NONE;
    // Drag-over comes with every mouse move, so the highlight is set only when the item under the
    // pointer changes.
    if (m_tree->GetDropHilightItem() != item)
        m_tree->SelectDropTarget(item);
    return DROPEFFECT_COPY;
}

bool LocalItemsDropHandler::OnDrop(const QMimeData&, DROPEFFECT, POINT point)
{
    bool handled = false;
    HTREEITEM item = m_tree->HitTest(point);
    // A set the drag-over refused is not taken either when a drop comes regardless.
    if (item && !m_items.empty() && Acceptable())
        handled = m_tree->DropItemsOnItem(m_items, item);
    EndDrag();
    return handled;
}

void LocalItemsDropHandler::EndDrag()
{
    // The tree's GetTargetItem prefers the highlighted item to the selected one, so a highlight
    // left behind would steer later folder commands to the wrong folder.
    if (m_tree)
        m_tree->SelectDropTarget(nullptr);
}

// ---- online items ----

bool OnlineItemsDropHandler::MayDropOn(const std::u16string& targetPath) const
{
    // One unsuitable item refuses the whole set, and an empty set or target path is refused
    // outright.
    if (m_items.empty() || targetPath.empty())
        return false;
    const OnlineDragItemResolver& resolver = m_tree->GetResolver();
    for (const OnlineDragItem& item : m_items) {
        DirEntryRefCountPtr entry = resolver.GetEntry(item);
        if (entry.IsNull())
            return false;
        const bool folder = entry->IsFolder(0);
        // The rule takes a folder's own path and, for a file, the folder that holds it.
        std::u16string source = entry->GetPath();
        // For a file, GetParentOnlinePath replaces source with the holding folder: /a/b/x.jpg is
        // checked as /a/b, while a folder /a/b is checked as itself.
        if (!folder && !GetParentOnlinePath(entry->GetPath(), source))
            return false;
        if (!IsValidOnlineDropTarget(source, folder, targetPath))
            return false;
    }
    return true;
}

DROPEFFECT OnlineItemsDropHandler::OnDragEnter(const QMimeData& data, DWORD keyState, POINT point)
{
    m_items = DecodeDragItems(data, OnlineDropFormat::OnlineItems);
    if (m_items.empty())
        return DROPEFFECT_NONE;
    return OnDragOver(data, keyState, point);
}

DROPEFFECT OnlineItemsDropHandler::OnDragOver(const QMimeData&, DWORD, POINT point)
{
    HTREEITEM item = m_tree->HitTest(point);
    IOnlineFolderNode* node = item ? m_tree->GetItemNode(item) : nullptr;
    // Empty space, an item without a node and a forbidden target all end here, and the highlight
    // goes so that no folder looks ready to take the drop.
    if (!node || !MayDropOn(node->GetPath())) {
        m_tree->SelectDropTarget(nullptr);
        return DROPEFFECT_NONE;
    }
    if (m_tree->GetDropHilightItem() != item)
        m_tree->SelectDropTarget(item);
    return DROPEFFECT_MOVE;
}

bool OnlineItemsDropHandler::OnDrop(const QMimeData&, DROPEFFECT effect, POINT point)
{
    bool handled = false;
    HTREEITEM item = m_tree->HitTest(point);
    IOnlineFolderNode* node = item ? m_tree->GetItemNode(item) : nullptr;
    if (node && MayDropOn(node->GetPath())) {
        // The effect is tested as a bit mask, so a value with several bits set still moves when
        // the move bit is among them.
        if (effect & DROPEFFECT_MOVE)
            m_tree->MoveItemsOnItem(m_items, item);
        else
            m_tree->DropItemsOnItem(m_items, item);
        handled = true;
    }
    EndDrag();
    return handled;
}

void OnlineItemsDropHandler::EndDrag()
{
    if (m_tree)
        m_tree->SelectDropTarget(nullptr);
}

} // namespace online_folder_tree
