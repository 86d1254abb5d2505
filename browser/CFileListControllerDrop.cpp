// Drags out of the browser's file list and the reorder by hand inside it.

#include "browser/CFileListController.h"
#include "browser/DirEntriesDataObject.h"
#include "browser/FileDropBroadcast.h"
#include "browser/FileListDropData.h"
#include "browser/IBrowser.h"
#include "browser/CViewFilter.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/Text.h"
#include "ui/CGroupingListCtrl.h"

#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

CFileListController::DragLoopRunner& DragRunner()
{
    static CFileListController::DragLoopRunner runner;
    return runner;
}

} // namespace

FileDropBroadcast ComputeFileDropBroadcast(DROPEFFECT effect, const CDirRefTable& changed, const CDirRefTable& sources,
                                           const CDirRefTable& added, const CDirRefTable& replaced)
{
    FileDropBroadcast out;
    if (effect != DROPEFFECT_COPY && effect != DROPEFFECT_MOVE)
        return out;
    out.any = true;
    out.replaced = replaced;
    out.added = added;
    out.changed = changed;
    if (effect == DROPEFFECT_MOVE) {
        for (int i = 0; i < sources.GetCount(); ++i) {
            DirEntryRefCountPtr source = sources.GetAt(i);
            if (!source)
                continue;
            std::error_code ec;
            const std::filesystem::path path(orquil::text::Utf16ToUtf8(source->GetPath()));
            if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
                out.deleted.Add(source);
        }
    }
    return out;
}

void CFileListController::SetDragLoopRunner(DragLoopRunner runner) { DragRunner() = std::move(runner); }

void CFileListController::BeginDrag()
{
    if (m_bOwnDrag)
        return;
    m_bOwnDrag = TRUE;
    m_nDropRow = -1;
    m_nDropRowShown = -1;
    struct ClearOwnDrag {
        BOOL& flag;
        ~ClearOwnDrag() { flag = FALSE; }
    } clear{m_bOwnDrag};

    CDirRefTable selected;
    if (GetSelectedEntries(selected) == 0 || selected.GetCount() == 0)
        return;
    if (IBrowser* frame = GetBrowser())
        frame->NotifyDragStart();
    auto* data = new DirEntriesDataObject;
    if (!data->SetDirEntries(selected)) {
        delete data;
        return;
    }
    QWidget* list = GetListWidget();
    if (!list && GetGroupingList())
        list = GetGroupingList();
    if (CViewFilter* scope = GetScope(); scope && scope->GetOrderFlag() != 0)
        data->SetSourceWindow(list);

    m_bInDragLoop = TRUE;
    if (DragRunner()) {
        DragRunner()(*data, data->GetAllowedEffects());
        delete data;
    } else {
        // QDrag owns the data from here on.
        auto* drag = new QDrag(list);
        drag->setMimeData(data);
        drag->exec(DropEffectsToActions(data->GetAllowedEffects()));
        drag->deleteLater();
    }
    m_bInDragLoop = FALSE;

    CGroupingListCtrl* grouped = GetGroupingList();
    IBrowser* frame = GetBrowser();
    if (m_nDropRow != -1 && frame && frame->CanReorderItems() && grouped)
        MoveSelectedItemsTo(std::min(grouped->GetRowCount(), m_nDropRow + (m_bDropAfter ? 1 : 0)));
}

DROPEFFECT CFileListController::OnDragOverData(QWidget* window, const QMimeData* data, DWORD keyState, POINT point)
{
    (void)data;
    DROPEFFECT effect = CMyDropTargetHandler::OnDragOver(window, keyState, point);
    IBrowser* frame = GetBrowser();
    CGroupingListCtrl* grouped = GetGroupingList();
    const bool canReorder = frame && frame->CanReorderItems();
    if (m_bOwnDrag && effect == DROPEFFECT_NONE && canReorder && grouped) {
        const int threshold = grouped->GetViewMode() == 1 ? 15 : 25;
        if (std::abs(point.x - m_ptDragStart.x) < threshold && std::abs(point.y - m_ptDragStart.y) < threshold) {
            // Too near the start: no line.
            m_nDropRow = -1;
        } else {
            m_bDropAfter = 0;
            POINT hit = point;
            int row = -1, type = 0, part = 0;
            grouped->HitTest(hit, &row, &type, &part, 0);
            if (row < 0 || type != GLC_ITEM) {
                int nearest = -1;
                grouped->GetLastItemOfLineAt(point, &nearest);
                if ((nearest < 0 || nearest >= grouped->GetRowCount()) && grouped->GetRowCount() > 0)
                    nearest = grouped->GetRowCount() - 1;
                m_nDropRow = nearest;
                if (nearest >= 0)
                    m_bDropAfter = 1;
            } else {
                m_nDropRow = row;
                RECT rect{};
                grouped->GetItemRect(row, &rect, TRUE);
                const int mode = grouped->GetViewMode();
                if (mode == 1 || mode == 4)
                    m_bDropAfter = point.y > (rect.top + rect.bottom) / 2 ? 1 : 0;
                else
                    m_bDropAfter = point.x > (rect.left + rect.right) / 2 ? 1 : 0;
            }
            effect = DROPEFFECT_MOVE;
        }
    } else {
        m_nDropRow = -1;
    }
    if (canReorder && (m_nDropRowShown != m_nDropRow || m_bDropAfterShown != m_bDropAfter)) {
        DrawInsertionLine(m_nDropRowShown, true);
        DrawInsertionLine(m_nDropRow, false);
        m_nDropRowShown = m_nDropRow;
        m_bDropAfterShown = m_bDropAfter;
    }
    return m_nDropRow != -1 ? DROPEFFECT_MOVE : effect;
}

void CFileListController::OnDragLeave(QWidget* window)
{
    CMyDropTargetHandler::OnDragLeave(window);
    DrawInsertionLine(m_nDropRowShown, true);
    m_nDropRow = -1;
    m_nDropRowShown = -1;
}

void CFileListController::DrawInsertionLine(int row, bool erase)
{
    if (row < 0)
        return;
    if (CGroupingListCtrl* grouped = GetGroupingList())
        grouped->DrawInsertionBar(row, erase ? TRUE : FALSE, (erase ? m_bDropAfterShown : m_bDropAfter) ? TRUE : FALSE);
}

void CFileListController::MoveSelectedItemsTo(int insertIndex)
{
    CGroupingListCtrl* grouped = GetGroupingList();
    if (!grouped || grouped->GetSelectedCount() == 0)
        return;
    SaveSelection();
    std::vector<int> items;
    for (int row = grouped->GetNextSelectedItem(-1); row >= 0; row = grouped->GetNextSelectedItem(row)) {
        const Item_Tag& tag = grouped->GetRow(row);
        if (tag.type == GLC_ITEM)
            items.push_back(tag.itemIndex);
    }
    std::sort(items.begin(), items.end());
    // Every item moved keeps the order as it is (and an emptied group would go).
    if (static_cast<int>(items.size()) >= m_groups.GetGroupEntryCount(0, true)) {
        if (IBrowser* frame = GetBrowser())
            frame->UseManualSortOrder();
        return;
    }
    CDirRefTable moved;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        moved.Add(m_groups.GetEntry(0, *it));
        m_groups.RemoveEntry(0, *it);
        if (*it < insertIndex)
            --insertIndex;
    }
    insertIndex = std::clamp(insertIndex, 0, m_groups.GetGroupEntryCount(0, true));
    for (int i = moved.GetCount() - 1; i >= 0; --i)
        m_groups.InsertEntry(0, insertIndex++, moved.GetAt(i));
    if (IBrowser* frame = GetBrowser())
        frame->UseManualSortOrder();
    Refill();
    ListLoadRows();
}

void CFileListController::HitTestTarget(DirEntryRefCountPtr& target, const POINT* point, int highlight, int kind)
{
    (void)highlight;
    target = DirEntryRefCountPtr();
    CGroupingListCtrl* grouped = GetGroupingList();
    if (!point || !grouped)
        return;
    POINT hit = *point;
    int row = -1, type = 0, part = 0;
    grouped->HitTest(hit, &row, &type, &part, 0);
    DirEntryRefCountPtr under;
    if (row >= 0 && type == GLC_ITEM)
        under = EntryOfRow(row);
    if (kind >= 1 && kind <= 3) {
        target = under;
        return;
    }
    if (under && under->IsFolder(1, false, true)) {
        target = under;
        return;
    }
    DirEntryRefCountPtr folder;
    if (IBrowser* frame = GetBrowser(); frame && frame->GetSingleScopeFolder(folder))
        target = folder;
}

bool CFileListController::OnDropData(QWidget* window, const QMimeData* data, DROPEFFECT effect, POINT point)
{
    (void)window;
    (void)effect;
    DrawInsertionLine(m_nDropRowShown, true);
    m_nDropRowShown = -1;
    if (m_bOwnDrag && m_nDropRow != -1)
        return true;
    FileListDropData parsed;
    if (!data || !ParseFileListDrop(*data, parsed))
        return false;
    const int kind = parsed.rating >= 0 ? 2 : parsed.label >= 0 ? 3 : (!parsed.categories.empty() || !parsed.keywords.empty()) ? 1 : 0;
    if (kind != 2)
        return false; // categories, keywords, labels and files are not taken here yet
    DirEntryRefCountPtr target;
    HitTestTarget(target, &point, -1, kind);
    if (!target)
        return false;
    CDirRefTable selected;
    GetSelectedEntries(selected);
    bool targetSelected = false;
    for (int i = 0; i < selected.GetCount() && !targetSelected; ++i)
        targetSelected = selected.GetAt(i) && selected.GetAt(i)->IsSameEntry(target);
    CDirRefTable entries;
    if (targetSelected)
        entries = selected;
    else
        entries.Add(target);
    ApplyRatingToEntries(parsed.rating, entries);
    return true;
}

namespace {

DWORD DropKeyState(const QDropEvent* event)
{
    DWORD keys = 0;
    if (event->modifiers() & Qt::ControlModifier)
        keys |= MK_CONTROL;
    if (event->modifiers() & Qt::ShiftModifier)
        keys |= MK_SHIFT;
    if (event->buttons() & Qt::LeftButton)
        keys |= MK_LBUTTON;
    if (event->buttons() & Qt::RightButton)
        keys |= MK_RBUTTON;
    return keys;
}

void AnswerDragMove(CFileListController* controller, QWidget* list, QDragMoveEvent* event)
{
    const QPoint p = event->position().toPoint();
    const DROPEFFECT effect = controller->OnDragOverData(list, event->mimeData(), DropKeyState(event), POINT{p.x(), p.y()});
    if (effect == DROPEFFECT_NONE) {
        event->ignore();
        return;
    }
    event->setDropAction(DropEffectToAction(effect));
    event->accept();
}

} // namespace

void CAdvancedFileListCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    auto* controller = dynamic_cast<CFileListController*>(m_pController);
    if (!controller) {
        event->ignore();
        return;
    }
    // Accept the enter so that moves arrive; each move answers for itself.
    event->acceptProposedAction();
    AnswerDragMove(controller, this, event);
    event->accept();
}

void CAdvancedFileListCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    if (auto* controller = dynamic_cast<CFileListController*>(m_pController))
        AnswerDragMove(controller, this, event);
    else
        event->ignore();
}

void CAdvancedFileListCtrl::dragLeaveEvent(QDragLeaveEvent* event)
{
    if (auto* controller = dynamic_cast<CFileListController*>(m_pController))
        controller->OnDragLeave(this);
    event->accept();
}

void CAdvancedFileListCtrl::dropEvent(QDropEvent* event)
{
    auto* controller = dynamic_cast<CFileListController*>(m_pController);
    if (!controller) {
        event->ignore();
        return;
    }
    const QPoint p = event->position().toPoint();
    if (controller->OnDropData(this, event->mimeData(), DropActionToEffect(event->dropAction()), POINT{p.x(), p.y()}))
        event->acceptProposedAction();
    else
        event->ignore();
}
