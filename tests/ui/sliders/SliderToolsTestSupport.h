#pragma once
// The application object and a recording parent window for the image-tool control tests: the parent
// answers the colour questions and keeps every private message its children send, reading pointer
// payloads while they are alive.

#include "platform/widgets/CWnd.h"
#include "ui/CtlColor.h"
#include "ui/sliders/SliderCommon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QImage>

#include <functional>
#include <vector>

namespace orquil::test {

inline QApplication& SliderToolsApp()
{
    static int argc = 1;
    static char name[] = "test_ui_sliders";
    static char* argv[] = {name, nullptr};
    // Another suite of the program may have made the application already.
    static QApplication* app = [] {
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
            return existing;
        auto* a = new QApplication(argc, argv);
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        return a;
    }();
    return *app;
}

inline void DrainSliderToolEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

struct SliderToolsAppFirst {
    SliderToolsAppFirst() { SliderToolsApp(); }
};

struct SliderToolMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    double value = 0; ///< the double or float a pointer payload pointed at
};

class SliderToolsParent : private SliderToolsAppFirst, public CWnd {
public:
    SliderToolsParent() { Create(u"", RECT{0, 0, 600, 400}, nullptr, 0); }

    /// Reads a pointer payload: message number to how to read it.
    std::function<double(UINT message, LPARAM lParam)> readPayload;
    COLORREF buttonBrush = RGB(10, 20, 30);
    COLORREF dialogText = RGB(0, 0, 0);
    COLORREF dialogBack = RGB(240, 240, 240);
    std::vector<SliderToolMessage> messages;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == orquil::sliders::kCtlColorBtnMessage)
            return orquil::ui::MakeCtlColorBrush(buttonBrush);
        if (message == WM_CTLCOLORDLG) {
            auto* answer = reinterpret_cast<orquil::ui::CtlColorAnswer*>(wParam);
            answer->textColor = dialogText;
            answer->backColor = dialogBack;
            return orquil::ui::MakeCtlColorBrush(dialogBack);
        }
        if ((message >= WM_USER && message < WM_APP) || message == WM_HSCROLL || message == WM_KEYDOWN ||
            message == WM_KEYUP) {
            SliderToolMessage m{message, wParam, lParam, 0};
            if (readPayload)
                m.value = readPayload(message, lParam);
            messages.push_back(m);
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

    std::vector<SliderToolMessage> Of(UINT message) const
    {
        std::vector<SliderToolMessage> out;
        for (const auto& m : messages)
            if (m.message == message)
                out.push_back(m);
        return out;
    }
};

inline LPARAM ToolPoint(int x, int y)
{
    return orquil::sliders::PointLParam(x, y);
}

} // namespace orquil::test
