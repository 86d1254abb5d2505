/*
 * Fills a menu bar from a pruned menu and places the mode bar in the corner of its row. Each load
 * ends in the LoadMenu overload that takes ownership: it prunes the menu, puts its actions on the
 * bar and retires the menu shown before. The default menu is held either as a resource id or as a
 * whole tree, and a reload uses whichever is set. Create has to come before a load, because
 * pruning uses the mode and the lists it stores.
 */
#include "ui/bars/COrquilMenuBar.h"

#include "core/ui/DialogTemplates.h"
#include "core/ui/WindowControlFunctions.h"
#include "platform/widgets/CWnd.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/CModeBar.h"
#include "ui/bars/MenuPruning.h"
#include "ui/bars/MenuResource.h"

#include <QAction>
#include <QMenu>

namespace {

// Recreates each item as a new action or menu, recursing into popups, so that pruning the copy
// leaves the source whole.
void CopyMenuItems(const QMenu& source, QMenu* target)
{
    for (const QAction* action : source.actions()) {
        if (action->isSeparator()) {
            target->addSeparator();
        } else if (const QMenu* popup = action->menu()) {
            // addMenu does not take ownership, so the copy is made a child of target and goes with
            // it.
            auto* copy = new QMenu(popup->title(), target);
            CopyMenuItems(*popup, copy);
            target->addMenu(copy);
        } else {
            QAction* copy = target->addAction(action->icon(), action->text());
            // The command id is a dynamic property, which addAction knows nothing of; without this
            // line the copied item would have no id.
            copy->setProperty(kCommandIdProperty, action->property(kCommandIdProperty));
            copy->setCheckable(action->isCheckable());
            copy->setChecked(action->isChecked());
            copy->setEnabled(action->isEnabled());
            copy->setShortcut(action->shortcut());
        }
    }
}

std::unique_ptr<QMenu> CopyMenu(const QMenu& source)
{
    auto copy = std::make_unique<QMenu>(source.title());
    CopyMenuItems(source, copy.get());
    return copy;
}

} // namespace

COrquilMenuBar::COrquilMenuBar(QWidget* parent) : QMenuBar(parent)
{
    setNativeMenuBar(false);
}

COrquilMenuBar::~COrquilMenuBar()
{
    // The actions belong to m_shownMenu, so the bar lets go of them before that member is
    // destroyed.
    clear();
    DestroyHandle();
}

BOOL COrquilMenuBar::Create(QWidget* parent, const CPlugInCommandList* plugIns,
                            const std::vector<PlugInCommandItem>* extensions, int mode)
{
    m_plugIns = plugIns;
    m_extensions = extensions;
    m_mode = mode;
    if (parent && parentWidget() != parent)
        setParent(parent);
    setProperty(orquil::ui::kControlIdProperty, kControlId);
    if (!GetSafeHwnd())
        CreateHandle({}, {}, this);
    return TRUE;
}

void COrquilMenuBar::SetDefaultMenu(std::unique_ptr<QMenu> menu)
{
    // Id 0 makes ReloadDefaultMenu use the kept tree. A null menu clears the default but leaves
    // the bar showing what it had.
    m_defaultMenuId = 0;
    m_defaultMenu = std::move(menu);
    if (m_defaultMenu)
        LoadMenu(*m_defaultMenu);
}

BOOL COrquilMenuBar::LoadDefaultMenu(UINT menuId)
{
    // A menu from the resources is read again when wanted instead of kept beside the shown copy:
    // the kept tree of every menu and action took more memory than the frame's first screen needs.
    std::unique_ptr<QMenu> menu = orquil::ui::LoadMenuResource(menuId);
    if (!menu)
        return FALSE;
    // Reached only once the resource has loaded, so a failure leaves both the old default and the
    // shown menu in place.
    m_defaultMenu.reset();
    m_defaultMenuId = menuId;
    LoadMenu(std::move(menu));
    return TRUE;
}

void COrquilMenuBar::LoadMenu(const QMenu& menu)
{
    LoadMenu(CopyMenu(menu));
}

void COrquilMenuBar::LoadMenu(std::unique_ptr<QMenu> shown)
{
    if (!shown)
        return;
    PruneFrameMenu(shown.get(), m_mode, m_plugIns, m_extensions);
    // Takes the old actions off the bar without deleting them; their menu still owns them.
    clear();
    for (QAction* action : shown->actions())
        addAction(action);
    // The menu before may be running the handler of its item that loads this one (Exit in Edit
    // mode): it goes once control is back in the event loop, and with the bar at the latest.
    if (QMenu* before = m_shownMenu.release()) {
        // Passing the window flags keeps the menu a popup; setParent with the parent alone would
        // turn it into an embedded child widget.
        before->setParent(this, before->windowFlags());
        before->deleteLater();
    }
    // The bar only refers to these actions, so the menu that owns them must live as long as they
    // are shown.
    m_shownMenu = std::move(shown);
}

void COrquilMenuBar::ReloadDefaultMenu()
{
    if (m_defaultMenuId != 0) {
        if (std::unique_ptr<QMenu> menu = orquil::ui::LoadMenuResource(m_defaultMenuId))
            LoadMenu(std::move(menu));
    } else if (m_defaultMenu) {
        LoadMenu(*m_defaultMenu);
    }
}

void COrquilMenuBar::OnStateRestored(int resetValue)
{
    // The menu is loaded before the frame is told, so its handlers find the default menu in place.
    // A reset value of 0 sends both messages, 5 only the registered one.
    ReloadDefaultMenu();
    const HWND frame = orquil::widgets::HandleFromWidget(parentWidget());
    if (!frame)
        return;
    if (resetValue == 0)
        SendMessageW(frame, kMenuRestoredMessage, 0, 0);
    static const UINT resetMenuMessage = RegisterWindowMessageW(u"BCGTOOLBAR_RESETMENU");
    SendMessageW(frame, resetMenuMessage, static_cast<WPARAM>(resetValue), 0);
}

COLORREF COrquilMenuBar::GetBarSchemeColor() const
{
    switch (m_colorStyle) {
    case 0: return GetSchemeColor(154);
    case 1: return GetSchemeColor(155);
    case 2: return GetSchemeColor(156);
    default: return kNoSchemeColor;
    }
}

void COrquilMenuBar::setVisible(bool visible)
{
    setEnabled(visible);
    QMenuBar::setVisible(visible);
}

COrquilMenuAndModeBar::COrquilMenuAndModeBar(QWidget* parent) : COrquilMenuBar(parent) {}

COrquilMenuAndModeBar::~COrquilMenuAndModeBar()
{
    DestroyHandle();
}

BOOL COrquilMenuAndModeBar::Create(QWidget* parent, const CPlugInCommandList* plugIns,
                                   const std::vector<PlugInCommandItem>* extensions, int mode)
{
    COrquilMenuBar::Create(parent, plugIns, extensions, mode);
    // A second call keeps the mode bar it finds and only sets the height again.
    if (!m_modeBar) {
        m_modeBar = new CModeBar(this);
        m_modeBar->Create(this);
        setCornerWidget(m_modeBar, Qt::TopRightCorner);
    }
    const RECT size = m_modeBar->GetPreferredSize();
    // A preferred height of 24 makes a row of 25.
    setFixedHeight(size.bottom - size.top + 1);
    return TRUE;
}

void COrquilMenuAndModeBar::SelectMode(int mode)
{
    if (m_modeBar)
        m_modeBar->SetCurrentMode(mode);
}

void COrquilMenuAndModeBar::setVisible(bool visible)
{
    COrquilMenuBar::setVisible(visible);
    // Visibility can change before Create has made the mode bar, hence the test.
    if (m_modeBar)
        m_modeBar->setVisible(visible);
}

LRESULT COrquilMenuAndModeBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SYSCOLORCHANGE && m_modeBar)
        m_modeBar->ApplySchemeColors();
    return COrquilMenuBar::WindowProc(message, wParam, lParam);
}
