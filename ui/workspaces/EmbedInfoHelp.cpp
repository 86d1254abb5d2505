#include "ui/workspaces/EmbedInfoHelp.h"

#include "ui/dialogs/HelpPages.h"

#include "platform/widgets/CWnd.h"
#include "platform/window/CWindowBase.h"

#include <QWidget>

BOOL ShowEmbedInfoHelp(const QWidget* dialog)
{
    const QWidget* parent = dialog ? dialog->parentWidget() : nullptr;
    // The parent is a frame window of its own (the Manage window) or a widget inside one.
    HWND owner = nullptr;
    if (const auto* window = dynamic_cast<const CWindowBase*>(parent))
        owner = window->GetSafeHwnd();
    if (!owner && parent)
        owner = orquil::widgets::HandleFromWidget(parent);
    return orquil::dialogs::ShowHelpTopic(owner, kEmbedInfoHelpTopic);
}
