#include "ui/frame/CZELTabbedControlBar.h"

#include "ui/frame/COrquilDockingControlBar.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionToolButton>
#include <QTabBar>

namespace {

constexpr const char* kTabGroupsName = "orquilTabGroups";
constexpr const char* kWatchedProperty = "orquilTabBarWatched";

} // namespace

CZELTabbedControlBar::CZELTabbedControlBar(QMainWindow* frame) : QObject(frame), m_frame(frame)
{
    setObjectName(QLatin1String(kTabGroupsName));
    connect(frame, &QMainWindow::tabifiedDockWidgetActivated, this, [this](QDockWidget* pane) {
        OnChangingActiveTab(pane);
        WatchTabBars();
    });
}

CZELTabbedControlBar* CZELTabbedControlBar::AttachTo(QMainWindow* frame)
{
    if (!frame)
        return nullptr;
    if (CZELTabbedControlBar* existing = Of(frame))
        return existing;
    return new CZELTabbedControlBar(frame);
}

CZELTabbedControlBar* CZELTabbedControlBar::Of(const QMainWindow* frame)
{
    if (!frame)
        return nullptr;
    for (QObject* child : frame->children()) {
        if (child->objectName() == QLatin1String(kTabGroupsName))
            return dynamic_cast<CZELTabbedControlBar*>(child);
    }
    return nullptr;
}

BOOL CZELTabbedControlBar::AddTab(QDockWidget* target, QDockWidget* pane)
{
    if (!target || !pane || target == pane || target->isFloating() || pane->parentWidget() != m_frame ||
        target->parentWidget() != m_frame || m_frame->dockWidgetArea(target) == Qt::NoDockWidgetArea)
        return FALSE;
    if (!MayShareGroup(target, pane))
        return FALSE;
    for (const QDockWidget* member : m_frame->tabifiedDockWidgets(target))
        if (!MayShareGroup(member, pane))
            return FALSE;
    m_frame->tabifyDockWidget(target, pane);
    RecalcFrames(target);
    WatchTabBars();
    return TRUE;
}

bool CZELTabbedControlBar::MayShareGroup(const QDockWidget* first, const QDockWidget* second)
{
    const auto* a = dynamic_cast<const COrquilDockingControlBar*>(first);
    const auto* b = dynamic_cast<const COrquilDockingControlBar*>(second);
    return (!a || a->CanAcceptBar(second)) && (!b || b->CanAcceptBar(first));
}

void CZELTabbedControlBar::KeepTabRules(QDockWidget* pane)
{
    if (!pane || pane->parentWidget() != m_frame || pane->isFloating())
        return;
    bool refused = false;
    for (const QDockWidget* member : m_frame->tabifiedDockWidgets(pane))
        refused = refused || !MayShareGroup(member, pane);
    if (!refused)
        return;
    // Not inside the move that put it there: the layout is still busy with it.
    QPointer<QDockWidget> moved(pane);
    QMetaObject::invokeMethod(
        this,
        [this, moved] {
            if (!moved || moved->parentWidget() != m_frame || moved->isFloating())
                return;
            const QList<QDockWidget*> group = m_frame->tabifiedDockWidgets(moved);
            bool still = false;
            for (const QDockWidget* member : group)
                still = still || !MayShareGroup(member, moved);
            if (!still)
                return;
            const Qt::DockWidgetArea area = m_frame->dockWidgetArea(moved);
            m_frame->removeDockWidget(moved);
            m_frame->addDockWidget(area == Qt::NoDockWidgetArea ? Qt::RightDockWidgetArea : area, moved);
            moved->show();
            if (!group.isEmpty())
                RecalcFrames(group.front());
            RecalcFrames(moved);
        },
        Qt::QueuedConnection);
}

int CZELTabbedControlBar::GetTabCount(const QDockWidget* pane) const
{
    if (!pane || pane->parentWidget() != m_frame || pane->isFloating())
        return 0;
    return 1 + static_cast<int>(m_frame->tabifiedDockWidgets(const_cast<QDockWidget*>(pane)).size());
}

bool CZELTabbedControlBar::HasBorder(const QDockWidget* pane) const
{
    return GetTabCount(pane) > 1;
}

LRESULT CZELTabbedControlBar::OnChangingActiveTab(QDockWidget* pane)
{
    if (pane && pane->widget())
        pane->widget()->setFocus(Qt::TabFocusReason);
    return 0;
}

void CZELTabbedControlBar::RecalcFrames(const QDockWidget* pane)
{
    QList<QDockWidget*> group = m_frame->tabifiedDockWidgets(const_cast<QDockWidget*>(pane));
    group.append(const_cast<QDockWidget*>(pane));
    for (QDockWidget* member : group) {
        if (auto* bar = dynamic_cast<COrquilDockingControlBar*>(member))
            bar->RecalcClientBorder();
    }
}

void CZELTabbedControlBar::WatchTabBars()
{
    // The frame makes a tab bar for each group; each repaints whole when its current tab changes.
    for (QTabBar* bar : m_frame->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (bar->property(kWatchedProperty).toBool())
            continue;
        bar->setProperty(kWatchedProperty, true);
        connect(bar, &QTabBar::currentChanged, bar, [bar](int) { bar->update(); });
    }
}

CZELTabWnd::CZELTabWnd(QWidget* parent) : QTabWidget(parent)
{
    connect(this, &QTabWidget::currentChanged, this, [this](int) { update(); });
}

BOOL CZELTabWnd::SetActiveTab(int index)
{
    setCurrentIndex(index);
    update();
    return 1;
}

CZELToolbarLabel::CZELToolbarLabel(const QString& text, QWidget* parent) : QToolButton(parent)
{
    setText(text);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
}

QSize CZELToolbarLabel::sizeHint() const
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.icon = QIcon();
    option.toolButtonStyle = Qt::ToolButtonTextOnly;
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, option.text) + QSize(8, 6);
    return style()->sizeFromContents(QStyle::CT_ToolButton, &option, text, this);
}

void CZELToolbarLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.icon = QIcon();
    option.toolButtonStyle = Qt::ToolButtonTextOnly;
    // Drawn as an enabled item, whatever the command's state, and never as pressed or hot.
    option.state |= QStyle::State_Enabled;
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On);
    option.palette.setCurrentColorGroup(QPalette::Active);
    style()->drawControl(QStyle::CE_ToolButtonLabel, &option, &painter, this);
}
