/*
 * Helpers for custom-drawn buttons: they report a click to the parent window, paint the classic
 * raised or pushed face, and draw pixels and text. The drawing helpers accept a device context
 * backed by an image or by a painter and try the image first. Colours cross between COLORREF and
 * Qt through the two converters at the end.
 */
#include "ui/buttons/ButtonDrawing.h"

#include "platform/gdi/GdiPaint.h"
#include "platform/widgets/CWnd.h"

#include <QFontMetrics>
#include <QPainter>

namespace orquil::ui {

void NotifyParentClicked(const QWidget* button, HWND self)
{
    if (!button || !button->parentWidget())
        return;
    if (HWND parent = orquil::widgets::HandleFromWidget(button->parentWidget())) {
        // Without the property the id is 0; a larger value keeps its low 16 bits, the part
        // WM_COMMAND has room for.
        const WORD id = static_cast<WORD>(button->property("controlId").toInt());
        // The send is synchronous: the parent has handled the click before this returns.
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(self));
    }
}

void DrawClassicPushFace(CDC* dc, const RECT& r, bool pushed)
{
    // Two one-pixel edges on opposite sides need four pixels, so anything smaller gets the plain
    // fill.
    if (r.right - r.left < 4 || r.bottom - r.top < 4) {
        FillSolidRect(dc, r, GetSysColor(COLOR_BTNFACE));
        return;
    }
    constexpr int kDarkShadow = 21;
    constexpr int kLight = 22;
    FillSolidRect(dc, r, GetSysColor(COLOR_BTNFACE));
    // The top and left strips stop a pixel short, leaving the shared corners to the bottom and
    // right colour. For a 10 by 10 rectangle at 0, the top strip covers x 0 to 8 and the right one
    // x 9.
    auto edge = [&](const RECT& e, COLORREF topLeft, COLORREF bottomRight) {
        FillSolidRect(dc, RECT{e.left, e.top, e.right - 1, e.top + 1}, topLeft);
        FillSolidRect(dc, RECT{e.left, e.top, e.left + 1, e.bottom - 1}, topLeft);
        FillSolidRect(dc, RECT{e.left, e.bottom - 1, e.right, e.bottom}, bottomRight);
        FillSolidRect(dc, RECT{e.right - 1, e.top, e.right, e.bottom}, bottomRight);
    };
    const RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    if (pushed) {
        edge(r, GetSysColor(kDarkShadow), GetSysColor(kDarkShadow));
        edge(inner, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
    } else {
        edge(r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(kDarkShadow));
        edge(inner, GetSysColor(kLight), GetSysColor(COLOR_BTNSHADOW));
    }
}

void SetPixelOnDC(CDC* dc, int x, int y, COLORREF color)
{
    QImage* image = dc ? dc->GetImage() : nullptr;
    // The range test keeps setPixel within the image, and qRgb makes the pixel opaque.
    if (image && x >= 0 && y >= 0 && x < image->width() && y < image->height())
        image->setPixel(x, y, qRgb(GetRValue(color), GetGValue(color), GetBValue(color)));
    else if (dc && dc->GetPainter())
        dc->GetPainter()->fillRect(QRect(x, y, 1, 1), ToQColor(color));
}

void DrawTextOnDC(CDC* dc, const QFont& font, const QString& text, const RECT& rect, COLORREF color, int flags,
                  bool centred)
{
    if (!dc || text.isEmpty())
        return;
    auto draw = [&](QPainter& p) {
        p.setFont(font);
        p.setPen(ToQColor(color));
        const QRect box(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        int align = (centred ? Qt::AlignHCenter : Qt::AlignLeft) |
                    ((flags & kTextCentreVertically) ? Qt::AlignVCenter : Qt::AlignTop) | Qt::TextSingleLine;
        QString shown = text;
        if (flags & kTextShowMnemonic)
            align |= Qt::TextShowMnemonic;
        // Shortens to the box width, so the ellipsis falls inside the box.
        if (flags & kTextEndEllipsis)
            shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width());
        p.drawText(box, align, shown);
    };
    if (QImage* image = dc->GetImage()) {
        QPainter p(image);
        draw(p);
    } else if (QPainter* painter = dc->GetPainter()) {
        // This painter belongs to the context, so its font and pen are restored; the image's own
        // painter above simply ends with its scope.
        painter->save();
        draw(*painter);
        painter->restore();
    }
}

QColor ToQColor(COLORREF color)
{
    // COLORREF keeps red in the lowest byte, unlike Qt's QRgb, so channels are copied one by one:
    // 0x000000FF becomes (255, 0, 0).
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

COLORREF FromQColor(const QColor& color)
{
    // Alpha is dropped, as COLORREF has no channel for it.
    return RGB(color.red(), color.green(), color.blue());
}

} // namespace orquil::ui
