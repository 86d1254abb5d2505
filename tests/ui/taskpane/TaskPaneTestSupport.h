#pragma once
// The application, bundle and a recording parent for the task pane tests.

#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "tests/ui/ControlsTestApp.h"

#include <QApplication>
#include <QFont>

#include <vector>

namespace orquil::test {

inline void TaskPaneApp()
{
    ControlsApp();
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    if (!orquil::lang::IsBundleLoaded())
        orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
}

/// A base for fixtures whose members are windows: the application exists before they are built.
struct TaskPaneAppFirst {
    TaskPaneAppFirst() { TaskPaneApp(); }
};

struct RecordedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

/// A parent window that records what its children send and post, answering WM_USER+100 as told.
class RecordingParent : public CWnd {
public:
    RecordingParent()
    {
        Create(u"", RECT{0, 0, 400, 600}, nullptr, 1);
    }
    ~RecordingParent() override { DestroyHandle(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= WM_USER || message == WM_COMMAND)
            messages.push_back({message, wParam, lParam});
        if (message == WM_USER + 100)
            return presentAnswer;
        return CWnd::WindowProc(message, wParam, lParam);
    }

    std::vector<RecordedMessage> Taken(UINT message)
    {
        std::vector<RecordedMessage> out;
        for (const auto& m : messages) {
            if (m.message == message)
                out.push_back(m);
        }
        return out;
    }

    LRESULT presentAnswer = 1;
    std::vector<RecordedMessage> messages;
};

} // namespace orquil::test
