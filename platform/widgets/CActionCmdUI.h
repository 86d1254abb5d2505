#pragma once
// Commands on QActions: an action carries its command id in the property "commandId" (the menus
// and bars of the language bundle set it). Attaching a menu, menu bar or tool bar to a command
// target routes every triggered action of it (and of its sub-menus, present and added later) to
// the target's ExecuteCommand; a menu gets an update pass each time it is about to show, a bar
// when the frame's idle step runs UpdateAttachedBars.

#include "platform/widgets/CCmdTarget.h"

class QAction;
class QWidget;

/// Applies an update handler's answers to one action: enabled, checked (2 shows checked, with
/// the action's property "checkState" 2), radio (a one-action optional group, so menus draw a
/// radio mark) and text.
class CActionCmdUI : public CCmdUI {
public:
    explicit CActionCmdUI(QAction* action);

    void Enable(BOOL on = TRUE) override;
    void SetCheck(int check = 1) override;
    void SetRadio(BOOL on = TRUE) override;
    void SetText(const std::u16string& text) override;

private:
    QAction* m_action;
};

namespace orquil::widgets {

/// The command id of an action; 0 for separators and actions without one.
UINT GetActionCommandId(const QAction* action);

/// One update pass over the widget's own actions (not those of its sub-menus): each action with
/// a command id asks the target (see CCmdUI::DoUpdate).
void UpdateCommandActions(QWidget* menuOrBar, CCmdTarget* target, BOOL disableIfNoHandler = TRUE);

/// Routes the widget's actions to the target and, for a menu, runs OnShowPopupMenu and an update
/// pass on every aboutToShow. Sub-menus are attached too. Attaching again moves the widget to the
/// new target. The link ends with the widget; a destroyed target leaves the actions inert.
void AttachCommandTarget(QWidget* menuOrBar, CCmdTarget* target);
/// The target the widget is attached to; null when none (or it is gone).
CCmdTarget* GetAttachedCommandTarget(const QWidget* menuOrBar);

/// The idle step of a frame: an update pass over every visible widget attached to the target that
/// is not a menu (tool bars, menu bars; menus update when they open).
void UpdateAttachedBars(CCmdTarget* target, BOOL disableIfNoHandler = TRUE);

} // namespace orquil::widgets
