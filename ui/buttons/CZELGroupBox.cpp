#include "ui/buttons/CZELGroupBox.h"

#include "ui/ColorSchemes.h"
#include "ui/buttons/ButtonDrawing.h"

#include "platform/gdi/GdiPaint.h"

#include <QFontMetrics>
#include <QPainter>

CZELGroupBox::CZELGroupBox(QWidget* parent) : QGroupBox(parent) {}

CZELGroupBox::~CZELGroupBox()
{
    DestroyHandle();
}

BOOL CZELGroupBox::Create(const std::u16string& caption, const RECT& rect, QWidget* parent, int id)
{
    if (parent && parentWidget() != parent)
        setParent(parent);
    setTitle(QString::fromStdU16String(caption));
    setProperty("controlId", id);
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return CreateHandle({}, {}, this) != nullptr;
}

void CZELGroupBox::SetCaption(const std::u16string& caption)
{
    setUpdatesEnabled(false);
    setTitle(QString::fromStdU16String(caption));
    setUpdatesEnabled(true);
    update();
}

LRESULT CZELGroupBox::WindowProc(UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_PRINTCLIENT) {
        if (auto* dc = reinterpret_cast<CDC*>(wParam))
            Draw(dc);
        return 0;
    }
    return 0;
}

void CZELGroupBox::Draw(CDC* dc)
{
    const orquil::ui::CtlColorAnswer colors = orquil::ui::AskParentColors(this, GetSafeHwnd(), WM_CTLCOLORDLG);
    HPEN pen = CreatePen(PS_SOLID, 1, BlendColorRef(colors.textColor, colors.backColor, 0.2));
    HGDIOBJ oldPen = dc->SelectObject(pen);
    HGDIOBJ oldBrush = dc->SelectObject(GetStockObject(NULL_BRUSH));
    const QString caption = title();
    const QFontMetrics metrics(font());
    const int cy = metrics.height();
    const int L = 0, T = 0, R = width(), B = height();
    if (!caption.isEmpty()) {
        FillSolidRect(dc, RECT{L + 10, T, R, T + cy}, colors.backColor);
        dc->Rectangle(L, cy / 2, R, B);
        if (!colors.transparent) {
            const int textWidth = metrics.horizontalAdvance(caption);
            FillSolidRect(dc, RECT{L + 10, T, std::min(R, L + 10 + textWidth), T + cy}, colors.backColor);
        }
        orquil::ui::DrawTextOnDC(dc, font(), caption, RECT{L + 10, T, R, T + cy}, colors.textColor, 0);
    } else {
        dc->Rectangle(L, cy / 2, R, B);
    }
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    DeleteObject(pen);
}

void CZELGroupBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.save();
    CDC dc(&painter);
    Draw(&dc);
    painter.restore();
}
