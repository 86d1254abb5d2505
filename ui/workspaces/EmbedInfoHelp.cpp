#include "ui/workspaces/EmbedInfoHelp.h"

#include "ui/dialogs/HelpPages.h"

#include "platform/widgets/CWnd.h"

#include <QWidget>

BOOL ShowEmbedInfoHelp(const QWidget* dialog)
{
    const QWidget* parent = dialog ? dialog->parentWidget() : nullptr;
    return orquil::dialogs::ShowHelpTopic(parent ? orquil::widgets::HandleFromWidget(parent) : nullptr,
                                          kEmbedInfoHelpTopic);
}
