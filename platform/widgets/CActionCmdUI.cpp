/*
 * Ties QActions to command targets in both directions: triggering an action runs its command on
 * the target, and an update pass writes the target's answers back onto the action. A link object,
 * owned by the attached widget, routes that widget's actions and holds its target weakly. The
 * links sit in one shared list, which attaching, target lookup and the idle update of bars search,
 * so this code belongs to the UI thread. The target is looked up at the moment of use, so moving a
 * widget to another target needs no reconnecting.
 */
#include "platform/widgets/CActionCmdUI.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

constexpr const char* kCommandIdProperty = "commandId"; // as the bundle's menus and bars set it
constexpr const char* kCheckStateProperty = "checkState";
constexpr const char* kRoutedByProperty = "orquilCommandRoutedBy";

// One attached menu or bar: a child of it, so it goes with it.
class CCommandLink final : public QObject {
public:
    CCommandLink(QWidget* widget, CCmdTarget* target) : QObject(widget), m_widget(widget), m_serial(NextSerial())
    {
        // The target is set before the actions are adopted, because Adopt hands Target() on to
        // sub-menus and AttachCommandTarget does nothing with a null target.
        SetTarget(target);
        widget->installEventFilter(this);
        // The link is listed before the adopt loop so that IsLive already knows its serial; an
        // action that also sits in a sub-menu is then not connected a second time.
        Links().push_back(this);
        if (auto* menu = qobject_cast<QMenu*>(widget))
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { OnAboutToShow(menu); });
        for (QAction* action : widget->actions())
            Adopt(action);
    }
    ~CCommandLink() override { std::erase(Links(), this); }
    CCommandLink(const CCommandLink&) = delete;
    CCommandLink& operator=(const CCommandLink&) = delete;

    static std::vector<CCommandLink*>& Links()
    {
        // The UI thread's. Never freed: a widget may outlive static destruction.
        static auto* links = new std::vector<CCommandLink*>;
        return *links;
    }
    static CCommandLink* Of(const QWidget* widget)
    {
        auto found = std::find_if(Links().begin(), Links().end(),
                                  [widget](const CCommandLink* link) { return link->m_widget == widget; });
        return found == Links().end() ? nullptr : *found;
    }
    static bool IsLive(qulonglong serial)
    {
        return std::any_of(Links().begin(), Links().end(),
                           [serial](const CCommandLink* link) { return link->m_serial == serial; });
    }

    void SetTarget(CCmdTarget* target) { m_target = target->GetWeakRef(); }
    CCmdTarget* Target() const
    {
        // The shared cell holds only a pointer to the target. Locking it tells whether the target
        // still exists but does not keep it alive.
        const std::shared_ptr<CCmdTarget* const> target = m_target.lock();
        return target ? *target : nullptr;
    }
    QWidget* Widget() const { return m_widget; }

    void Adopt(QAction* action)
    {
        if (!action || action->isSeparator())
            return;
        if (QMenu* submenu = action->menu())
            orquil::widgets::AttachCommandTarget(submenu, Target());
        // Once per action, even when it sits in several attached widgets.
        const qulonglong routedBy = action->property(kRoutedByProperty).toULongLong();
        // If link 3 routes an action and link 5 adopts it too, link 5 reads 3, finds it live and
        // leaves the action alone. A serial left behind by a destroyed link is not live, so it
        // does not block a new connection.
        if (routedBy != 0 && IsLive(routedBy))
            return;
        action->setProperty(kRoutedByProperty, QVariant::fromValue(m_serial));
        // The link is the connection's context, so the connection ends with it. Target and id are
        // read when the action fires, which lets SetTarget take effect on connected actions.
        connect(action, &QAction::triggered, this, [this, action] {
            if (CCmdTarget* target = Target())
                target->ExecuteCommand(orquil::widgets::GetActionCommandId(action));
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::ActionAdded)
            Adopt(static_cast<QActionEvent*>(event)->action());
        // The event is only observed; returning true would keep the widget from handling its own
        // ActionAdded.
        return false;
    }

private:
    // Serials, not addresses, name the link that routes an action: an address is reused.
    static qulonglong NextSerial()
    {
        // Serials start at 1, since a missing property reads as 0 and means that no link routes
        // the action.
        static qulonglong last = 0;
        return ++last;
    }

    void OnAboutToShow(QMenu* menu)
    {
        CCmdTarget* target = Target();
        // The target is asked before the pass, so actions it adds to the menu here are updated as
        // well.
        if (target && target->OnShowPopupMenu(menu))
            orquil::widgets::UpdateCommandActions(menu, target, TRUE);
    }

    QWidget* m_widget;
    const qulonglong m_serial;
    std::weak_ptr<CCmdTarget* const> m_target;
};

} // namespace

CActionCmdUI::CActionCmdUI(QAction* action) : m_action(action)
{
    m_nID = orquil::widgets::GetActionCommandId(action);
}

void CActionCmdUI::Enable(BOOL on)
{
    CCmdUI::Enable(on);
    m_action->setEnabled(on != FALSE);
}

void CActionCmdUI::SetCheck(int check)
{
    // The base clamps first and the action gets the clamped m_nCheck: SetCheck(5) gives 2, shown
    // as checked with the property set to 2.
    CCmdUI::SetCheck(check);
    m_action->setCheckable(true);
    m_action->setChecked(m_nCheck != 0);
    m_action->setProperty(kCheckStateProperty, m_nCheck);
}

void CActionCmdUI::SetRadio(BOOL on)
{
    CCmdUI::SetRadio(on);
    // A group the action already belongs to is kept. The new one is a child of the action and is
    // optional, because a plain exclusive group would not let its single checked action be
    // unchecked.
    if (!m_action->actionGroup()) {
        auto* group = new QActionGroup(m_action);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        group->addAction(m_action);
    }
    m_action->setCheckable(true);
    m_action->setChecked(m_nCheck != 0);
    m_action->setProperty(kCheckStateProperty, m_nCheck);
}

void CActionCmdUI::SetText(const std::u16string& text)
{
    CCmdUI::SetText(text);
    m_action->setText(QString::fromStdU16String(text));
}

namespace orquil::widgets {

UINT GetActionCommandId(const QAction* action)
{
    if (!action || action->isSeparator())
        return 0;
    bool ok = false;
    // A property that is absent, not a number, zero or negative gives 0, which update passes skip
    // and ExecuteCommand refuses.
    const int id = action->property(kCommandIdProperty).toInt(&ok);
    return ok && id > 0 ? static_cast<UINT>(id) : 0;
}

void UpdateCommandActions(QWidget* menuOrBar, CCmdTarget* target, BOOL disableIfNoHandler)
{
    if (!menuOrBar || !target)
        return;
    // A handler may rebuild the menu: hold the actions weakly.
    std::vector<QPointer<QAction>> actions;
    for (QAction* action : menuOrBar->actions())
        actions.emplace_back(action);
    for (const QPointer<QAction>& action : actions) {
        if (!action || GetActionCommandId(action) == 0)
            continue;
        // The state object is new for each action, so m_bEnableChanged starts FALSE and one
        // command's answer cannot affect the next.
        CActionCmdUI state(action);
        state.DoUpdate(target, disableIfNoHandler);
    }
}

void AttachCommandTarget(QWidget* menuOrBar, CCmdTarget* target)
{
    if (!menuOrBar || !target)
        return;
    // An attached widget keeps its link and connections and only changes target. Its sub-menus
    // have links of their own, so they must be moved one by one.
    if (CCommandLink* link = CCommandLink::Of(menuOrBar)) {
        link->SetTarget(target);
        for (QAction* action : menuOrBar->actions())
            if (action->menu())
                AttachCommandTarget(action->menu(), target);
        return;
    }
    new CCommandLink(menuOrBar, target);
}

CCmdTarget* GetAttachedCommandTarget(const QWidget* menuOrBar)
{
    const CCommandLink* link = CCommandLink::Of(menuOrBar);
    return link ? link->Target() : nullptr;
}

void UpdateAttachedBars(CCmdTarget* target, BOOL disableIfNoHandler)
{
    if (!target)
        return;
    // The bars are gathered before any handler runs: a handler may attach or destroy widgets,
    // which changes Links() and would break a loop over it.
    std::vector<QPointer<QWidget>> bars;
    for (const CCommandLink* link : CCommandLink::Links())
        if (link->Target() == target && !qobject_cast<QMenu*>(link->Widget()))
            bars.emplace_back(link->Widget());
    for (const QPointer<QWidget>& bar : bars)
        if (bar && bar->isVisible())
            UpdateCommandActions(bar, target, disableIfNoHandler);
}

} // namespace orquil::widgets
