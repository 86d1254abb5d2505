/*
 * Receives messages on a hidden window: a forwarded request goes to the application, and a close
 * request takes down the icon and the handle before it quits the event loop.
 */
#include "app/StandInTrayWnd.h"

#include "app/COrquilApp.h"
#include "app/SingleInstance.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"

#include <QApplication>
#include <QSystemTrayIcon>

CTrayWnd::CTrayWnd() = default;

CTrayWnd::~CTrayWnd()
{
    RemoveTrayIcon();
    DestroyHandle();
}

bool CTrayWnd::CreateHidden()
{
    return CreateHandle(kClassName, kClassName, this) != nullptr;
}

void CTrayWnd::AddTrayIcon()
{
    // A second call keeps the existing icon, and a desktop without a tray gets none.
    if (m_icon || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_icon = std::make_unique<QSystemTrayIcon>(QApplication::windowIcon());
    const std::u16string tip = orquil::lang::LoadString(1034);
    m_icon->setToolTip(QString::fromUtf16(tip.data(), static_cast<qsizetype>(tip.size())));
    m_icon->show();
}

void CTrayWnd::RemoveTrayIcon()
{
    m_icon.reset();
}

LRESULT CTrayWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_FORWARDED_REQUEST:
        // Ownership of the text is taken before the application is looked up, so the text is
        // released even when there is no application to run it.
        if (auto text = orquil::window::TakeOwnedPayload<std::u16string>(lParam)) {
            if (COrquilApp* app = COrquilApp::Get())
                app->RunForwardedRequest(*text);
        }
        return 0;
    case WM_CLOSE:
        RemoveTrayIcon();
        DestroyHandle();
        QApplication::quit();
        return 0;
    default:
        return CWindowBase::WindowProc(message, wParam, lParam);
    }
}
