#pragma once
// The local browser of the online frame's file view: a Manage browser whose busy animation sits in
// the online frame's status bar, the one bar that frame shows.

#include "manage/CBrowser.h"

#include <QPointer>

class OnlineStatusBar;

class COnlineLocalBrowser : public CBrowser {
public:
    using CBrowser::CBrowser;

    /// The bar that carries the animation; set before the browser makes its bars. Without one the
    /// browser keeps its own.
    void SetOnlineStatusBar(OnlineStatusBar* bar);

    QWidget* CreateBusyIndicator() override;
    void LayoutBusyIndicator() override;

private:
    QPointer<OnlineStatusBar> m_onlineStatusBar;
};
