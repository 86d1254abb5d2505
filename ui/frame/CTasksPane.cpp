/*
 * Lays out, paints and handles the mouse for a scrollable column of collapsible groups, each
 * holding a list of tasks or one hosted window. The public methods check the indices they are
 * given, change the group list kept in the inner content widget, and then either lay everything
 * out again or just repaint. The layout stores caption, body and task rectangles, and painting,
 * hit testing and the rectangle getters all read those stored values. Drawing goes to the active
 * visual style unless the pane's frame hook takes over a group's caption and border, while clicks
 * and hovering are reported through the pane's callbacks.
 */
#include "ui/frame/CTasksPane.h"

#include "platform/gdi/GdiPaint.h"
#include "ui/ColorSchemes.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace orquil::ui::detail {

// A separator is stored as a task too, so it takes up an index in the group and counts in
// GetTaskCount, but hit testing and the command search pass over it.
struct PaneTask {
    QString text;
    UINT command = 0;
    TasksTaskInfo info;
};

// The rectangles are results of the last Relayout, in the content widget's coordinates, so
// scrolling doesn't change them.
struct PaneGroup {
    QString caption;
    TasksGroupInfo info;
    std::vector<PaneTask> tasks;
    // A QPointer turns null when the window is destroyed elsewhere; the next Relayout then lays
    // the group out as a task list.
    QPointer<QWidget> window;
    // Height of the window itself; the body is two pixels taller for the margin.
    int windowHeight = 0;
    // Replaces info.textColor at paint time while the group is special; at the default value the
    // normal colour stays in use.
    COLORREF specialTextColor = CLR_SCHEME_DEFAULT;
    QRect captionRect;
    QRect bodyRect;
    // Filled in the order of the tasks, so both share an index; empty while the group is
    // collapsed.
    std::vector<QRect> taskRects;
};

} // namespace orquil::ui::detail

namespace {

using orquil::ui::detail::PaneGroup;
using orquil::ui::detail::PaneTask;

constexpr int kPaneMargin = 8;
constexpr int kCaptionHeight = 25;
constexpr int kTaskHeight = 20;
constexpr int kSeparatorHeight = 7;
constexpr int kTaskIndent = 12;
constexpr int kGroupGap = 10;

// QRect::right() and bottom() name the last pixel inside, while RECT ends one past it, so the
// edges are computed from the size. A QRect at 8, 33 sized 100 by 55 gives right 108 and bottom
// 88, where right() and bottom() would give 107 and 87.
RECT PaneRect(const QRect& r)
{
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace

class CTasksPane::Content : public QWidget {
public:
    // Without mouse tracking, move events would arrive only while a button is held, and tasks
    // would not highlight on hovering.
    explicit Content(CTasksPane* pane) : QWidget(pane), m_pane(pane) { setMouseTracking(true); }

    std::vector<PaneGroup> groups;
    bool wrap = false;
    // Zero lets the groups fill the width between the margins; a positive value caps their width
    // and centres them.
    int columnWidth = 0;

    // Must run after any change that affects positions or heights. It walks the groups from top to
    // bottom with y as the running edge. For a first group with two tasks and then a separator,
    // the caption starts at 8, the body at 33, the tasks at 37 and 57 and the separator at 77; the
    // body ends at 88 and the next caption starts at 98.
    void Relayout()
    {
        // The lower bound of 60 keeps section widths positive in a very narrow pane: 60 less both
        // margins leaves 44.
        const int width = std::max(60, m_pane->viewport()->width());
        // The viewport leaves the scroll bar out already, so a column is centred in what shows.
        const int sectionWidth = columnWidth > 0 ? std::min(columnWidth, width - 2 * kPaneMargin) : width - 2 * kPaneMargin;
        // With a column width of 300, a viewport of 500 gives a section of 300 starting at 100; a
        // viewport of 200 shrinks the section to 184, starting at 8.
        const int left = columnWidth > 0 ? (width - sectionWidth) / 2 : kPaneMargin;
        int y = kPaneMargin;
        for (PaneGroup& group : groups) {
            group.captionRect = QRect(left, y, sectionWidth, kCaptionHeight);
            y += kCaptionHeight;
            group.taskRects.clear();
            if (group.window) {
                // A hosted window fills the body with a one-pixel margin.
                if (group.info.expanded) {
                    group.bodyRect = QRect(left, y, sectionWidth, group.windowHeight + 2);
                    group.window->setGeometry(group.bodyRect.adjusted(1, 1, -1, -1));
                    group.window->show();
                    y += group.bodyRect.height();
                } else {
                    group.bodyRect = QRect();
                    group.window->hide();
                }
            } else if (group.info.expanded) {
                const int top = y;
                y += 4;
                for (const PaneTask& task : group.tasks) {
                    const int height = task.info.separator ? kSeparatorHeight : kTaskHeight;
                    group.taskRects.emplace_back(left + kTaskIndent, y, sectionWidth - 2 * kTaskIndent, height);
                    y += height;
                }
                y += 4;
                group.bodyRect = QRect(left, top, sectionWidth, y - top);
            } else {
                // The empty rectangle makes painting stop after the caption. The caption rectangle
                // stays, so a click can expand the group again.
                group.bodyRect = QRect();
            }
            y += kGroupGap;
        }
        // The scroll area doesn't size this widget, so it takes its own height here. The new
        // height can show or hide the vertical scroll bar, which changes the viewport width and
        // can run this method again through resizeEvent; the loop over the groups is finished by
        // then.
        resize(width, y);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        CDC dc(&painter);
        FillSolidRect(&dc, PaneRect(rect()), GetSchemeColor(21));
        COrquilVisualStyle* style = COrquilVisualStyle::Active();
        for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
            const PaneGroup& group = groups[g];
            // Asked before the style check, so an override can paint its frame even when another
            // style is installed. Answering true replaces both the caption and the border, but the
            // tasks below are still drawn by the style.
            const bool ownFrame = m_pane->PaintGroupFrame(painter, g, group.captionRect, group.bodyRect);
            if (!style)
                continue;
            if (!ownFrame) {
                // Works on a copy, so the special colour never overwrites the group's normal one.
                TasksGroupInfo info = group.info;
                if (info.special && group.specialTextColor != CLR_SCHEME_DEFAULT)
                    info.textColor = group.specialTextColor;
                style->OnDrawTasksGroupCaption(&painter, PaneRect(group.captionRect), info, group.caption, font());
            }
            if (group.bodyRect.isEmpty())
                continue;
            if (!ownFrame)
                style->OnDrawTasksGroupBorder(&dc, PaneRect(group.bodyRect));
            for (int t = 0; t < static_cast<int>(group.tasks.size()); ++t) {
                TasksTaskInfo info = group.tasks[t].info;
                // Wrapping is one setting for the whole pane and is put into each task's copy only
                // when drawing.
                info.wrapText = wrap;
                style->OnDrawTask(&painter, PaneRect(group.taskRects[t]), info, group.tasks[t].text,
                                  g == m_hotGroup && t == m_hotTask, font());
            }
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        int hotGroup = -1;
        int hotTask = -1;
        HitTest(event->position().toPoint(), hotGroup, hotTask);
        // Repaints and reports only when the hot task changes, not on each mouse move. Moving off
        // the tasks clears the highlight without a callback. Disabled tasks are reported as well.
        if (hotGroup != m_hotGroup || hotTask != m_hotTask) {
            m_hotGroup = hotGroup;
            m_hotTask = hotTask;
            update();
            if (hotGroup >= 0 && hotTask >= 0 && m_pane->onTaskHot)
                m_pane->onTaskHot(groups[hotGroup].tasks[hotTask].command);
        }
    }

    void leaveEvent(QEvent*) override
    {
        // Forgetting the hot task also means that coming back to the same one reports it again.
        m_hotGroup = m_hotTask = -1;
        update();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        const QPoint point = event->position().toPoint();
        for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
            PaneGroup& group = groups[static_cast<std::size_t>(g)];
            if (group.captionRect.contains(point)) {
                // A callback that returns true has handled the click, and the group keeps its
                // state; otherwise the click toggles it.
                if (m_pane->onCaptionClicked && m_pane->onCaptionClicked(g, event->modifiers()))
                    return;
                group.info.expanded = !group.info.expanded;
                Relayout();
                return;
            }
        }
        int g = -1;
        int t = -1;
        HitTest(point, g, t);
        if (g >= 0 && t >= 0) {
            const PaneTask& task = groups[g].tasks[t];
            if (!task.info.separator && task.info.enabled && m_pane->onTaskClicked)
                m_pane->onTaskClicked(task.command);
        }
    }

private:
    // Leaves group and task untouched on a miss, so callers set both to -1 first. Collapsed groups
    // have no task rectangles and can't be hit.
    void HitTest(const QPoint& point, int& group, int& task) const
    {
        for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
            const auto& rects = groups[g].taskRects;
            for (int t = 0; t < static_cast<int>(rects.size()); ++t) {
                if (rects[t].contains(point) && !groups[g].tasks[t].info.separator) {
                    group = g;
                    task = t;
                    return;
                }
            }
        }
    }

    CTasksPane* m_pane;
    int m_hotGroup = -1;
    int m_hotTask = -1;
};

// Default of the frame hook: false leaves the caption and border to the visual style.
bool CTasksPane::PaintGroupFrame(QPainter&, int, const QRect&, const QRect&)
{
    return false;
}

CTasksPane::CTasksPane(QWidget* parent) : QScrollArea(parent), m_content(new Content(this))
{
    // The scroll area takes ownership of the content widget here.
    setWidget(m_content);
    // The content sets its own size in Relayout; a resizable widget would have its size managed by
    // the scroll area instead.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    m_content->Relayout();
}

CTasksPane::~CTasksPane() = default;

// Also reached when the vertical scroll bar appears or disappears, since that resizes the
// viewport; the sections then follow the new width.
void CTasksPane::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    m_content->Relayout();
}

// Returns the new group's index, which the other methods take. Removing an earlier group moves it
// down by one. The colour given is the normal one; the special colour is set through
// SetGroupTextColors.
int CTasksPane::AddGroup(const QString& caption, bool special, bool toolBox, COLORREF textColor)
{
    PaneGroup group;
    group.caption = caption;
    group.info.special = special;
    group.info.toolBox = toolBox;
    group.info.textColor = textColor;
    m_content->groups.push_back(std::move(group));
    m_content->Relayout();
    return static_cast<int>(m_content->groups.size()) - 1;
}

// Returns the task's index within its group, or -1 for an unknown group. Command ids aren't
// checked for duplicates.
int CTasksPane::AddTask(int group, const QString& text, UINT commandId, COLORREF color, COLORREF hotColor)
{
    if (group < 0 || group >= GetGroupCount())
        return -1;
    PaneTask task;
    task.text = text;
    task.command = commandId;
    task.info.color = color;
    task.info.hotColor = hotColor;
    auto& tasks = m_content->groups[group].tasks;
    tasks.push_back(std::move(task));
    m_content->Relayout();
    return static_cast<int>(tasks.size()) - 1;
}

int CTasksPane::AddSeparator(int group)
{
    if (group < 0 || group >= GetGroupCount())
        return -1;
    PaneTask task;
    task.info.separator = true;
    auto& tasks = m_content->groups[group].tasks;
    tasks.push_back(std::move(task));
    m_content->Relayout();
    return static_cast<int>(tasks.size()) - 1;
}

void CTasksPane::EnableTask(int group, int task, bool enable)
{
    if (group < 0 || group >= GetGroupCount())
        return;
    auto& tasks = m_content->groups[group].tasks;
    if (task < 0 || task >= static_cast<int>(tasks.size()))
        return;
    tasks[task].info.enabled = enable;
    // The enabled state changes no rectangle, so a repaint is enough.
    m_content->update();
}

void CTasksPane::SetGroupExpanded(int group, bool expanded)
{
    if (group < 0 || group >= GetGroupCount())
        return;
    m_content->groups[group].info.expanded = expanded;
    m_content->Relayout();
}

void CTasksPane::SetGroupSpecial(int group, bool special)
{
    if (group < 0 || group >= GetGroupCount() || m_content->groups[group].info.special == special)
        return;
    m_content->groups[group].info.special = special;
    m_content->update();
}

void CTasksPane::SetGroupTextColors(int group, COLORREF normal, COLORREF special)
{
    if (group < 0 || group >= GetGroupCount())
        return;
    m_content->groups[group].info.textColor = normal;
    m_content->groups[group].specialTextColor = special;
    m_content->update();
}

COLORREF CTasksPane::GetGroupTextColor(int group, bool special) const
{
    if (group < 0 || group >= GetGroupCount())
        return CLR_SCHEME_DEFAULT;
    const PaneGroup& g = m_content->groups[group];
    return special ? g.specialTextColor : g.info.textColor;
}

void CTasksPane::SetColumnWidth(int width)
{
    // Negative widths become zero, which means full width.
    m_content->columnWidth = std::max(0, width);
    m_content->Relayout();
}

bool CTasksPane::IsGroupSpecial(int group) const
{
    return group >= 0 && group < GetGroupCount() && m_content->groups[group].info.special;
}

bool CTasksPane::IsGroupExpanded(int group) const
{
    return group >= 0 && group < GetGroupCount() && m_content->groups[group].info.expanded;
}

void CTasksPane::SetWrapTasks(bool wrap)
{
    m_content->wrap = wrap;
    // Task rows have a fixed height whether or not text wraps, so nothing needs laying out again.
    m_content->update();
}

int CTasksPane::GetGroupCount() const
{
    return static_cast<int>(m_content->groups.size());
}

QRect CTasksPane::GetGroupCaptionRect(int group) const
{
    return group >= 0 && group < GetGroupCount() ? m_content->groups[group].captionRect : QRect();
}

QRect CTasksPane::GetGroupBodyRect(int group) const
{
    return group >= 0 && group < GetGroupCount() ? m_content->groups[group].bodyRect : QRect();
}

QRect CTasksPane::GetTaskRect(int group, int task) const
{
    if (group < 0 || group >= GetGroupCount())
        return QRect();
    const auto& rects = m_content->groups[group].taskRects;
    return task >= 0 && task < static_cast<int>(rects.size()) ? rects[task] : QRect();
}

// Not the plain opposite of IsGroupExpanded: for an unknown group both answer false.
bool CTasksPane::IsGroupCollapsed(int group) const
{
    return group >= 0 && group < GetGroupCount() && !m_content->groups[group].info.expanded;
}

QString CTasksPane::GetGroupCaption(int group) const
{
    return group >= 0 && group < GetGroupCount() ? m_content->groups[group].caption : QString();
}

void CTasksPane::RemoveAllGroups()
{
    m_content->groups.clear();
    m_content->Relayout();
}

int CTasksPane::GetTaskCount(int group) const
{
    return group >= 0 && group < GetGroupCount() ? static_cast<int>(m_content->groups[group].tasks.size()) : 0;
}

QString CTasksPane::GetTaskText(int group, int task) const
{
    // GetTaskCount gives 0 for an unknown group, so this one test covers both indices.
    return task >= 0 && task < GetTaskCount(group) ? m_content->groups[group].tasks[task].text : QString();
}

// Answers 0 for an unknown task, and also for a separator, whose command is never set.
UINT CTasksPane::GetTaskCommand(int group, int task) const
{
    return task >= 0 && task < GetTaskCount(group) ? m_content->groups[group].tasks[task].command : 0;
}

// Returns the first match in group order when several tasks share a command. The output indices
// are written only on success.
bool CTasksPane::FindTaskByCommand(UINT commandId, int& group, int& task) const
{
    for (int g = 0; g < GetGroupCount(); ++g) {
        const auto& tasks = m_content->groups[g].tasks;
        for (int t = 0; t < static_cast<int>(tasks.size()); ++t) {
            if (!tasks[t].info.separator && tasks[t].command == commandId) {
                group = g;
                task = t;
                return true;
            }
        }
    }
    return false;
}

bool CTasksPane::RemoveTask(int group, int task, bool redraw)
{
    if (task < 0 || task >= GetTaskCount(group))
        return false;
    auto& tasks = m_content->groups[group].tasks;
    tasks.erase(tasks.begin() + task);
    if (redraw)
        m_content->Relayout();
    return true;
}

// Hosts a window in place of the task list; passing null returns the group to its tasks.
bool CTasksPane::SetGroupWindow(int group, QWidget* window, int height)
{
    if (group < 0 || group >= GetGroupCount())
        return false;
    PaneGroup& target = m_content->groups[static_cast<std::size_t>(group)];
    target.window = window;
    target.windowHeight = height;
    if (window)
        window->setParent(m_content);
    m_content->Relayout();
    return true;
}

QWidget* CTasksPane::GetGroupWindow(int group) const
{
    return group >= 0 && group < GetGroupCount() ? m_content->groups[static_cast<std::size_t>(group)].window.data()
                                                 : nullptr;
}

int CTasksPane::GetGroupWindowHeight(int group) const
{
    return group >= 0 && group < GetGroupCount() ? m_content->groups[static_cast<std::size_t>(group)].windowHeight : 0;
}

void CTasksPane::SetGroupWindowHeight(int group, int height)
{
    if (group < 0 || group >= GetGroupCount())
        return;
    m_content->groups[static_cast<std::size_t>(group)].windowHeight = height;
    m_content->Relayout();
}

bool CTasksPane::RemoveGroup(int group)
{
    if (group < 0 || group >= GetGroupCount())
        return false;
    auto& groups = m_content->groups;
    // The group only refers to its window, so erasing the group would leave it visible on the
    // content; it is hidden, not deleted.
    if (QWidget* window = groups[static_cast<std::size_t>(group)].window)
        window->hide();
    groups.erase(groups.begin() + group);
    m_content->Relayout();
    return true;
}

int CTasksPane::GetCaptionHeight() const { return kCaptionHeight; }
int CTasksPane::GetPaneMargin() const { return kPaneMargin; }
int CTasksPane::GetGroupSpacing() const { return kGroupGap; }
// Height of the visible part only; the content can be taller and scroll.
int CTasksPane::GetClientHeight() const { return viewport()->height(); }
