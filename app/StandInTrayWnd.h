#pragma once
// Stand-in for the tray window until the frame bars and tray land: the hidden main window
// "Orquil-Tray" that runs forwarded requests and whose closing ends the run, with its optional
// notification-area icon.

#include "platform/window/CWindowBase.h"

#include <QWidget>

#include <memory>

class QSystemTrayIcon;

class CTrayWnd : public QWidget, public CWindowBase {
public:
    static constexpr const char16_t* kClassName = u"Orquil-Tray";

    CTrayWnd();
    ~CTrayWnd() override;

    /// Gives the hidden window its handle; it becomes the main window.
    bool CreateHidden();
    void AddTrayIcon();
    void RemoveTrayIcon();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
};
