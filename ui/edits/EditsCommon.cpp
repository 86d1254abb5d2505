/*
 * Converts colours and text between the Win32 types and Qt's, and carries a control's
 * notifications: NotifyParent reads the id that SetControlId stored on the widget and sends it
 * through SendToParent to the handle that ParentHandle finds.
 */
#include "ui/edits/EditsCommon.h"

#include "platform/gdi/GdiPaint.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"

#include <QString>
#include <QVariant>
#include <QWidget>

namespace orquil::edits {


QColor ToQColor(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

COLORREF FromQColor(const QColor& color)
{
    return RGB(static_cast<BYTE>(color.red()), static_cast<BYTE>(color.green()), static_cast<BYTE>(color.blue()));
}

void SetControlId(QWidget* control, int id)
{
    control->setProperty("controlId", id);
}

int ControlId(const QWidget* control)
{
    return control->property("controlId").toInt();
}

HWND ParentHandle(const QWidget* control)
{
    return control && control->parentWidget() ? orquil::widgets::HandleFromWidget(control->parentWidget()) : nullptr;
}

LRESULT SendToParent(const QWidget* control, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND parent = ParentHandle(control);
    return parent ? SendMessageW(parent, message, wParam, lParam) : 0;
}

void NotifyParent(const QWidget* control, HWND self, WORD code)
{
    // The id takes the low word and the code the high word: id 5 with EN_CHANGE (0x0300) gives
    // 0x03000005. An id above 0xFFFF loses its upper bits.
    SendToParent(control, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(ControlId(control)), code),
                 reinterpret_cast<LPARAM>(self));
}

QString ToQString(std::u16string_view text)
{
    // The length is passed along because a string view need not end in a null character.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString& text)
{
    return text.toStdU16String();
}

} // namespace orquil::edits
