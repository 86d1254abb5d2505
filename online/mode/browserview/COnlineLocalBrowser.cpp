/*
 * Hands the busy animation over to the online frame's status bar when one is set, and otherwise
 * leaves creating and placing it to CBrowser.
 */
#include "online/mode/browserview/COnlineLocalBrowser.h"

#include "online/mode/OnlineStatusBar.h"
#include "ui/bars/CAnimateControl.h"

void COnlineLocalBrowser::SetOnlineStatusBar(OnlineStatusBar* bar)
{
    m_onlineStatusBar = bar;
}

QWidget* COnlineLocalBrowser::CreateBusyIndicator()
{
    if (!m_onlineStatusBar)
        return CBrowser::CreateBusyIndicator();
    CAnimateControl* animation = m_onlineStatusBar->CreateBusyAnimation(GetSafeHwnd());
    if (animation)
        animation->setObjectName(QStringLiteral("BusyIndicator"));
    return animation;
}

void COnlineLocalBrowser::LayoutBusyIndicator()
{
    // The QPointer turns null once the bar is destroyed, so placement then falls back too.
    if (!m_onlineStatusBar) {
        CBrowser::LayoutBusyIndicator();
        return;
    }
    m_onlineStatusBar->PlaceBusyAnimation();
}
