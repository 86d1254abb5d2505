/*
 * Runs a pane of groups that stack vertically and hold buttons, owner-drawn items and hosted
 * widgets. One tree holds them: an empty root, the groups below it and the items below the groups,
 * addressed by id. WindowProc turns messages into changes of the hover, pressed, focus and scroll
 * fields, Refresh asks for a repaint, and OnPaint lays the groups out from top to bottom. Changes
 * to the content need UpdateScrollRange afterwards, because the scroll offset is bounded by the
 * total height. LockRedraw holds Refresh back during bulk changes.
 */
#include "ui/taskpane/CTaskWnd.h"

#include "core/ui/BitmapFunctions.h"
#include "core/ui/CDpiScale.h"
#include "platform/gdi/GdiPaint.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/CAlphaBitmap.h"
#include "ui/taskpane/CMemDC2.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTaskVkTab = 0x09;
constexpr int kTaskVkReturn = 0x0D;
// System colours the pane's defaults are made of.
constexpr int kTaskColorBackground = 1;
constexpr int kTaskColorGradientActiveCaption = 27;
constexpr int kTaskColorGradientInactiveCaption = 28;
// Window metrics at 96 DPI: caption and menu bar heights.
constexpr int kTaskCaptionHeight = 23;
constexpr int kTaskMenuHeight = 20;

// 0 means the real screen DPI; a positive value takes over at the next LoadIcons.
int g_taskIconDpi = 0;

/// Per channel round(a x w + b x (1 - w)), at most 255.
COLORREF TaskBlend(COLORREF a, COLORREF b, double w)
{
    // The weight belongs to the first colour: with w = 0.7, channels 100 and 200 give 70 + 60 =
    // 130.
    auto mix = [w](int x, int y) { return std::min(255, static_cast<int>(std::lround(x * w + y * (1.0 - w)))); };
    return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

int TaskMulDiv(int a, int b, int c)
{
    // Goes through double, so the product cannot overflow, and lround takes halves away from zero:
    // 20 x 9 / 8 = 22.5 gives 23.
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

POINT TaskPoint(LPARAM lParam)
{
    // The halves are cast to a signed type so that positions left of or above the pane stay
    // negative: 0xFFFF becomes -1, not 65535.
    return POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
}

} // namespace

void CTaskWnd::SetIconDpiForTest(int dpi)
{
    g_taskIconDpi = dpi;
}

CTaskWnd::CTaskWnd()
    : m_tree(kIndexBuckets, true), m_headerHeight(GetDpiScale().ScaleY(kTaskCaptionHeight))
{
    // The root carries no object and must exist before the first AddGroup, which inserts under it.
    // Lookups such as GetGroup screen out its id.
    m_tree.Insert(nullptr, 0, 0);
    const COLORREF background = GetSysColor(kTaskColorBackground);
    m_background.gradient = 1;
    m_background.top = LightenColor(background, 0.5);
    m_background.bottom = LightenColor(background, 0.25);
    m_background.noFrame = 0;

    TaskPaneStyle& n = m_normalStyle;
    n.splitHeader = 1;
    n.headerColorA = RGB(255, 255, 255);
    n.headerColorB = LightenColor(GetSysColor(kTaskColorGradientActiveCaption), 0.25);
    n.bodyColor = LightenColor(background, 0.75);
    n.itemText = n.headerText = TaskBlend(GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_WINDOWTEXT), 0.7);
    n.itemHotText = n.headerHotText = GetSysColor(COLOR_HIGHLIGHT);
    n.disabledText = GetSysColor(COLOR_GRAYTEXT);
    n.alternateIcons = 0;

    TaskPaneStyle& s = m_specialStyle;
    // Copied before LoadIcons runs. Copying later would put the same icon handles into both
    // styles, and DestroyIcons would delete them twice.
    s = n;
    s.splitHeader = 0;
    const COLORREF inactive = LightenColor(GetSysColor(kTaskColorGradientInactiveCaption), 0.25);
    s.headerColorA = TaskBlend(background, inactive, 0.5);
    s.headerColorB = TaskBlend(background, inactive, 0.75);
    s.headerText = RGB(255, 255, 255);
    s.headerHotText = GetSysColor(COLOR_HIGHLIGHT);
    s.bodyColor = LightenColor(background, 0.9);
    LoadIcons();

    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the widget before a paint; OnPaint covers the background itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_vScroll = new QScrollBar(Qt::Vertical, this);
    m_vScroll->hide();
    m_vScroll->setFocusPolicy(Qt::NoFocus);
    // actionTriggered arrives before the bar's value changes, although sliderPosition is already
    // updated. OnVScroll therefore works from m_scrollOffset and writes the resulting value to the
    // bar itself.
    QObject::connect(m_vScroll, &QScrollBar::actionTriggered, this, [this](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: OnVScroll(SB_LINEDOWN, 0); break;
        case QAbstractSlider::SliderSingleStepSub: OnVScroll(SB_LINEUP, 0); break;
        case QAbstractSlider::SliderPageStepAdd: OnVScroll(SB_PAGEDOWN, 0); break;
        case QAbstractSlider::SliderPageStepSub: OnVScroll(SB_PAGEUP, 0); break;
        case QAbstractSlider::SliderMove: OnVScroll(SB_THUMBTRACK, m_vScroll->sliderPosition()); break;
        default: break;
        }
    });
}

CTaskWnd::~CTaskWnd()
{
    // Hosted windows belong to their owners: hand them back before the pane's children are deleted.
    for (int g = GetFirstGroup(); g; g = m_tree.GetNextSibling(g)) {
        for (int i = m_tree.GetFirstChild(g); i; i = m_tree.GetNextSibling(i)) {
            if (QWidget* hosted = GetItemWindow(i)) {
                hosted->hide();
                hosted->setParent(nullptr);
            }
        }
    }
    // m_vScroll is still alive here, which RemoveAll needs to update its range. Qt deletes it
    // later as a child widget.
    RemoveAll();
    DestroyHandle();
    DestroyIcons();
}

BOOL CTaskWnd::Create(QWidget* parent)
{
    setWindowTitle(QStringLiteral("!"));
    const BOOL ok = CWnd::Create(u"", RECT{}, parent, kControlId);
    show();
    return ok;
}

void CTaskWnd::LoadIcons()
{
    // The old handles go first, so a reload does not leak them. Both styles then get 16 x 16 icons
    // whose resource ids depend on DPI and alternateIcons: a plain style takes 3601 and 3600 at 96
    // DPI, but 7052 and 7051 from 144 DPI on. m_iconIds records expanded then collapsed, the
    // normal style at 0 and 1, the special one at 2 and 3.
    DestroyIcons();
    const int dpi = g_taskIconDpi > 0 ? g_taskIconDpi : GetScreenDpiX();
    const bool high = dpi >= 144;
    HINSTANCE module = orquil::lang::GetResourceHandle();
    TaskPaneStyle* styles[2] = {&m_normalStyle, &m_specialStyle};
    for (int i = 0; i < 2; ++i) {
        TaskPaneStyle& style = *styles[i];
        int expanded = high ? 7052 : 3601;
        int collapsed = high ? 7051 : 3600;
        if (style.alternateIcons) {
            expanded = high ? 7063 : 7061;
            collapsed = high ? 7062 : 7060;
        }
        CAlphaBitmap loader;
        style.expandedIcon = loader.LoadIconResource(module, static_cast<UINT>(expanded), 16, 16, FALSE);
        style.collapsedIcon = loader.LoadIconResource(module, static_cast<UINT>(collapsed), 16, 16, FALSE);
        m_iconIds[2 * i] = expanded;
        m_iconIds[2 * i + 1] = collapsed;
    }
}

void CTaskWnd::DestroyIcons()
{
    for (TaskPaneStyle* style : {&m_normalStyle, &m_specialStyle}) {
        if (style->expandedIcon)
            DeleteObject(style->expandedIcon);
        if (style->collapsedIcon)
            DeleteObject(style->collapsedIcon);
        style->expandedIcon = style->collapsedIcon = nullptr;
    }
}

void CTaskWnd::SetColors(const TaskPaneBackground& background, const TaskPaneStyle& normal,
                         const TaskPaneStyle& special)
{
    m_background = background;
    // The handles in the given style are not adopted: the pane would lose track of its own icons,
    // and DestroyIcons would later delete ones that belong to the caller. LoadIcons runs
    // afterwards because alternateIcons may have changed.
    auto take = [](TaskPaneStyle& mine, const TaskPaneStyle& given) {
        HBITMAP expanded = mine.expandedIcon;
        HBITMAP collapsed = mine.collapsedIcon;
        mine = given;
        mine.expandedIcon = expanded;
        mine.collapsedIcon = collapsed;
    };
    take(m_normalStyle, normal);
    take(m_specialStyle, special);
    LoadIcons();
    Refresh();
}

int CTaskWnd::GetClientWidth() const
{
    // The pane's own bar takes width only while it shows, so this answer changes when
    // PresentScrollBar toggles it.
    return width() - (m_vScroll && m_vScroll->isVisible() ? m_vScroll->width() : 0);
}

int CTaskWnd::GetClientHeight() const
{
    return height();
}

int CTaskWnd::GetButtonHeight() const
{
    return TaskMulDiv(GetDpiScale().ScaleY(kTaskMenuHeight), 9, 8);
}

// Items ----------------------------------------------------------------------------------------------

int CTaskWnd::AddItem(int parentId, CTaskObject* item)
{
    // The item is taken over at once: a refused one is deleted, so the caller must not touch it
    // after a result of 0. Refusing the root as parent keeps its children groups, which the cast
    // in HitTest relies on.
    if (parentId == 0 || parentId == m_tree.GetRoot() || !GetGroup(parentId)) {
        delete item;
        return 0;
    }
    const int id = m_tree.Insert(item, parentId, 0);
    if (!id) {
        delete item;
        return 0;
    }
    UpdateScrollRange();
    return id;
}

int CTaskWnd::AddGroup(const QString& caption, int special, HBITMAP image, int afterId)
{
    auto* group = new CTaskGroup(this, caption, special, image);
    const int id = m_tree.Insert(group, m_tree.GetRoot(), afterId);
    if (!id) {
        delete group;
        return 0;
    }
    // The id is known only after the insertion, so the group is told here.
    group->ownId = id;
    UpdateScrollRange();
    return id;
}

int CTaskWnd::AddGroup(HINSTANCE, UINT stringId, int special, HBITMAP image, int afterId)
{
    return AddGroup(QString::fromStdU16String(orquil::lang::LoadString(stringId)), special, image, afterId);
}

int CTaskWnd::AddButton(int parentId, int commandId, const QString& caption, int iconIndent, HINSTANCE module,
                        int iconId)
{
    return AddItem(parentId, new CTaskButton(this, commandId, caption, iconIndent, module, iconId));
}

int CTaskWnd::AddButton(int parentId, int commandId, UINT stringId, int iconIndent, HINSTANCE module, int iconId)
{
    return AddButton(parentId, commandId, QString::fromStdU16String(orquil::lang::LoadString(stringId)), iconIndent,
                     module, iconId);
}

int CTaskWnd::AddOwnerDrawItem(int parentId, ITaskItemDrawer* drawer)
{
    return AddItem(parentId, new CTaskOwnerDraw(this, drawer));
}

int CTaskWnd::AddWindow(int parentId, QWidget* window)
{
    // Tested before setParent, so that a call with an unknown group leaves the window with its old
    // parent.
    if (!window || !GetGroup(parentId))
        return 0;
    window->setParent(this);
    auto* item = new CTaskWindow(this, window);
    // Qt hides a widget when its parent changes, so the visibility is set again. A window added to
    // a collapsed group stays hidden.
    window->setVisible(item->visible != 0 && GetGroup(parentId)->expanded);
    return AddItem(parentId, item);
}

CTaskGroup* CTaskWnd::GetGroup(int id)
{
    // Doubles as a type test: the root and the ids of buttons, windows and owner-drawn items
    // answer null, which AddItem and FocusGroup use to tell groups from items.
    CTaskObject* item = id == m_tree.GetRoot() ? nullptr : m_tree.GetItem(id);
    return item && item->GetType() == CTaskObject::Group ? static_cast<CTaskGroup*>(item) : nullptr;
}

int CTaskWnd::SetGroupCaption(int id, const QString& caption)
{
    CTaskGroup* group = GetGroup(id);
    if (!group)
        return 0;
    group->caption = caption;
    return id;
}

int CTaskWnd::SetGroupCaption(int id, HINSTANCE, UINT stringId)
{
    return SetGroupCaption(id, QString::fromStdU16String(orquil::lang::LoadString(stringId)));
}

QString CTaskWnd::GetGroupCaption(int id)
{
    CTaskGroup* group = GetGroup(id);
    return group ? group->caption : QString();
}

QWidget* CTaskWnd::GetItemWindow(int id)
{
    CTaskObject* item = m_tree.GetItem(id);
    return item && item->GetType() == CTaskObject::Window ? static_cast<CTaskWindow*>(item)->hosted : nullptr;
}

int CTaskWnd::ReplaceItemWindow(int id, QWidget* window)
{
    CTaskObject* item = m_tree.GetItem(id);
    if (!item || item->GetType() != CTaskObject::Window || !window)
        return 0;
    auto* windowItem = static_cast<CTaskWindow*>(item);
    // The former window is only hidden here; it is neither deleted nor given another parent.
    if (windowItem->hosted && windowItem->hosted != window)
        windowItem->hosted->hide();
    windowItem->hosted = window;
    window->setParent(this);
    CTaskGroup* group = GetGroup(m_tree.GetParent(id));
    window->setVisible(group && group->expanded);
    Refresh();
    return 1;
}

int CTaskWnd::GetFirstGroup()
{
    return m_tree.GetFirstChild(m_tree.GetRoot());
}

int CTaskWnd::GetFirstItem(int groupId)
{
    return groupId == 0 ? 0 : m_tree.GetFirstChild(groupId);
}

int CTaskWnd::GetNextItem(int id)
{
    return id == m_tree.GetRoot() ? 0 : m_tree.GetNextSibling(id);
}

int CTaskWnd::GetCommandId(int id)
{
    CTaskObject* item = m_tree.GetItem(id);
    return item ? item->commandId : 0;
}

int CTaskWnd::RemoveItem(int id)
{
    if (id == 0 || id == m_tree.GetRoot() || !m_tree.GetItem(id))
        return 0;
    // Resets the focus, hover and pressed ids when they name this node or one below it. This must
    // precede Remove, while the parents can still be walked. If group 2 is removed while its item
    // 5 has the focus, the walk from 5 reaches 2 and the focus becomes kNone.
    for (int* slot : {&m_focusItem, &m_hoverItem, &m_pressedItem}) {
        if (*slot != kNone && (*slot == id || [&] {
                for (int p = m_tree.GetParent(*slot); p; p = m_tree.GetParent(p)) {
                    if (p == id)
                        return true;
                }
                return false;
            }()))
            *slot = kNone;
    }
    m_tree.Remove(id);
    UpdateScrollRange();
    Refresh();
    return 1;
}

int CTaskWnd::RemoveAll()
{
    const int root = m_tree.GetRoot();
    // Asks for the first child anew each round, since a removed group can no longer lead to its
    // sibling. The root stays, so groups can be added again.
    while (int group = m_tree.GetFirstChild(root))
        m_tree.Remove(group);
    m_focusItem = m_hoverItem = m_pressedItem = kNone;
    UpdateScrollRange();
    Invalidate();
    return 1;
}

int CTaskWnd::ShowItem(int id, int visible, int withChildren)
{
    CTaskObject* item = id == m_tree.GetRoot() ? nullptr : m_tree.GetItem(id);
    if (!item)
        return 0;
    int changed = 0;
    // The flag matters only for groups. The children are switched before the group itself, and the
    // result combines what each of them reports.
    if (withChildren && item->GetType() == CTaskObject::Group) {
        for (int child = m_tree.GetFirstChild(id); child; child = m_tree.GetNextSibling(child)) {
            if (CTaskObject* c = m_tree.GetItem(child))
                changed |= c->SetVisible(visible);
        }
    }
    changed |= item->SetVisible(visible);
    return changed;
}

int CTaskWnd::IsItemVisible(int id)
{
    CTaskObject* item = m_tree.GetItem(id);
    return item ? item->visible : 0;
}

int CTaskWnd::IsItemEnabled(int id)
{
    CTaskObject* item = m_tree.GetItem(id);
    return item ? item->enabled : 0;
}

int CTaskWnd::EnableItem(int id, int enabled)
{
    CTaskObject* item = m_tree.GetItem(id);
    // Compared as truth values, so 1 and 2 count as the same state and answer 0. A real change is
    // stored without a repaint.
    if (!item || (item->enabled != 0) == (enabled != 0))
        return 0;
    item->enabled = enabled;
    return 1;
}

int CTaskWnd::ExpandGroup(int id, int expand)
{
    if (CTaskGroup* group = GetGroup(id))
        group->SetExpanded(expand);
    return 0;
}

int CTaskWnd::IsGroupExpanded(int id)
{
    CTaskGroup* group = GetGroup(id);
    return group ? group->expanded : 0;
}

int CTaskWnd::IsGroupCollapsible(int id)
{
    CTaskGroup* group = GetGroup(id);
    return group ? group->collapsible : 0;
}

int CTaskWnd::SetGroupCollapsible(int id, int collapsible)
{
    CTaskGroup* group = GetGroup(id);
    if (!group)
        return 0;
    group->collapsible = collapsible;
    return 1;
}

int CTaskWnd::LockRedraw()
{
    // Locks nest. The answer is the count before this call, 0 for the outermost lock, whereas
    // UnlockRedraw answers the count that is left.
    return m_redrawLock++;
}

int CTaskWnd::UnlockRedraw()
{
    // A surplus unlock leaves the count at 0. Reaching 0 does not repaint by itself; a Refresh has
    // to follow.
    if (m_redrawLock > 0)
        --m_redrawLock;
    return m_redrawLock;
}

void CTaskWnd::Refresh()
{
    // A call made under a lock is dropped, not remembered, and so is one made before the window
    // exists.
    if (m_redrawLock || !GetSafeHwnd())
        return;
    Invalidate();
    UpdateScrollRange();
}

void CTaskWnd::RepaintHostedWindows()
{
    for (int g = GetFirstGroup(); g; g = m_tree.GetNextSibling(g)) {
        for (int i = m_tree.GetFirstChild(g); i; i = m_tree.GetNextSibling(i)) {
            CTaskObject* item = m_tree.GetItem(i);
            if (item && item->GetType() == CTaskObject::Window) {
                if (QWidget* w = static_cast<CTaskWindow*>(item)->hosted; w && w->isVisible())
                    w->update();
            }
        }
    }
}

void CTaskWnd::PostCommand(int commandId)
{
    HWND parent = parentWidget() ? orquil::widgets::HandleFromWidget(parentWidget()) : nullptr;
    // Posted rather than sent, so the parent's handler runs later and not inside the call that
    // raised the command. Only the low 16 bits of the id travel.
    if (parent)
        PostMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(commandId), 0), 0);
}

// Layout and scrolling -------------------------------------------------------------------------------

int CTaskWnd::GetContentHeight()
{
    // One margin above the first group and one below each visible group: with margin 10 and groups
    // of 30 and 50 the height is 10 + 40 + 60 = 110. OnPaint uses the same spacing, so the two
    // must change together.
    int height = m_margin;
    for (int g = GetFirstGroup(); g; g = m_tree.GetNextSibling(g)) {
        CTaskObject* group = m_tree.GetItem(g);
        if (group && group->visible) {
            const RECT e = group->GetExtent();
            height += e.bottom - e.top + m_margin;
        }
    }
    return height;
}

void CTaskWnd::GetScrollState(int* max, int* page, int* pos) const
{
    // A null pointer skips that value. max is the last content row, not the last position: with
    // max 499 and page 300 the highest position is 499 - 300 + 1 = 200.
    if (max)
        *max = m_scrollMax;
    if (page)
        *page = m_vScroll->pageStep();
    if (pos)
        *pos = m_vScroll->value();
}

void CTaskWnd::UpdateScrollRange()
{
    const int h = GetClientHeight();
    const int c = GetContentHeight();
    // The offset can have become too large after content was removed or the pane grew. Content of
    // 500 in a pane of 300 gives top 200, so an offset of 250 is pulled back to 200.
    const int top = std::max(0, c - h);
    const int pos = std::clamp(m_scrollOffset, 0, top);
    m_scrollMax = std::max(0, c - 1);
    // Keeps the bar from signalling values that the code sets, as opposed to moves made by the
    // user.
    const QSignalBlocker block(m_vScroll);
    m_vScroll->setRange(0, top);
    m_vScroll->setPageStep(std::max(1, h));
    m_vScroll->setSingleStep(kLineStep);
    m_vScroll->setValue(pos);
    const int offset = c - 1 < h ? 0 : pos;
    // Repaints only when the offset really moved, so calling this after each change to the content
    // is cheap.
    if (offset != m_scrollOffset) {
        m_scrollOffset = offset;
        Invalidate();
    }
}

void CTaskWnd::OnVScroll(int code, int trackPos)
{
    const int max = GetContentHeight() - GetClientHeight();
    if (max <= 0)
        return;
    int step = 0;
    switch (code) {
    case SB_LINEUP: step = -kLineStep; break;
    case SB_LINEDOWN: step = kLineStep; break;
    case SB_PAGEUP: step = -GetClientHeight(); break;
    case SB_PAGEDOWN: step = GetClientHeight(); break;
    case SB_THUMBPOSITION:
    // An absolute thumb position is turned into a distance, so that it shares the clamp below with
    // the line and page codes.
    case SB_THUMBTRACK: step = trackPos - m_scrollOffset; break;
    default: return;
    }
    const int pos = std::clamp(m_scrollOffset + step, 0, max);
    if (pos == m_scrollOffset)
        return;
    // The distance left after clamping, not the step. At offset 180 with a maximum of 200, a page
    // of 300 moves the content by 20, and the hosted windows must follow by the same 20.
    const int moved = pos - m_scrollOffset;
    {
        const QSignalBlocker block(m_vScroll);
        m_vScroll->setValue(pos);
    }
    m_scrollOffset = pos;
    // Hosted windows move with the content; the next paint places them exactly.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != m_vScroll)
            child->move(child->x(), child->y() - moved);
    }
    Invalidate();
}

void CTaskWnd::PresentScrollBar()
{
    // The parent is asked at each paint. A nonzero answer means that it shows the scroll state
    // itself, so the pane's own bar stays hidden; without a parent the answer counts as 0.
    HWND parent = parentWidget() ? orquil::widgets::HandleFromWidget(parentWidget()) : nullptr;
    const LRESULT presented = parent ? SendMessageW(parent, kPresentScrollMessage, 0, 0) : 0;
    // A parent that does not present the state leaves the pane to show its own bar.
    const bool show = presented == 0 && GetContentHeight() > GetClientHeight();
    if (show != m_vScroll->isVisible()) {
        const int barWidth = m_vScroll->sizeHint().width();
        m_vScroll->setGeometry(width() - barWidth, 0, barWidth, height());
        m_vScroll->setVisible(show);
        // Toggling the bar changes the client width, so the range is worked out again.
        UpdateScrollRange();
    } else if (show) {
        const int barWidth = m_vScroll->width();
        m_vScroll->setGeometry(width() - barWidth, 0, barWidth, height());
    }
}

// Painting --------------------------------------------------------------------------------------------

void CTaskWnd::OnPaint(CDC* target)
{
    // Comes first, even under a redraw lock: showing or hiding the bar changes GetClientWidth,
    // which the layout below depends on.
    PresentScrollBar();
    if (m_redrawLock)
        return;
    RECT r = GetClientRect();
    r.right = GetClientWidth();
    // Covers the whole content and not just the visible part, so the gradient spans all of it and
    // scrolls along. Short content still fills the pane.
    r.bottom = std::max<LONG>(r.bottom, GetContentHeight());
    {
        // The enclosing block limits the life of dc, whose destructor copies the image to the
        // target. The translate at the end of the block must stay inside it to affect that copy:
        // with an offset of 40, content row 40 lands on row 0.
        CMemDC2 dc(target, &r, FALSE);
        if (m_background.gradient) {
            using orquil::taskpane::GradientChannel;
            TRIVERTEX v[2];
            v[0] = TRIVERTEX{r.left, r.top, GradientChannel(GetRValue(m_background.top)),
                             GradientChannel(GetGValue(m_background.top)), GradientChannel(GetBValue(m_background.top)),
                             0};
            v[1] = TRIVERTEX{r.right, r.bottom, GradientChannel(GetRValue(m_background.bottom)),
                             GradientChannel(GetGValue(m_background.bottom)),
                             GradientChannel(GetBValue(m_background.bottom)), 0};
            // Names the two vertices as opposite corners, upper left and lower right; in the
            // vertical mode the colour runs from the first to the second.
            GRADIENT_RECT gr{0, 1};
            GradientFill(dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_V);
        } else {
            FillSolidRect(dc, r, m_background.top);
        }
        r.left += m_margin;
        r.right -= m_margin;
        int y = m_margin;
        for (int g = GetFirstGroup(); g; g = m_tree.GetNextSibling(g)) {
            CTaskObject* group = m_tree.GetItem(g);
            if (!group)
                continue;
            if (!group->visible) {
                group->Hide();
                // A hidden group's hosted windows go with it.
                for (int i = m_tree.GetFirstChild(g); i; i = m_tree.GetNextSibling(i)) {
                    if (CTaskObject* item = m_tree.GetItem(i))
                        item->Hide();
                }
                continue;
            }
            // Only the height is taken from the extent. The position comes from y, and the left
            // and right edges come from the margins.
            const RECT e = group->GetExtent();
            RECT gr{r.left, y, r.right, y + (e.bottom - e.top)};
            group->Draw(dc, &gr);
            y = gr.bottom + m_margin;
        }
        // The off-screen image is copied shifted up by the scroll position.
        if (QPainter* painter = target->GetPainter())
            painter->translate(0, -m_scrollOffset);
    }
}

// Input -----------------------------------------------------------------------------------------------

int CTaskWnd::HitTest(POINT point)
{
    // Converts from client to content coordinates, in which OnPaint lays out the groups: y 10 at
    // offset 40 becomes row 50.
    point.y += m_scrollOffset;
    for (int g = GetFirstGroup(); g; g = m_tree.GetNextSibling(g)) {
        auto* group = static_cast<CTaskGroup*>(m_tree.GetItem(g));
        if (!group || !group->visible)
            continue;
        // The group is tested before its items, so it wins where both would accept the point.
        if (group->HitTest(point))
            return g;
        // The items of a collapsed group are not on show, so the point cannot hit them.
        if (!group->expanded)
            continue;
        for (int i = m_tree.GetFirstChild(g); i; i = m_tree.GetNextSibling(i)) {
            CTaskObject* item = m_tree.GetItem(i);
            if (item && item->HitTest(point))
                return i;
        }
    }
    return kNone;
}

void CTaskWnd::SetHover(int id)
{
    // This runs for each mouse move, so an unchanged item returns before any repaint is requested.
    if (id == m_hoverItem)
        return;
    if (CTaskObject* old = m_hoverItem != kNone ? m_tree.GetItem(m_hoverItem) : nullptr)
        old->state &= ~CTaskObject::kStateHot;
    if (CTaskObject* item = id != kNone ? m_tree.GetItem(id) : nullptr)
        item->state |= CTaskObject::kStateHot;
    m_hoverItem = id;
    CTaskObject* hot = id != kNone ? m_tree.GetItem(id) : nullptr;
    // The hand cursor marks what a click can act on: a button, or a group that may collapse.
    const bool hand = hot && (hot->GetType() == CTaskObject::Button ||
                              (hot->GetType() == CTaskObject::Group && static_cast<CTaskGroup*>(hot)->collapsible));
    if (hand)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    Refresh();
}

void CTaskWnd::OnMouseMove(POINT point)
{
    m_tracking = 1;
    SetHover(HitTest(point));
}

void CTaskWnd::OnLButtonDown(POINT point)
{
    // Recorded for empty space and disabled items too, so that the release is compared with this
    // press and not with an earlier one.
    m_pressedItem = HitTest(point);
    CTaskObject* item = m_pressedItem != kNone ? m_tree.GetItem(m_pressedItem) : nullptr;
    if (!item || !item->enabled)
        return;
    SetHover(m_pressedItem);
    // Must come before setFocus: the WM_SETFOCUS handler picks the first group when no item has
    // the focus, and the clicked item has to win.
    MoveFocus(m_hoverItem);
    setFocus(Qt::MouseFocusReason);
    Refresh();
}

void CTaskWnd::OnLButtonUp()
{
    CTaskObject* item = m_hoverItem != kNone ? m_tree.GetItem(m_hoverItem) : nullptr;
    // A click needs press and release over the same item. Dragging off and back still counts,
    // because the hover follows the mouse while m_pressedItem stays.
    if (item && m_hoverItem == m_pressedItem && item->enabled) {
        item->Activate();
        // Activating an item can change the content height. The item pointer is not used after
        // Activate, only the ids are.
        UpdateScrollRange();
    }
    m_pressedItem = kNone;
    Refresh();
}

void CTaskWnd::OnKillFocus()
{
    // Serves both the loss of keyboard focus and the mouse leaving the pane, so either event
    // clears both marks. m_pressedItem is left alone.
    if (CTaskObject* hover = m_hoverItem != kNone ? m_tree.GetItem(m_hoverItem) : nullptr)
        hover->state &= ~CTaskObject::kStateHot;
    if (CTaskObject* focus = m_focusItem != kNone ? m_tree.GetItem(m_focusItem) : nullptr)
        focus->state &= ~CTaskObject::kStateFocus;
    m_hoverItem = m_focusItem = kNone;
    unsetCursor();
    Refresh();
}

void CTaskWnd::MoveFocus(int id)
{
    // Moves the pane's own focus mark, not Qt's keyboard focus. The target is not tested here, the
    // searches do that through Qualifies; kNone just removes the mark. Repainting is up to the
    // caller.
    if (CTaskObject* old = m_focusItem != kNone ? m_tree.GetItem(m_focusItem) : nullptr)
        old->state &= ~CTaskObject::kStateFocus;
    m_focusItem = id;
    if (CTaskObject* item = id != kNone ? m_tree.GetItem(id) : nullptr)
        item->state |= CTaskObject::kStateFocus;
}

int CTaskWnd::SetFocusItem(int id)
{
    CTaskObject* item = id == m_tree.GetRoot() ? nullptr : m_tree.GetItem(id);
    if (!item || !item->enabled)
        return 0;
    MoveFocus(id);
    return 1;
}

bool CTaskWnd::Qualifies(int id)
{
    CTaskObject* item = m_tree.GetItem(id);
    return item && item->visible && item->enabled && item->CanFocus();
}

bool CTaskWnd::FocusFirstChild(int groupId)
{
    CTaskGroup* group = GetGroup(groupId);
    // A hidden, disabled or collapsed group answers false, which lets OnKeyDown go on to the next
    // group.
    if (!group || !group->visible || !group->enabled || !group->expanded)
        return false;
    for (int id = m_tree.GetFirstChild(groupId); id; id = m_tree.GetNextSibling(id)) {
        if (Qualifies(id)) {
            MoveFocus(id);
            return true;
        }
    }
    return false;
}

bool CTaskWnd::FocusLastChild(int groupId)
{
    CTaskGroup* group = GetGroup(groupId);
    if (!group || !group->visible || !group->enabled || !group->expanded)
        return false;
    for (int id = m_tree.GetLastChild(groupId); id; id = m_tree.GetPrevSibling(id)) {
        if (Qualifies(id)) {
            MoveFocus(id);
            return true;
        }
    }
    return false;
}

bool CTaskWnd::FocusSibling(int id, bool next)
{
    // Walks away from id until a node qualifies, without wrapping. On false the end was reached
    // and the focus has not moved.
    for (int s = next ? m_tree.GetNextSibling(id) : m_tree.GetPrevSibling(id); s;
         s = next ? m_tree.GetNextSibling(s) : m_tree.GetPrevSibling(s)) {
        if (Qualifies(s)) {
            MoveFocus(s);
            return true;
        }
    }
    return false;
}

bool CTaskWnd::FocusGroup(int id, bool next)
{
    // A group starts from itself, an item from the group it sits in, so both lead to a
    // neighbouring group.
    const int from = GetGroup(id) ? id : m_tree.GetParent(id);
    if (!from || from == m_tree.GetRoot())
        return false;
    return FocusSibling(from, next);
}

void CTaskWnd::OnKeyDown(int key)
{
    if (m_focusItem == kNone)
        return;
    CTaskObject* item = m_tree.GetItem(m_focusItem);
    if (!item)
        return;
    // Kept because the focus methods below change m_focusItem.
    const int id = m_focusItem;
    const bool isGroup = item->GetType() == CTaskObject::Group;
    // Take groups A (a1, a2) and B (b1), all able to take the focus. Down visits A, a1, a2, B, b1
    // and stops there; Up goes back the same way and stops at A. Tab visits A, a1, B, b1 and then
    // A again, leaving out a2, because from an item it goes straight to the next group.
    switch (key) {
    case kTaskVkTab:
        if (GetKeyState(VK_SHIFT) & 0x8000) {
            if (isGroup) {
                // On success m_focusItem is already the previous group, whose last child is tried
                // next; if none qualifies, the group itself keeps the focus. The first group has
                // no predecessor and goes to its own last child instead.
                if (FocusGroup(id, false))
                    FocusLastChild(m_focusItem);
                else
                    FocusLastChild(id);
            } else if (const int parent = m_tree.GetParent(id)) {
                MoveFocus(parent);
            }
        } else {
            bool moved = isGroup ? (FocusFirstChild(id) || FocusGroup(id, true)) : FocusGroup(id, true);
            // Past the last group, Tab starts over at the first one.
            if (!moved && GetFirstGroup())
                MoveFocus(GetFirstGroup());
        }
        break;
    case VK_DOWN:
        if (isGroup) {
            if (!FocusFirstChild(id))
                FocusGroup(id, true);
        } else if (!FocusSibling(id, true)) {
            FocusGroup(id, true);
        }
        break;
    case VK_UP:
        if (isGroup) {
            // Without an earlier group the focus stays where it is, so unlike Tab, Up does not
            // wrap.
            if (FocusGroup(id, false))
                FocusLastChild(m_focusItem);
        } else if (!FocusSibling(id, false)) {
            MoveFocus(m_tree.GetParent(id));
        }
        break;
    case kTaskVkReturn:
        item->Activate();
        UpdateScrollRange();
        break;
    default: return;
    }
    Refresh();
}

LRESULT CTaskWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE: OnMouseMove(TaskPoint(lParam)); return 0;
    case WM_MOUSEHOVER: m_tracking = 1; return 0;
    case WM_MOUSELEAVE:
        OnKillFocus();
        m_tracking = 0;
        return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(TaskPoint(lParam)); return 0;
    case WM_LBUTTONUP: OnLButtonUp(); return 0;
    case WM_MOUSEWHEEL: {
        // Signed, so that turning the wheel towards the user is negative. Only the sign counts:
        // each message scrolls one line whatever the size of the delta.
        const SHORT delta = static_cast<SHORT>(HIWORD(wParam));
        if (delta > 0)
            OnVScroll(SB_LINEUP, 0);
        else if (delta < 0)
            OnVScroll(SB_LINEDOWN, 0);
        return TRUE;
    }
    case WM_VSCROLL: OnVScroll(LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam))); return 0;
    case WM_KEYDOWN: OnKeyDown(static_cast<int>(wParam)); return 0;
    case WM_SETFOCUS:
        // An item that was chosen already, for instance by the click that brought the focus, is
        // kept.
        if (m_focusItem == kNone && GetFirstGroup())
            MoveFocus(GetFirstGroup());
        return 0;
    case WM_KILLFOCUS: OnKillFocus(); return 0;
    // Reports the background as erased, since OnPaint fills it.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: UpdateScrollRange(); return 0;
    case WM_DESTROY: RemoveAll(); return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

// Catches the keys here because QWidget::event uses Tab and Backtab to change the focus widget
// before keyPressEvent would see them. Answering true stops that; other keys take the normal
// route.
bool CTaskWnd::event(QEvent* e)
{
    // Tab, Shift+Tab and Enter move and act inside the pane instead of leaving it.
    if (e->type() == QEvent::KeyPress && GetSafeHwnd()) {
        auto* ke = static_cast<QKeyEvent*>(e);
        int vk = 0;
        if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab)
            vk = kTaskVkTab;
        else if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
            vk = kTaskVkReturn;
        if (vk) {
            Qt::KeyboardModifiers mods = ke->modifiers();
            // Qt reports Shift+Tab as Key_Backtab, while OnKeyDown knows a single Tab key and
            // reads the direction from Shift, so the modifier is added.
            if (ke->key() == Qt::Key_Backtab)
                mods |= Qt::ShiftModifier;
            orquil::widgets::CEventKeyState state(mods, QGuiApplication::mouseButtons());
            WindowProc(WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
            return true;
        }
    }
    return CWnd::event(e);
}

void CTaskWnd::focusInEvent(QFocusEvent* e)
{
    CWnd::focusInEvent(e);
    // The base class runs first, and the message follows only while the pane has a window handle.
    if (GetSafeHwnd())
        WindowProc(WM_SETFOCUS, 0, 0);
}

void CTaskWnd::focusOutEvent(QFocusEvent* e)
{
    CWnd::focusOutEvent(e);
    if (GetSafeHwnd())
        WindowProc(WM_KILLFOCUS, 0, 0);
}
