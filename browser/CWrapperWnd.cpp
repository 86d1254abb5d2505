/*
 * Arranges the bars, sliding panes and preview around the file list. SetPanes hands over the
 * pointers, and LayoutChildren then cuts the inner rectangle down from its edges and gives the
 * list what is left. Whether a tool bar shows is read from the shared options on each layout, so
 * the show methods store the option first and lay out after. WindowProc turns size, scroll, colour
 * and menu messages into calls here and passes commands to the frame. Bar layouts go to the
 * registry in OnDestroy and come back through LoadBarStates.
 */
#include "browser/CWrapperWnd.h"

#include "browser/CAFLTOCPane.h"
#include "browser/CAdvancedFileListCtrl.h"
#include "browser/CBasePane.h"
#include "browser/CFileListToolBar.h"
#include "browser/CThumbSizeCtrl.h"
#include "browser/CViewFilterCtrl.h"
#include "browser/IBrowser.h"
#include "platform/base/Text.h"
#include "platform/gdi/CDC.h"
#include "platform/registry/Registry.h"
#include "platform/window/WindowFunctions.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/COrquilToolBar.h"
#include "ui/bars/MenuResource.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr int kWrapperFrameColor = 86;

QColor WrapperQColor(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

int WrapperBarRowHeight(QWidget* bar)
{
    return std::max(bar->sizeHint().height(), bar->minimumSizeHint().height());
}

// A negative width or height becomes 0, so a row that no longer fits, say with top 120 and bottom
// 100, gives an empty rectangle instead of an inverted one.
QRect WrapperRect(int left, int top, int width, int height)
{
    return QRect(left, top, std::max(0, width), std::max(0, height));
}

// The windows whose nearest window above them is the parent: each hears a message once, from
// the window that holds it.
void CollectChildWindows(QWidget* parent, std::vector<HWND>& out)
{
    for (QWidget* child : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        auto* window = dynamic_cast<CWindowBase*>(child);
        if (window && window->GetSafeHwnd())
            out.push_back(window->GetSafeHwnd());
        else
            CollectChildWindows(child, out);
    }
}

} // namespace

CWrapperWnd::CWrapperWnd(IBrowser* browser, LockedSharedRef<CFileListOptions> options)
    : m_pBrowser(browser), m_options(std::move(options))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CWrapperWnd::~CWrapperWnd() { DestroyHandle(); }

BOOL CWrapperWnd::Create(QWidget* parent, const RECT& rect)
{
    setObjectName(QStringLiteral("Wrapper"));
    if (!CWnd::Create({}, rect, parent, kControlId))
        return FALSE;
    show();
    return TRUE;
}

// The fallback has the type the reader returns, and it is the answer when the lock yields no
// group. The guard ends on return, so the caller gets a value and holds no lock while using it.
template <class Read>
auto CWrapperWnd::ReadOption(Read read, decltype(read(std::declval<CFileListOptions&>())) fallback)
{
    auto guard = m_options.GetGuard();
    if (CFileListOptions* group = guard.Lock())
        return read(*group);
    return fallback;
}

void CWrapperWnd::SetPanes(const Panes& panes)
{
    m_panes = panes;
    m_hScrollStandIn.Attach(m_panes.hScrollBar, m_panes.list);
    m_upperBarGuard = m_panes.upperToolBar;
    m_bottomBarGuard = m_panes.bottomToolBar;
    // The panes must be stored before this call, which takes the bars from m_panes. SaveBarStates
    // and LoadBarStates use the two guard members instead.
    WatchToolBarMenus();
}

bool CWrapperWnd::InSelectiveBrowsing()
{
    CViewFilter* scope = m_pBrowser ? m_pBrowser->GetViewFilter() : nullptr;
    return scope && (scope->GetKind() & kScopeSelectiveBrowsing) != 0;
}

bool CWrapperWnd::TOCInUse()
{
    CViewFilter* scope = m_pBrowser ? m_pBrowser->GetViewFilter() : nullptr;
    return scope && scope->GetTOCInUse() != 0;
}

RECT CWrapperWnd::GetInnerRect() const
{
    // One pixel stays free on each side for the frame that OnPaint draws: a width of 300 gives 1
    // to 299. The lower limit of 1 keeps right from falling below left in a tiny window.
    return RECT{1, 1, std::max(1, width() - 1), std::max(1, height() - 1)};
}

void CWrapperWnd::PlaceSlidingPane(CBasePane* pane, const QRect& rect)
{
    QWidget* holder = pane->parentWidget();
    // The rectangle is in the wrapper's coordinates, but the pane may sit in another parent, so
    // the corner goes through screen coordinates into that parent's.
    const QPoint topLeft = holder && holder != this ? holder->mapFromGlobal(mapToGlobal(rect.topLeft())) : rect.topLeft();
    pane->setGeometry(QRect(topLeft, rect.size()));
    pane->raise();
    pane->show();
}

void CWrapperWnd::LayoutChildren(BOOL refreshList)
{
    // A wrapper not sized yet has no room to share: laying out then would shrink the docked
    // panes to their grips for good.
    if (m_inLayout || width() <= 2 || height() <= 2)
        return;
    // Moving or resizing a pane can bring a WM_SIZE back here, and the flag ends such a nested
    // call at once.
    m_inLayout = true;
    const bool wasEnabled = updatesEnabled();
    setUpdatesEnabled(false);
    const RECT inner = GetInnerRect();
    int left = inner.left;
    int top = inner.top;
    const int right = inner.right;
    int bottom = inner.bottom;
    // Geometries are gathered first and set together, so children see one move each.
    std::vector<std::pair<QWidget*, QRect>> batch;
    batch.reserve(15);

    if (CViewFilterCtrl* filter = m_panes.filterBar) {
        const int height = filter->GetDesiredHeight();
        batch.emplace_back(filter, WrapperRect(left, top, right - left, height));
        top += height;
    }

    if (CFileListToolBar* upper = m_panes.upperToolBar) {
        if (ReadOption([](CFileListOptions& o) { return o.ShowFilelistToolbar != 0; }, true)) {
            const int height = WrapperBarRowHeight(upper) + 3;
            batch.emplace_back(upper, WrapperRect(left, top, right - left, height));
            upper->show();
            top += height;
            if (CFilterCaptionBar* caption = m_panes.filterCaptionBar; caption && m_panes.list) {
                // A kind of -1 hides the strip and is also the fallback. Kind 10 alone needs the
                // category ID as well; the others pass -1 as the parameter.
                const int kind = ReadOption([](CFileListOptions& o) { return int(o.ViewByRating); }, -1);
                if (kind == -1) {
                    caption->hide();
                } else {
                    const int parameter =
                        kind == 10 ? ReadOption([](CFileListOptions& o) { return int(o.ViewByCategoryID); }, -1) : -1;
                    std::u16string text;
                    if (m_panes.list->GetScopeDescription(kind, parameter, text)) {
                        caption->SetText(text);
                        caption->update();
                        batch.emplace_back(caption, WrapperRect(left, top, right - left, kCaptionHeight));
                        caption->show();
                        top += kCaptionHeight;
                    }
                }
            }
        } else {
            upper->hide();
            // The strip belongs under the bar: left where it was, it would lie over the list's top.
            if (CFilterCaptionBar* caption = m_panes.filterCaptionBar)
                caption->hide();
        }
    }

    COrquilToolBar* lower = m_panes.bottomToolBar;
    CBaseThumbSizeCtrl* sizeCtrl = m_panes.thumbSizeCtrl;
    if (lower && sizeCtrl) {
        if (ReadOption([](CFileListOptions& o) { return o.ShowFilelistBottomToolbar != 0; }, true)) {
            const int height = WrapperBarRowHeight(lower) + 3;
            const int style = ReadOption([](CFileListOptions& o) { return int(o.FLStyle); }, 0);
            int sizeWidth = kSizeCtrlWidth;
            // At width 0 the size control is hidden and the bar takes the whole row. This holds
            // for list styles 1 to 3 and for a narrow wrapper.
            if ((style >= 1 && style <= 3) || right - left < kSizeCtrlMinWrapperWidth)
                sizeWidth = 0;
            batch.emplace_back(lower, WrapperRect(left, bottom - height, right - left - sizeWidth, height));
            lower->show();
            batch.emplace_back(sizeCtrl, WrapperRect(std::max(left, right - sizeWidth), bottom - height, sizeWidth, height));
            sizeCtrl->setVisible(sizeWidth != 0);
            bottom -= height;
        } else {
            lower->hide();
            sizeCtrl->hide();
        }
    }

    // Holds the width of the selective browsing pane so that the TOC pane can start beside it; it
    // stays 0 when that pane is absent or hidden.
    int taken = 0;
    if (CBasePane* pane = m_panes.selectiveBrowsingPane) {
        if (InSelectiveBrowsing()) {
            QRect rect;
            bool place = true;
            if (pane->IsAutoHide()) {
                rect = WrapperRect(left, top, CBasePane::kGripWidth, bottom - top);
            } else if (right < 0) {
                place = false;
            } else {
                int width = pane->GetWidth();
                // A pane wider than the wrapper is cut, and the new width is stored in it: with
                // right at 299 and a width of 400 it becomes 299 - 14 = 285, but not less than the
                // grip.
                if (right < width) {
                    width = std::max(CBasePane::kGripWidth, right - 14);
                    pane->SetWidth(width);
                }
                // A pinned pane starts at 0, not at the inner edge. With a width of 200 it covers
                // 0 to 199, and left moves from 1 to 201.
                rect = WrapperRect(0, top, width, bottom - top);
            }
            if (place) {
                taken = rect.width();
                left += taken;
                PlaceSlidingPane(pane, rect);
            }
        } else {
            pane->hide();
        }
    }

    if (CAFLTOCPane* toc = m_panes.tocPane) {
        if (TOCInUse()) {
            QRect rect;
            if (toc->IsAutoHide()) {
                rect = WrapperRect(left, top, CBasePane::kGripWidth, bottom - top);
            } else {
                int width = toc->GetWidth();
                // The room is shared with the pane before it: right at 299, 200 taken and a wanted
                // width of 150 give 299 - 200 - 7 = 92, or the grip width if that is larger.
                if (right < taken + width) {
                    width = std::max(CBasePane::kGripWidth, right - taken - 7);
                    toc->SetWidth(width);
                }
                rect = WrapperRect(taken, top, width, bottom - top);
            }
            left += rect.width();
            PlaceSlidingPane(toc, rect);
        } else {
            toc->hide();
        }
    }

    if (QWidget* preview = m_panes.previewPane) {
        if (ReadOption([](CFileListOptions& o) { return o.FilmstripMode != 0; }, false)) {
            SIZE box{0, 0};
            if (m_panes.list)
                m_panes.list->GetThumbnailBoxSize(box);
            // The list keeps the height of one thumbnail box plus 52. With 800 to share and a box
            // 120 high, the preview gets 800 - 132 - 40 = 628 unless its minimum is larger,
            // leaving 172. In a short window the minimum wins, and the list can shrink to nothing.
            const int height = std::max(kPreviewMinHeight, (bottom - top) - (int(box.cy) + 12) - 40);
            batch.emplace_back(preview, WrapperRect(left, top, right - left, height));
            preview->show();
            top += height;
        } else {
            preview->hide();
        }
    }

    if (CAdvancedFileListCtrl* list = m_panes.list)
        batch.emplace_back(list, WrapperRect(left, top, right - left, bottom - top));

    for (auto& [widget, rect] : batch)
        widget->setGeometry(rect);
    setUpdatesEnabled(wasEnabled);

    if (QScrollBar* bar = m_panes.hScrollBar) {
        SyncHorizontalScrollBar(TRUE);
        update();
        bar->update();
    }
    // Scheduled, not painted now: a paint here, in the middle of the frame's layout, would flush
    // the whole window before its other panes are in place, and it is painted again after.
    if (sizeCtrl)
        sizeCtrl->update();
    if (refreshList && m_panes.list) {
        m_panes.list->ComputeVisibleRange(std::max(0, m_panes.list->GetFirstVisibleItem()), TRUE);
        m_panes.list->update();
    }
    m_inLayout = false;
}

void CWrapperWnd::ShowUpperToolBar(BOOL show)
{
    {
        // The inner block ends the guard before LayoutChildren runs, which takes it again for each
        // option it reads. If the group cannot be reached, nothing is stored and the layout falls
        // back to showing the bar.
        auto guard = m_options.GetGuard();
        if (CFileListOptions* group = guard.Lock())
            group->ShowFilelistToolbar = show ? 1 : 0;
    }
    LayoutChildren(FALSE);
}

void CWrapperWnd::ShowBottomToolBar(BOOL show)
{
    {
        auto guard = m_options.GetGuard();
        if (CFileListOptions* group = guard.Lock())
            group->ShowFilelistBottomToolbar = show ? 1 : 0;
    }
    LayoutChildren(FALSE);
}

void CWrapperWnd::SyncHorizontalScrollBar(BOOL force)
{
    m_hScrollStandIn.Sync(force != FALSE);
}

void CWrapperWnd::ToggleTOCPane()
{
    if (CAFLTOCPane* toc = m_panes.tocPane) {
        // The layout is not run from here; it follows when a WM_SIZE reaches WindowProc. The focus
        // goes to the frame even when there is no pane to toggle.
        toc->SetAutoHide(toc->IsAutoHide() ? 0 : 1);
        toc->update();
    }
    if (m_pBrowser)
        if (QWidget* frame = orquil::widgets::WidgetFromHandle(m_pBrowser->GetFrameWindow()))
            frame->setFocus();
}

void CWrapperWnd::ToggleSelectiveBrowsingPane()
{
    if (CBasePane* pane = m_panes.selectiveBrowsingPane) {
        pane->SetAutoHide(pane->IsAutoHide() ? 0 : 1);
        pane->update();
    }
    if (m_pBrowser)
        if (QWidget* frame = orquil::widgets::WidgetFromHandle(m_pBrowser->GetFrameWindow()))
            frame->setFocus();
}

// Puts the TOC pane directly at the right of the given rectangle. With a rectangle from 0 to 200,
// an inner right of 299 and a pane 150 wide, 299 is less than 350, so the width becomes 299 - 200
// - 7 = 92, or the grip width if larger, and is stored in the pane. Returns true only when the
// pane was placed and is pinned.
bool CWrapperWnd::PlaceTOCPaneBeside(const RECT& rect)
{
    CAFLTOCPane* toc = m_panes.tocPane;
    if (!toc || !TOCInUse())
        return false;
    int width = toc->IsAutoHide() ? CBasePane::kGripWidth : toc->GetWidth();
    const int rectWidth = rect.right - rect.left;
    const int clientRight = GetInnerRect().right;
    if (clientRight < rectWidth + width) {
        width = std::max(CBasePane::kGripWidth, clientRight - rectWidth - 7);
        toc->SetWidth(width);
    }
    toc->setGeometry(rect.right, rect.top, width, rect.bottom - rect.top);
    return !toc->IsAutoHide();
}

void CWrapperWnd::FollowSelectiveBrowsingPane()
{
    CAFLTOCPane* toc = m_panes.tocPane;
    CBasePane* pane = m_panes.selectiveBrowsingPane;
    if (!toc || !pane || !InSelectiveBrowsing() || !TOCInUse())
        return;
    QRect rect = toc->geometry();
    // QRect::right() is the last column inside, so a pane from 0 to 199 gives 199 and the TOC pane
    // moves to 200. Its top and size stay as they are.
    rect.moveLeft(pane->geometry().right() + 1);
    toc->setGeometry(rect);
}

int CWrapperWnd::GetSelectiveBrowsingWidth()
{
    CBasePane* pane = m_panes.selectiveBrowsingPane;
    if (!pane || !InSelectiveBrowsing())
        return 0;
    return pane->IsAutoHide() ? CBasePane::kGripWidth : pane->GetWidth();
}

void CWrapperWnd::EnableChildren(BOOL enable)
{
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The upper tool bar and the caption strip keep their state while the other direct
        // children are switched. Widgets deeper down follow, because Qt disables a widget's
        // descendants with it.
        if (child == m_panes.upperToolBar || child == static_cast<QWidget*>(m_panes.filterCaptionBar))
            continue;
        child->setEnabled(enable != FALSE);
    }
}

void CWrapperWnd::OnSysColorChange()
{
    // The size control stands on the bottom bar and takes that bar's colour of the new scheme.
    if (CBaseThumbSizeCtrl* sizeCtrl = m_panes.thumbSizeCtrl; sizeCtrl && m_panes.bottomToolBar) {
        sizeCtrl->SetBackgroundColor(m_panes.bottomToolBar->GetBarSchemeColor());
        sizeCtrl->update();
    }
    // Then on to the windows the wrapper holds (a closing one is looked up again as it is sent).
    std::vector<HWND> children;
    CollectChildWindows(this, children);
    for (HWND hwnd : children)
        if (orquil::window::GetWindowObject(hwnd))
            SendMessageW(hwnd, WM_SYSCOLORCHANGE, 0, 0);
    update();
}

void CWrapperWnd::OnPaint(CDC* dc)
{
    SyncHorizontalScrollBar(FALSE);
    QPainter* painter = dc->GetPainter();
    if (!painter)
        return;
    const QColor frame = WrapperQColor(GetSchemeColor(kWrapperFrameColor));
    painter->fillRect(rect(), palette().window());
    painter->setPen(frame);
    // With a one-pixel pen, drawRect puts the right and bottom lines one pixel beyond the size it
    // gets. Reducing a width of 300 by 1 keeps the right line on column 299, inside the window.
    painter->drawRect(rect().adjusted(0, 0, -1, -1));
}

bool CWrapperWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu && watched &&
        (watched == m_panes.upperToolBar || watched == m_panes.bottomToolBar)) {
        // The wrapper's menu, in place of the one the bar would show of all the frame's bars.
        const QPoint point = static_cast<QContextMenuEvent*>(event)->globalPos();
        // The position travels as two 16-bit halves. WindowProc reads them back as signed, so on a
        // screen left of the main one an x of -20 goes as 0xFFEC and returns as -20.
        SendMessageW(GetSafeHwnd(), ToolBarMenuMessage(), 0,
                     MAKELPARAM(static_cast<WORD>(point.x()), static_cast<WORD>(point.y())));
        return true;
    }
    return CWnd::eventFilter(watched, event);
}

LRESULT CWrapperWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_WRAPPER_SHOW_UPPER_BAR: ShowUpperToolBar(wParam != 0 ? TRUE : FALSE); return 0;
    case WM_WRAPPER_SYNC_HSCROLL: SyncHorizontalScrollBar(wParam != 0 ? TRUE : FALSE); return 0;
    case WM_HSCROLL: m_hScrollStandIn.Scroll(LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam))); return 0;
    case WM_SYSCOLORCHANGE: OnSysColorChange(); return 0;
    // A resize and a size message sent by a pane that was pinned or resized both lay out again.
    case WM_SIZE: LayoutChildren(FALSE); return 0;
    case WM_COMMAND:
        // The wrapper handles no command itself: the frame does.
        if (m_pBrowser && m_pBrowser->GetFrameWindow())
            return SendMessageW(m_pBrowser->GetFrameWindow(), message, wParam, lParam);
        return 0;
    default:
        // The message number is only known at run time, so it cannot be a case label.
        if (message == ToolBarMenuMessage()) {
            ShowToolBarMenu(QPoint(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

// Tool-bar context menu ------------------------------------------------------------------------

UINT CWrapperWnd::ToolBarMenuMessage()
{
    // Windows gives the same number for the same string throughout a session, so it is asked for
    // once and kept.
    static const UINT message = RegisterWindowMessageW(u"BCGTOOLBAR_POPUPMENU");
    return message;
}

void CWrapperWnd::WatchToolBarMenus()
{
    for (QWidget* bar : {static_cast<QWidget*>(m_panes.upperToolBar), static_cast<QWidget*>(m_panes.bottomToolBar)}) {
        if (bar) {
            bar->removeEventFilter(this);
            bar->installEventFilter(this);
        }
    }
}

std::unique_ptr<QMenu> CWrapperWnd::MakeToolBarMenu()
{
    std::unique_ptr<QMenu> menu;
    // The resource menu is gone when this block ends, so new actions are made from the item texts
    // instead of moving the old ones. Without the resource or its first popup the result is null.
    if (std::unique_ptr<QMenu> resource = orquil::ui::LoadMenuResource(kBarsMenuResource)) {
        const QList<QAction*> popups = resource->actions();
        if (!popups.isEmpty() && popups.front()->menu()) {
            menu = std::make_unique<QMenu>();
            for (QAction* item : popups.front()->menu()->actions()) {
                const int command = item->property("commandId").toInt();
                QWidget* bar = nullptr;
                bool shown = false;
                if (command == kUpperBarCommand && m_panes.upperToolBar) {
                    bar = m_panes.upperToolBar;
                    shown = ReadOption([](CFileListOptions& o) { return o.ShowFilelistToolbar != 0; }, true);
                } else if (command == kBottomBarCommand && m_panes.bottomToolBar) {
                    bar = m_panes.bottomToolBar;
                    shown = ReadOption([](CFileListOptions& o) { return o.ShowFilelistBottomToolbar != 0; }, true);
                }
                if (!bar)
                    continue;
                QAction* toggle = menu->addAction(item->text());
                toggle->setProperty("commandId", command);
                toggle->setCheckable(true);
                toggle->setChecked(shown);
                // Through the wrapper, so the option is stored and the list gets the room.
                QObject::connect(toggle, &QAction::triggered, this, [this, command](bool checked) {
                    if (command == kUpperBarCommand)
                        ShowUpperToolBar(checked ? TRUE : FALSE);
                    else
                        ShowBottomToolBar(checked ? TRUE : FALSE);
                });
            }
        }
    }
    return menu;
}

void CWrapperWnd::ShowToolBarMenu(const QPoint& globalPoint)
{
    if (COrquilToolBar::IsCustomizing()) {
        QApplication::beep();
        return;
    }
    std::unique_ptr<QMenu> menu = MakeToolBarMenu();
    if (menu && !menu->isEmpty())
        menu->exec(globalPoint);
}

// Bar layouts ----------------------------------------------------------------------------------

namespace {

// Limits what LoadBarLayout reads: 512 items of 4 bytes are 2048 bytes, and a longer value is
// refused as a whole.
constexpr DWORD kWrapperMostBarItems = 512;

/// A stored item is a separator (0), a button's command (1-65535) or a menu button (-1).
bool WrapperBarItemValid(std::int32_t item)
{
    return item == 0 || item == -1 || (item > 0 && item <= 0xFFFF);
}

} // namespace

std::u16string CWrapperWnd::BarStateKey(const std::u16string& section, int id)
{
    // A section "Bars" with id 5 gives "Bars\FileListToolBar-5", so bars with different ids have
    // separate keys.
    return section + u"\\FileListToolBar-" + orquil::text::Utf8ToUtf16(std::to_string(id));
}

bool CWrapperWnd::SaveBarLayout(QToolBar* bar, int id, const std::u16string& section)
{
    if (!bar)
        return false;
    std::vector<BYTE> bytes;
    for (QAction* action : bar->actions()) {
        const std::int32_t item = action->isSeparator() ? 0 : action->property("commandId").toInt();
        // Each item is written as four bytes, lowest first, the order in which LoadBarLayout puts
        // them together. Command 1993 is 0x07C9 and becomes C9 07 00 00; -1 becomes FF four times.
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<BYTE>((static_cast<std::uint32_t>(item) >> shift) & 0xFF));
    }
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, BarStateKey(section, id).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG result = RegSetValueExW(key, u"Buttons", 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

bool CWrapperWnd::LoadBarLayout(QToolBar* bar, int id, const std::u16string& section)
{
    if (!bar)
        return false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, BarStateKey(section, id).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD size = 0;
    std::vector<BYTE> bytes;
    // This first query asks for the type and size alone. The type, whole items and the limit are
    // checked before the buffer is sized.
    bool readable = RegQueryValueExW(key, u"Buttons", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
                    type == REG_BINARY && size % 4 == 0 && size / 4 <= kWrapperMostBarItems;
    if (readable) {
        bytes.resize(size);
        // The value can change between the two queries, so the type and the size are compared
        // again.
        readable = RegQueryValueExW(key, u"Buttons", nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS &&
                   type == REG_BINARY && bytes.size() == size;
    }
    RegCloseKey(key);
    if (!readable)
        return false;
    std::vector<std::int32_t> items;
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0xFF
        // shifted by 24 would not fit.
        const std::uint32_t raw = std::uint32_t(bytes[i]) | std::uint32_t(bytes[i + 1]) << 8 |
                                  std::uint32_t(bytes[i + 2]) << 16 | std::uint32_t(bytes[i + 3]) << 24;
        const auto item = static_cast<std::int32_t>(raw);
        // A damaged layout is not half applied: the bar keeps what it has.
        if (!WrapperBarItemValid(item))
            return false;
        items.push_back(item);
    }
    // The bar's own buttons in the stored order; commands it no longer has are skipped, and
    // buttons the layout leaves out are taken off the bar.
    QList<QAction*> available = bar->actions();
    QList<QAction*> ordered;
    for (std::int32_t item : items) {
        if (item == 0) {
            // Separators carry no command to match by, so each stored one gets a new action owned
            // by the bar; the old ones are deleted below.
            auto* separator = new QAction(bar);
            separator->setSeparator(true);
            ordered.push_back(separator);
            continue;
        }
        for (qsizetype i = 0; i < available.size(); ++i) {
            QAction* action = available[i];
            if (!action->isSeparator() && action->property("commandId").toInt() == item) {
                ordered.push_back(action);
                // A matched button leaves the list, so a command stored twice cannot put the same
                // action on the bar twice. What remains at the end is what the layout did not use.
                available.removeAt(i);
                break;
            }
        }
    }
    for (QAction* action : bar->actions())
        bar->removeAction(action);
    // Old separators owned by the bar would pile up with each load, so they are deleted, once
    // control is back in the event loop. Buttons left out are not deleted.
    for (QAction* action : available)
        if (action->isSeparator() && action->parent() == bar)
            action->deleteLater();
    bar->addActions(ordered);
    if (auto* kitBar = dynamic_cast<COrquilToolBar*>(bar))
        kitBar->OnStateLoaded();
    return true;
}

void CWrapperWnd::LoadBarStates()
{
    LoadBarLayout(m_upperBarGuard.data(), kUpperBarId, m_barStateSection);
    LoadBarLayout(m_bottomBarGuard.data(), kBottomBarId, m_barStateSection);
    // One layout serves both bars, since a changed set of buttons can change the height of a row.
    // A failed load is ignored here, and the other bar is still loaded.
    LayoutChildren(FALSE);
}

void CWrapperWnd::SaveBarStates()
{
    // SaveBarLayout returns at once for a null bar, so one that is missing does not stop the other
    // from being saved.
    SaveBarLayout(m_upperBarGuard.data(), kUpperBarId, m_barStateSection);
    SaveBarLayout(m_bottomBarGuard.data(), kBottomBarId, m_barStateSection);
}

void CWrapperWnd::OnDestroy()
{
    SaveBarStates();
}
