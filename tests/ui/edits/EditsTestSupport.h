#pragma once
// A dialog-like parent for the flat controls: it answers the colour questions with set colours and
// records the commands, notifications and scroll messages its children send.

#include "ui/edits/CUpDownCtrl.h"
#include "ui/edits/EditsCommon.h"

#include "platform/widgets/CWnd.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QImage>

#include <functional>
#include <vector>

namespace orquil::test {

inline QApplication& EditsApp()
{
    static int argc = 1;
    static char name[] = "test_ui_edits";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        return a;
    }();
    return *app;
}

inline void DrainEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

struct ColorReply {
    COLORREF text = 0;
    COLORREF back = 0xFFFFFF;
    COLORREF brush = 0xFFFFFF;
};

struct AppFirst {
    AppFirst() { EditsApp(); }
};

class ColorParent : private AppFirst, public CWnd {
public:
    ColorParent() { Create(u"", RECT{0, 0, 400, 300}, nullptr, 0); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORDLG) {
            colorQuestions.push_back(message);
            const ColorReply* reply = message == WM_CTLCOLOREDIT     ? &edit
                                      : message == WM_CTLCOLORSTATIC ? &statics
                                                                     : &dialog;
            auto* dc = reinterpret_cast<orquil::edits::CtlColorAnswer*>(wParam);
            dc->textColor = reply->text;
            dc->backColor = reply->back;
            return orquil::edits::MakeCtlColorBrush(reply->brush);
        }
        if (message == WM_COMMAND)
            commands.push_back(wParam);
        if (message == WM_NOTIFY) {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->code == UDN_DELTAPOS) {
                const auto* ud = reinterpret_cast<const NMUPDOWN*>(lParam);
                deltas.emplace_back(ud->iPos, ud->iDelta);
                return cancelDeltas ? 1 : 0;
            }
        }
        if (message == WM_VSCROLL || message == WM_HSCROLL)
            scrolls.push_back(wParam);
        if (message >= WM_USER && message < WM_APP)
            userMessages.emplace_back(message, wParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }

    ColorReply edit;
    ColorReply statics{0x000000, 0xC0C0C0, 0xC0C0C0};
    ColorReply dialog{0x000000, 0xF0F0F0, 0xF0F0F0};
    bool cancelDeltas = false;
    std::vector<UINT> colorQuestions;
    std::vector<WPARAM> commands;
    std::vector<std::pair<int, int>> deltas;
    std::vector<WPARAM> scrolls;
    std::vector<std::pair<UINT, WPARAM>> userMessages;
};

inline COLORREF PixelAt(const QImage& image, int x, int y)
{
    return orquil::edits::FromQColor(image.pixelColor(x, y));
}

inline QImage Grab(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace orquil::test
