#include "platform/widgets/HiveNotice.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"

#include <QApplication>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include <string>

namespace orquil::widgets {

namespace {

// The window the warning stands over: the active one, else the first shown; none while no window is up.
QWidget* OwnerWindow()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->isWindow())
            return top;
    return nullptr;
}

void TellSettingsFileDamaged(const std::string& kept, int triesLeft)
{
    // Said once a window of the program is up and no other box or dialog holds the user, and kept
    // on top: the windows that open during start-up would otherwise hide it.
    QWidget* owner = QApplication::activeModalWidget() ? nullptr : OwnerWindow();
    if (!owner && triesLeft > 0) {
        QTimer::singleShot(250, qApp, [kept, triesLeft] { TellSettingsFileDamaged(kept, triesLeft - 1); });
        return;
    }
    std::u16string text = orquil::lang::LoadString(IDS_SETTINGS_FILE_DAMAGED);
    const std::u16string file = orquil::text::Utf8ToUtf16(kept);
    if (const std::size_t at = text.find(u"%s"); at != std::u16string::npos)
        text.replace(at, 2, file);
    else
        text += u"\n" + file;
    const std::u16string caption = orquil::lang::LoadString(IDS_SETTINGS_FILE_DAMAGED_CAPTION);
    MessageBoxW(owner ? HandleFromWidget(owner) : nullptr, text.c_str(), caption.c_str(),
                MB_OK | MB_ICONWARNING | MB_TOPMOST);
}

} // namespace

void InstallHiveNotice()
{
    // The damage is found on whatever thread reads the settings first, often before the first
    // window: the warning waits for the event loop, on the user-interface thread.
    orquil::registry::SetHiveMovedAsideHandler([](const std::string& kept) {
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application, [kept] { TellSettingsFileDamaged(kept, 2400); }, Qt::QueuedConnection);
    });
}

} // namespace orquil::widgets
