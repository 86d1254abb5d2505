#pragma once
// The program's main window until the application shell stands: an empty frame titled with
// the application title, with a window handle so messages can reach it.

#include "platform/window/CWindowBase.h"

#include <QMainWindow>

namespace orquil::app {

class CMainWindow : public QMainWindow, public CWindowBase {
public:
    /// The application title, string 57344 of the language bundle.
    static constexpr UINT kTitleString = 57344;

    CMainWindow();
    ~CMainWindow() override;
};

} // namespace orquil::app
