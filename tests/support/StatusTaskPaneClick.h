#pragma once
// A frame's status bar with the pane of the background tasks, clicked while the application's
// engine shows a counting task window: how many times a click opened the window.

#include "filemodel/data/DataCallbacks.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "platform/window/WindowFunctions.h"
#include "ui/bars/COrquilStatusBar.h"

#include <QCoreApplication>
#include <QLayout>

#include <memory>

namespace orquil::test {

/// Clicks pane 1010 of the bar once without an engine and once with one; answers the times the
/// engine's task window was shown (1 when the click reaches the engine through the bar's owner).
inline int TaskWindowShowsFromTaskPaneClicks(COrquilStatusBar& bar)
{
    struct Window final : IBackgroundEngineDialog {
        int* shown;
        explicit Window(int* count) : shown(count) {}
        HWND GetSafeHwnd() const override { return nullptr; }
        void ShowInFront() override { ++*shown; }
        void RaiseIfVisible() override {}
    };
    int shown = 0;
    SetBackgroundEngineDialogFactory([&shown](CBackgroundEngine&) { return std::make_unique<Window>(&shown); });
    static CBackgroundEngine* engine = nullptr;
    CBackgroundEngine tasks;
    SetBackgroundEngineDialogFactory({});
    const DataManagerAppCallbacks saved = GetDataManagerAppCallbacks();
    DataManagerAppCallbacks callbacks = saved;
    callbacks.GetBackgroundEngine = [] { return engine; };
    SetDataManagerAppCallbacks(&callbacks);

    // What the frame still has to do to its bar is done first, so the panes below stay.
    QCoreApplication::processEvents();
    bar.show(); // a frame may keep its bar hidden by option; panes of a hidden bar have no place
    const UINT panes[] = {0, COrquilStatusBar::kTaskPane};
    bar.SetIndicators(panes, 2);
    bar.SetPaneInfo(0, 0, SBPS_STRETCH, 100);
    bar.SetPaneWidth(1, 16);
    if (QLayout* layout = bar.layout())
        layout->activate();
    const auto click = [&bar] {
        const QPoint centre = bar.GetItemRect(1).center();
        SendMessageW(bar.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON,
                     MAKELPARAM(static_cast<WORD>(centre.x()), static_cast<WORD>(centre.y())));
    };
    click(); // no engine: nothing to show
    engine = &tasks;
    click();
    engine = nullptr;
    SetDataManagerAppCallbacks(&saved);
    return shown;
}

} // namespace orquil::test
