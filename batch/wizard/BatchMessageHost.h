#pragma once
// A window of fixed size that hosts one of the program's message-speaking controls (curve
// editor, histogram marker, angle dial) on a Qt page and hands the control's notifications to
// the page.

#include "platform/widgets/CWnd.h"

#include <QSize>

#include <functional>
#include <utility>

namespace batchwizard {

class MessageHost : public CWnd {
public:
    /// Answers true for a message it handled.
    using Handler = std::function<bool(UINT, WPARAM, LPARAM)>;
    MessageHost(QWidget* parent, const QSize& size, Handler handler) : m_handler(std::move(handler))
    {
        Create(u"", RECT{0, 0, size.width(), size.height()}, parent, 0);
        setFixedSize(size);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (m_handler && m_handler(message, wParam, lParam))
            return TRUE;
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    Handler m_handler;
};

} // namespace batchwizard
